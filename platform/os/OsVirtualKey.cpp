/*
 * Translates between SDL scancodes and keycodes and Windows virtual-key codes. Letter keys follow
 * the current layout through their keycodes, and every other key follows its physical place
 * through the kKeys table. ScancodeOfVirtualKey runs the same mapping backwards.
 * CharacterOfVirtualKey goes from a code to a scancode, asks SDL which key the layout puts there,
 * and combines it with the current modifier state.
 */
#include "OsVirtualKey.h"

#include <SDL.h>

#include <cstring>

namespace vlos {

namespace {

// One pair of a physical key and its code; kKeys is searched linearly in both directions.
struct KeyRow {
    SDL_Scancode scancode;
    unsigned virtualKey;
};

// Keys by their place on a US keyboard. Where two keys share a code (the two
// Shift, Control and Alt keys, the two Return keys), the first row is the one
// a code maps back to.
const KeyRow kKeys[] = {
    {SDL_SCANCODE_A, 0x41}, {SDL_SCANCODE_B, 0x42}, {SDL_SCANCODE_C, 0x43}, {SDL_SCANCODE_D, 0x44},
    {SDL_SCANCODE_E, 0x45}, {SDL_SCANCODE_F, 0x46}, {SDL_SCANCODE_G, 0x47}, {SDL_SCANCODE_H, 0x48},
    {SDL_SCANCODE_I, 0x49}, {SDL_SCANCODE_J, 0x4A}, {SDL_SCANCODE_K, 0x4B}, {SDL_SCANCODE_L, 0x4C},
    {SDL_SCANCODE_M, 0x4D}, {SDL_SCANCODE_N, 0x4E}, {SDL_SCANCODE_O, 0x4F}, {SDL_SCANCODE_P, 0x50},
    {SDL_SCANCODE_Q, 0x51}, {SDL_SCANCODE_R, 0x52}, {SDL_SCANCODE_S, 0x53}, {SDL_SCANCODE_T, 0x54},
    {SDL_SCANCODE_U, 0x55}, {SDL_SCANCODE_V, 0x56}, {SDL_SCANCODE_W, 0x57}, {SDL_SCANCODE_X, 0x58},
    {SDL_SCANCODE_Y, 0x59}, {SDL_SCANCODE_Z, 0x5A},
    {SDL_SCANCODE_0, 0x30}, {SDL_SCANCODE_1, 0x31}, {SDL_SCANCODE_2, 0x32}, {SDL_SCANCODE_3, 0x33},
    {SDL_SCANCODE_4, 0x34}, {SDL_SCANCODE_5, 0x35}, {SDL_SCANCODE_6, 0x36}, {SDL_SCANCODE_7, 0x37},
    {SDL_SCANCODE_8, 0x38}, {SDL_SCANCODE_9, 0x39},
    {SDL_SCANCODE_BACKSPACE, OS_VK_BACK}, {SDL_SCANCODE_TAB, OS_VK_TAB}, {SDL_SCANCODE_RETURN, OS_VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, OS_VK_RETURN}, {SDL_SCANCODE_LSHIFT, OS_VK_SHIFT}, {SDL_SCANCODE_RSHIFT, OS_VK_SHIFT},
    {SDL_SCANCODE_LCTRL, OS_VK_CONTROL}, {SDL_SCANCODE_RCTRL, OS_VK_CONTROL}, {SDL_SCANCODE_LALT, OS_VK_MENU},
    {SDL_SCANCODE_RALT, OS_VK_MENU}, {SDL_SCANCODE_PAUSE, 0x13}, {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, OS_VK_ESCAPE}, {SDL_SCANCODE_SPACE, OS_VK_SPACE}, {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22}, {SDL_SCANCODE_END, 0x23}, {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, OS_VK_LEFT}, {SDL_SCANCODE_UP, OS_VK_UP}, {SDL_SCANCODE_RIGHT, OS_VK_RIGHT},
    {SDL_SCANCODE_DOWN, OS_VK_DOWN}, {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E}, {SDL_SCANCODE_LGUI, 0x5B}, {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_0, 0x60}, {SDL_SCANCODE_KP_1, 0x61}, {SDL_SCANCODE_KP_2, 0x62}, {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64}, {SDL_SCANCODE_KP_5, 0x65}, {SDL_SCANCODE_KP_6, 0x66}, {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68}, {SDL_SCANCODE_KP_9, 0x69}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B}, {SDL_SCANCODE_KP_MINUS, 0x6D}, {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_F1, 0x70}, {SDL_SCANCODE_F2, 0x71}, {SDL_SCANCODE_F3, 0x72}, {SDL_SCANCODE_F4, 0x73},
    {SDL_SCANCODE_F5, 0x74}, {SDL_SCANCODE_F6, 0x75}, {SDL_SCANCODE_F7, 0x76}, {SDL_SCANCODE_F8, 0x77},
    {SDL_SCANCODE_F9, 0x78}, {SDL_SCANCODE_F10, 0x79}, {SDL_SCANCODE_F11, 0x7A}, {SDL_SCANCODE_F12, 0x7B},
    {SDL_SCANCODE_F13, 0x7C}, {SDL_SCANCODE_F14, 0x7D}, {SDL_SCANCODE_F15, 0x7E}, {SDL_SCANCODE_F16, 0x7F},
    {SDL_SCANCODE_F17, 0x80}, {SDL_SCANCODE_F18, 0x81}, {SDL_SCANCODE_F19, 0x82}, {SDL_SCANCODE_F20, 0x83},
    {SDL_SCANCODE_F21, 0x84}, {SDL_SCANCODE_F22, 0x85}, {SDL_SCANCODE_F23, 0x86}, {SDL_SCANCODE_F24, 0x87},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_EQUALS, 0xBB}, {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD}, {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0}, {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

// The code of a punctuation character on a US keyboard, for a key that holds
// a letter there but punctuation in the current layout; 0 for others.
unsigned PunctuationCode(int keycode)
{
    // Parallel to kCodes: the place of a character in kCharacters picks its code, and both hold 11
    // entries.
    static const char kCharacters[] = ";=,-./`[\\]'";
    static const unsigned kCodes[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE};
    // Keycode 0 is excluded because strchr would find the terminator at index 11, past the end of
    // kCodes.
    const char* at = keycode > 0 && keycode < 0x80 ? std::strchr(kCharacters, keycode) : nullptr;
    return at ? kCodes[at - kCharacters] : 0;
}

// Each scancode appears in one row only, so the order of rows does not matter in this direction.
unsigned TableCode(int scancode)
{
    for (const KeyRow& row : kKeys)
        if (row.scancode == scancode) return row.virtualKey;
    return 0;
}

bool IsLetterCode(unsigned code)
{
    // The codes for A to Z equal the uppercase ASCII letters, as the table shows.
    return code >= 'A' && code <= 'Z';
}

// Digits and punctuation with Shift on a US keyboard.
char Shifted(char c)
{
    // Parallel to kShift: '1' gives '!' and '/' gives '?'; c == 0 is excluded for the same
    // terminator reason as in PunctuationCode.
    static const char kPlain[] = "`1234567890-=[]\\;',./";
    static const char kShift[] = "~!@#$%^&*()_+{}|:\"<>?";
    const char* at = c ? std::strchr(kPlain, c) : nullptr;
    return at ? kShift[at - kPlain] : c;
}

} // namespace

unsigned VirtualKeyOf(int scancode, int keycode)
{
    // Letters go by keycode, so a key at the US Q place that types 'a' gives the code for A.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + static_cast<unsigned>(keycode - SDLK_a);
    // Keys that report no place of their own take the one the layout gives their keycode.
    if (scancode == SDL_SCANCODE_UNKNOWN) scancode = SDL_GetScancodeFromKey(keycode);
    const unsigned code = TableCode(scancode);
    // A key at the US M place that types ',' finds the M code here, so its code comes from ','; a
    // character outside kCharacters gives 0.
    if (!IsLetterCode(code)) return code;
    // A US letter key that holds no letter in this layout: the code of its character.
    return PunctuationCode(keycode);
}

int ScancodeOfVirtualKey(unsigned virtualKey)
{
    // The key that types the letter in the current layout is found first; the US place is used
    // only when no key types it.
    if (IsLetterCode(virtualKey)) {
        const SDL_Scancode scancode = SDL_GetScancodeFromKey(SDLK_a + static_cast<SDL_Keycode>(virtualKey - 'A'));
        if (scancode != SDL_SCANCODE_UNKNOWN) return scancode;
    }
    // The first matching row wins, so the Shift code gives left Shift and the Return code gives
    // the main Return key.
    for (const KeyRow& row : kKeys)
        if (row.virtualKey == virtualKey) return row.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

char CharacterOfVirtualKey(unsigned virtualKey)
{
    const int scancode = ScancodeOfVirtualKey(virtualKey);
    if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    // The modifier state is read at the moment of the call, not the one of any earlier key event.
    const SDL_Keymod mod = SDL_GetModState();
    const bool shift = (mod & KMOD_SHIFT) != 0;
    if (key >= SDLK_a && key <= SDLK_z) {
        // Ctrl without Alt gives a control character, 'c' giving 3; Ctrl together with Alt falls
        // through to the letter.
        if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) return static_cast<char>(key - SDLK_a + 1);
        // Caps Lock inverts Shift: Shift plus Caps Lock gives a lowercase letter.
        const bool upper = shift != ((mod & KMOD_CAPS) != 0);
        return static_cast<char>(upper ? key - SDLK_a + 'A' : key);
    }
    // Keypad keys give their digit or sign whatever the state of Num Lock.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<char>('1' + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_KP_0: return '0';
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_PERIOD: return '.';
    // These SDL keycodes equal their ASCII control values, so the cast is their character.
    case SDLK_BACKSPACE: case SDLK_TAB: case SDLK_RETURN: case SDLK_ESCAPE: return static_cast<char>(key);
    default: break;
    }
    // Keycodes outside printable ASCII, such as the ones SDL builds from scancodes, give 0.
    if (key < 0x20 || key > 0x7E) return 0;
    // Shift follows the US rules whatever the layout: '1' gives '!'.
    return shift ? Shifted(static_cast<char>(key)) : static_cast<char>(key);
}

} // namespace vlos
