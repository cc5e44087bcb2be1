/*
 * Shows a message box: an installed sink takes every box; otherwise the text, converted from
 * Windows-1252 to UTF-8, goes to stderr, and an SDL box follows unless VELMORA_NO_DIALOGS is "1"
 * or OsBoxProcess::Begin fails. Every path returns 1.
 */
#include "OsMessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "OsBoxProcess.h"
#include "OsText.h"
#include "OsWindow.h"

namespace vlos {

namespace {

// Guards g_sink, which SetMessageBoxSink may replace while another thread shows a box.
std::mutex g_sinkMutex;
OsMessageBoxSink g_sink;

bool DialogsDisabled()
{
    const char* value = std::getenv("VELMORA_NO_DIALOGS");
    return value && std::strcmp(value, "1") == 0;
}

Uint32 SdlBoxFlags(unsigned flags)
{
    // Only the icon bits count, e.g. 0x30 gives a warning and 0x10 an error; any other value,
    // OS_MB_OK included, shows information.
    switch (flags & 0xF0) {
    case OS_MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case OS_MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

int MessageBox(void* ownerWindow, const std::string& text, const std::string& caption, unsigned flags)
{
    OsMessageBoxSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        // The sink is copied under the lock and called after it is released, so a sink may itself
        // call SetMessageBoxSink.
        sink = g_sink;
    }
    if (sink) {
        sink(text, caption, flags);
        return 1;
    }
    const std::string utf8Text = AnsiToUtf8(text);
    const std::string utf8Caption = AnsiToUtf8(caption);
    // The text always reaches stderr, so a box nobody sees (no display, a
    // crash right after) still leaves its message behind.
    if (utf8Caption.empty()) {
        std::fprintf(stderr, "%s\n", utf8Text.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    }
    std::fflush(stderr);
    if (DialogsDisabled()) return 1;
    auto* owner = static_cast<OsWindow*>(ownerWindow);
    // When Begin fails no box appears, but the text is already on stderr.
    if (!OsBoxProcess::Begin()) return 1;
    SDL_ShowSimpleMessageBox(SdlBoxFlags(flags), utf8Caption.c_str(), utf8Text.c_str(),
                             owner ? static_cast<SDL_Window*>(owner->NativeHandle()) : nullptr);
    OsBoxProcess::End();
    return 1;
}

void SetMessageBoxSink(OsMessageBoxSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

} // namespace vlos
