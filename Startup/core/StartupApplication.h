#pragma once
// The host program: start-up, frame loop, shutdown and the window procedure.
#include <cstdint>
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

bool InitApplication();
void RunMainLoop();
void ShutdownApplication();
// The code (1-7) of the start-up error the last InitApplication showed; 0 when it started.
int GetStartupErrorCode();
std::intptr_t WindowProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

// [section] key of config.ini in the current directory (at most 255 characters).
std::string ReadConfigString(const std::string& key, const std::string& section);
int ReadConfigInt(const std::string& key, const std::string& section);
bool IsFrenchUser();

int InstallCrashReport();
void FreeCrashReportLibrary();
// Fills the crash-report text; buffer holds at least kCrashReportCapacity bytes.
constexpr std::size_t kCrashReportCapacity = 4096;
extern "C" void CrashReportCallback(char* buffer);

// The error box text of a start-up code (1-7), Windows-1252.
const std::string& StartupErrorText(int code, bool french);
// The start-up code after a failed main load, from the start-up error bits and
// whether some object answers the graphic and the sound device.
int ChooseLoadErrorCode(u32 startupErrors, bool hasGraphicDevice, bool hasSoundDevice);

// State the frame loop and the tests read.
bool IsQuitRequested();
bool IsFullScreen();

} // namespace vlx
