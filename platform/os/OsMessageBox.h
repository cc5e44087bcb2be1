#pragma once
// MessageBoxA stand-in: an SDL box plus stderr; stderr only with VELMORA_NO_DIALOGS=1.
#include <functional>
#include <string>

namespace vlos {

constexpr unsigned OS_MB_OK = 0x0;
constexpr unsigned OS_MB_ICONERROR = 0x10;
constexpr unsigned OS_MB_ICONWARNING = 0x30;

// Texts are Windows-1252. Returns 1 (IDOK), also when a termination signal
// ended the box (see OsTermination.h).
int MessageBox(void* ownerWindow, const std::string& text, const std::string& caption, unsigned flags);

// Tests install a sink that receives every box instead of the screen and stderr.
typedef std::function<void(const std::string& text, const std::string& caption, unsigned flags)> OsMessageBoxSink;
void SetMessageBoxSink(OsMessageBoxSink sink);

} // namespace vlos
