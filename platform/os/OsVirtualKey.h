#pragma once
// Windows virtual-key codes: the one table from the keyboard's scancodes to
// the codes that key messages, the input manager and scripts use, and the
// character a key gives (the stand-in for MapVirtualKey and ToAscii).

namespace vlos {

constexpr unsigned OS_VK_BACK = 0x08;
constexpr unsigned OS_VK_TAB = 0x09;
constexpr unsigned OS_VK_RETURN = 0x0D;
constexpr unsigned OS_VK_SHIFT = 0x10;
constexpr unsigned OS_VK_CONTROL = 0x11;
constexpr unsigned OS_VK_MENU = 0x12;
constexpr unsigned OS_VK_ESCAPE = 0x1B;
constexpr unsigned OS_VK_SPACE = 0x20;
constexpr unsigned OS_VK_LEFT = 0x25;
constexpr unsigned OS_VK_UP = 0x26;
constexpr unsigned OS_VK_RIGHT = 0x27;
constexpr unsigned OS_VK_DOWN = 0x28;
constexpr unsigned OS_VK_NUMPAD0 = 0x60;
constexpr unsigned OS_VK_F1 = 0x70;
constexpr unsigned OS_VK_F4 = 0x73;
constexpr unsigned OS_VK_F10 = 0x79;
constexpr unsigned OS_VK_F11 = 0x7A;

// The virtual-key code of a key, 0 for keys without one. Letter keys follow
// the keyboard layout (keycode), as Windows gives them; every other key its
// place on the keyboard (scancode). scancode and keycode are SDL's.
unsigned VirtualKeyOf(int scancode, int keycode);
// The scancode of the key that gives the code in the current layout, 0 when none (MapVirtualKey).
int ScancodeOfVirtualKey(unsigned virtualKey);
// The character the key gives with the current layout and modifier state, 0
// when it gives none (ToAscii). Printable ASCII, backspace, tab, return and escape.
char CharacterOfVirtualKey(unsigned virtualKey);

} // namespace vlos
