/*
 * Runs the host program's life: InitApplication opens the window, builds the core and loads the
 * project that config.ini names; RunMainLoop pumps messages, updates and renders each frame;
 * ShutdownApplication undoes the start. All three share g_state. RunMainLoop uses the core and
 * window unchecked, so it follows only a start that returned true, while ShutdownApplication also
 * copes with a start that stopped partway. A failed start goes through Fail, which records a code
 * from 1 to 7, prints held log lines and a reason to standard error, and shows a localized error
 * box. CrashReportCallback builds the crash text from the program version, the video card and the
 * Lua callstack, staying within kCrashReportCapacity bytes.
 */
#include "StartupApplication.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "HostCore.h"
#include "StartupBusyWatch.h"
#include "StartupCaption.h"
#include "VLCore.h"
#include "VLHostLayers.h"
#include "VLLog.h"
#include "VLQuitRequest.h"
#include "VLTimer.h"
#include "files/VLSerialize.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsInstanceLock.h"
#include "platform/os/OsLibrary.h"
#include "platform/os/OsLocale.h"
#include "platform/os/OsMessage.h"
#include "platform/os/OsMessageBox.h"
#include "platform/os/OsPath.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsProfile.h"
#include "platform/os/OsTermination.h"
#include "platform/os/OsText.h"
#include "platform/os/OsWindow.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLSoundDevice.h"

namespace vlx {

namespace {

// Names the single-instance lock: a second process that fails to acquire it stops with code 6.
const char kWindowClassName[] = "0x004B4C469CFDD8E0";

// InitApplication resets the error, quit and fullscreen fields on each start; the pointers are
// cleared by ShutdownApplication.
struct StartupState {
    vlos::OsWindow* window = nullptr;
    vlos::OsLibraryHandle crashLibrary = nullptr;
    VLCore* core = nullptr;
    IVLGraphicDevice* graphicDevice = nullptr;
    bool quit = false;
    bool fullScreen = true;
    int startupError = 0;
    // Copied from config.ini for the windowed title; snprintf cuts longer paths to 259 bytes.
    char projectPath[260] = {};
};

StartupState g_state;

// A reload closes every unit, the caption's hidden font among them: the
// caption takes a new font so that it stays as config.ini asks. Every other
// event gets the answer a missing host gives, and the core is told so.
int OnHostEvent(int event, std::intptr_t, std::intptr_t)
{
    StartupCaption* caption = StartupCaption::Instance();
    // Only a caption that is already shown is redrawn, so a hidden one stays hidden.
    if (event == VL_HOST_RELOADED && caption && caption->IsShown()) caption->Show(true);
    return 0;
}

// English texts by code, then French texts by code + 8; UTF-8 here, handed out in Windows-1252.
const char* const kStartupErrorTexts[16] = {
    "",
    "Unable to load main vlx file (check config.ini)",
    "There was a problem during the graphic initialization.\nMake sure that your graphic card gets the latest "
    "drivers and the latest version of DirectX is properly installed on your system.\nAlso, make sure that your "
    "video card meets the minimal requirement of the application.",
    "There is a missing game file. Please reinstall the application.",
    "There was a problem during the sound initialization.\nMake sure that your sound card gets the latest drivers "
    "and the latest version of DirectX is properly installed on your system.",
    "There is a missing game file. Please reinstall the application.",
    "Application is already running.",
    "An unknown error has occurred.",
    "",
    "Impossible de charger le fichier vlx principal (vérifier le fichier config.ini)",
    "Un problème est survenu lors de l'initialisation graphique.\nVérifiez que votre carte graphique dispose des "
    "derniers pilotes et que la dernière version de DirectX est correctement installée.\nVérifiez également que "
    "votre carte graphique est compatible avec la configuration minimale de l'application.",
    "Un fichier de l'application est manquant et empêche son fonctionnement.\nVeuillez installer l'application à "
    "nouveau.",
    "Un problème est survenu lors de l'initialisation sonore.\nVérifiez que votre carte son dispose des derniers "
    "pilotes et que la dernière version de DirectX est correctement installée.",
    "Un fichier de l'application est manquant et empêche son fonctionnement.\nVeuillez installer l'application à "
    "nouveau.",
    "L'application est déjà active.",
    "Une erreur inconnue est survenue.",
};

// Chosen by IsFrenchUser and converted with Utf8ToAnsi before it is shown.
const char kTextureWarningEnglish[] =
    "No hardware compressed textures are available\nwhich may cause performance degradation";
const char kTextureWarningFrench[] =
    "La configuration ne supporte pas la compression de texture,\nce qui peut entraîner une baisse des performances";

// Why a start failed goes to standard error, ahead of the box text: the
// lines logged while starting, then the reason found here. log.txt stays as
// the project's LogOnDisk setting has it.
bool Fail(int code, const std::string& reason = std::string())
{
    g_state.startupError = code;
    if (VLLog* log = VLLog::Instance()) {
        // Prints the lines held since InitApplication asked the log to hold them, then stops
        // holding so later lines are not kept back.
        for (const std::string& line : log->TakeHeldLines()) std::fprintf(stderr, "%s\n", line.c_str());
        log->HoldLines(false);
    }
    if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
    // The box has no owner window, so it can be shown even when the window was never made.
    // Returning false lets callers write return Fail(...).
    vlos::MessageBox(nullptr, StartupErrorText(code, IsFrenchUser()), "", vlos::OS_MB_ICONERROR);
    return false;
}

std::string ConfigPath()
{
    // The directory is cut so that the whole path fits 260 bytes, as the
    // profile reader of the original platform requires.
    const std::string suffix = "/config.ini";
    std::string dir = vlos::GetCurrentDirectoryNative();
    // The directory is capped at 248 bytes, because 260 - 11 - 1 = 248. That gives at most 259
    // bytes of path plus the terminator.
    if (dir.size() > 260 - suffix.size() - 1) dir.resize(260 - suffix.size() - 1);
    return dir + suffix;
}

void AppendBounded(char* buffer, const std::string& text)
{
    const std::size_t used = std::strlen(buffer);
    // The buffer must already be NUL-terminated. For example, with 4090 bytes used, room is 5, so
    // a 10-byte text is cut to 5 bytes and the terminator lands at index 4095. A buffer already at
    // 4095 bytes gets nothing.
    if (used + 1 >= kCrashReportCapacity) return;
    const std::size_t room = kCrashReportCapacity - used - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer + used, text.data(), n);
    buffer[used + n] = '\0';
}

// A frame's source without the part it shares with the main project's
// directory, so that the report shows project-relative paths.
std::string CrashReportPath(const std::string& source)
{
    VLSerialize* serialize = VLSerialize::Instance();
    // With no VLX loaded, the source is returned unchanged.
    if (!serialize || serialize->GetVLXCount() == 0) return source;
    const std::string& directory = serialize->GetVLXEntry(0)->directory;
    std::size_t shared = 0;
    // The comparison ignores case. For example, source C:\Game\scripts\a.lua against directory
    // c:\game shares 7 characters, and the following backslash is also skipped, which leaves
    // scripts\a.lua.
    while (shared < source.size() && shared < directory.size() &&
           std::tolower(static_cast<unsigned char>(source[shared])) ==
               std::tolower(static_cast<unsigned char>(directory[shared])))
        ++shared;
    if (shared < source.size() && source[shared] == '\\') ++shared;
    return source.substr(shared);
}

void AppendScriptCallstack(char* buffer)
{
    std::vector<VLHostLayers::ScriptFrame> frames;
    HostLayers()->GetScriptCallstack(&frames);
    // Nothing is added, not even the heading, when there is no debugger, no Lua manager or no
    // frame.
    if (frames.empty()) return;
    AppendBounded(buffer, "Lua callstack:\n");
    for (const VLHostLayers::ScriptFrame& frame : frames) {
        // Each frame becomes one line of the form path:line, indented two spaces, followed by its
        // variables indented four.
        AppendBounded(buffer, "  " + CrashReportPath(frame.source) + ":" + std::to_string(frame.line) + "\n");
        for (const auto& variable : frame.variables)
            AppendBounded(buffer, "    " + variable.first + " : " + variable.second + "\n");
    }
}

void ApplyScreenMode()
{
    g_state.graphicDevice = HostQuery<IVLGraphicDevice>();
    // Without a graphic device, fullScreen keeps the true that InitApplication set.
    if (!g_state.graphicDevice) {
        vlos::ShowCursor(false);
        return;
    }
    const VLScreenMode* mode = g_state.graphicDevice->GetScreenMode();
    g_state.fullScreen = mode->fullscreen != 0;
    if (g_state.fullScreen) {
        vlos::ShowCursor(false);
        return;
    }
    // The style is changed before measuring, so the border sizes belong to the overlapped style.
    // For example, for an 800x600 mode with a 16 by 39 border, the window becomes 816x639 and the
    // client area is exactly the mode size.
    g_state.window->SetStyle(vlos::OS_WS_OVERLAPPEDWINDOW);
    const vlos::OsRect client = g_state.window->GetClientRect();
    const vlos::OsRect outer = g_state.window->GetWindowRect();
    g_state.window->SetSize(mode->width + (outer.Width() - client.Width()),
                            mode->height + (outer.Height() - client.Height()));
}

std::string MissingProjectNameReason()
{
    IVLFile* file = HostQuery<IVLFile>();
    // A config.ini that exists but has an empty key gets the second message.
    if (file && !file->Exists("config.ini")) return "Unable to load " + ConfigPath() + " : the file is missing";
    return "config.ini names no main vlx file: VLX of [STARTUP] is empty";
}

// The module file that gives the device a failed load lacked (codes 3 and 5),
// and where the loader looked for it.
std::string MissingModuleReason(int code)
{
    const char* device = code == 3 ? "graphic device" : code == 5 ? "sound device" : nullptr;
    // Codes other than 3 and 5 get no reason.
    if (!device) return std::string();
    const std::string module = code == 3 ? "VLD3D.so" : "VLDSound.so";
    const std::string folder = vlos::ResolvePath("modules");
    IVLFile* file = HostQuery<IVLFile>();
    // Whether the module file is present decides between saying it failed to load and saying it is
    // absent.
    const bool present = file && file->Exists("modules\\" + module);
    return std::string("No ") + device + ": the module " + module + (present ? " did not load from " : " is not in ") +
           folder + "/";
}

void CheckCompressedTextures()
{
    // A missing or unparsable key reads as 0, which also skips the check.
    if (ReadConfigInt("CHECK_DXT", "VIEWPORT") == 0) return;
    IVLGraphicDevice3D* device3D = HostQuery<IVLGraphicDevice3D>();
    // Warns only when a 3D device exists and its capability bits lack VL_CAPS_DXT.
    if (!device3D || (device3D->GetCapabilities() & VL_CAPS_DXT)) return;
    const std::string text = vlos::Utf8ToAnsi(IsFrenchUser() ? kTextureWarningFrench : kTextureWarningEnglish);
    vlos::MessageBox(g_state.window, text, "", vlos::OS_MB_ICONWARNING);
}

} // namespace

const std::string& StartupErrorText(int code, bool french)
{
    static std::string texts[16];
    static bool made = false;
    // All 16 texts are converted once, on the first call, and the returned reference stays valid
    // for the program's life.
    if (!made) {
        for (int i = 0; i < 16; ++i) texts[i] = vlos::Utf8ToAnsi(kStartupErrorTexts[i]);
        made = true;
    }
    // Out-of-range codes show the unknown-error text. For example, code 9 for a French user gives
    // index 15.
    if (code < 0 || code > 7) code = 7;
    return texts[french ? code + 8 : code];
}

int ChooseLoadErrorCode(u32 startupErrors, bool hasGraphicDevice, bool hasSoundDevice)
{
    // Errors reported by initialization come before a missing device. For example, the sound bit
    // with no sound device still gives 4, not 5. Code 7 is returned when no cause is found.
    if (startupErrors & VL_STARTUP_GRAPHIC) return 2;
    if (!hasGraphicDevice) return 3;
    if (startupErrors & VL_STARTUP_SOUND) return 4;
    if (!hasSoundDevice) return 5;
    if (startupErrors & VL_STARTUP_PROJECT) return 1;
    return 7;
}

std::string ReadConfigString(const std::string& key, const std::string& section)
{
    char buffer[256] = {};
    // A missing key or file yields the empty default. The buffer keeps at most 255 characters.
    vlos::GetPrivateProfileString(section, key, "", buffer, sizeof buffer, ConfigPath());
    return buffer;
}

int ReadConfigInt(const std::string& key, const std::string& section)
{
    // Parses like atoi: leading spaces and tabs and one sign are skipped, and parsing stops at the
    // first non-digit, so "  -42abc" gives -42. The magnitude is clamped, so 99999999999 gives
    // 2147483647, and an empty text gives 0.
    const std::string text = ReadConfigString(key, section);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFFll) value = 0x7FFFFFFFll;
    }
    return static_cast<int>(negative ? -value : value);
}

namespace {

constexpr int kMaxConfiguredWindowSide = 16384;

// This platform has no default window size: the window opens at the screen
// mode's configured size (the device sizes it again once started), so that
// its framebuffer is made at that size; 0 leaves the platform's default.
int ConfiguredWindowSide(const char* key)
{
    const int side = ReadConfigInt(key, "VIEWPORT");
    // For example, 20000 or -5 both give 0.
    return side > 0 && side <= kMaxConfiguredWindowSide ? side : 0;
}

} // namespace

bool IsFrenchUser() { return (vlos::GetUserDefaultLangID() & 0x3FF) == 12; }

// Also true once a termination signal or a pending close has raised a quit request, not only after
// the window's close message.
bool IsQuitRequested() { return g_state.quit || VLQuitRequest::IsPending(); }

bool IsFullScreen() { return g_state.fullScreen; }

int GetStartupErrorCode() { return g_state.startupError; }

// Always returns 0. A missing library or a missing export simply leaves no crash callback
// installed.
int InstallCrashReport()
{
    g_state.crashLibrary = vlos::LoadLibrary(".\\CrashScribeNoUI.dll");
    if (!g_state.crashLibrary) return 0;
    typedef void (*SetCallbackFn)(void (*)(char*));
    auto set = reinterpret_cast<SetCallbackFn>(vlos::GetProcAddress(g_state.crashLibrary, "SetCrashCallbackFunction"));
    if (set) set(CrashReportCallback);
    return 0;
}

void FreeCrashReportLibrary()
{
    if (!g_state.crashLibrary) return;
    vlos::FreeLibrary(g_state.crashLibrary);
    g_state.crashLibrary = nullptr;
}

extern "C" void CrashReportCallback(char* buffer)
{
    // The version line overwrites the buffer from its start. Video card and script details are
    // added only while a core exists.
    if (!buffer) return;
    unsigned version[4] = {};
    vlos::GetProgramVersion(version);
    std::snprintf(buffer, kCrashReportCapacity, "Velmora version: %u.%u.%u.%u\n", version[0], version[1], version[2],
                  version[3]);
    if (!VLCore::Instance()) return;
    if (IVLGraphicDevice* device = HostQuery<IVLGraphicDevice>()) {
        std::string description;
        device->GetAdapterDescription(&description);
        AppendBounded(buffer, "Video card: " + description + "\n");
    }
    AppendScriptCallstack(buffer);
}

bool InitApplication()
{
    // These fields are reset here so that a second start does not inherit the previous quit or
    // error.
    g_state.startupError = 0;
    g_state.quit = false;
    g_state.fullScreen = true;
    // A termination signal must reach a script that holds the main thread,
    // not only the message pump.
    VLQuitRequest::Clear();
    VLQuitRequest::SetClosePoll(vlos::IsClosePending);
    vlos::SetTerminationHandler(VLQuitRequest::Raise);
    InstallCrashReport();
    // The lock is taken before any window exists, so a second instance fails with code 6 without
    // opening one.
    if (!vlos::AcquireInstanceLock(kWindowClassName)) return Fail(6);
    // The procedure is set before the window is created, so the window's first messages already
    // reach WindowProc.
    vlos::SetWindowProc(WindowProc);
    g_state.window = vlos::OsWindow::Create(vlos::OS_WS_POPUP, "appicon.ico", ConfiguredWindowSide("ScreenWidth"),
                                            ConfiguredWindowSide("ScreenHeight"));
    if (!g_state.window) return Fail(7);

    g_state.core = CreateCore(false);
    if (!g_state.core) return Fail(7);
    g_state.core->SetWindows(g_state.window, g_state.window);
    // The mask lets through only the reload event that OnHostEvent reacts to.
    g_state.core->SetHostCallback(OnHostEvent, 1u << VL_HOST_RELOADED);
    g_state.core->InitStage0();
    // Lines logged from InitStage1 on are held, so Fail can print them to standard error. A good
    // start releases them at its end.
    if (VLLog* log = VLLog::Instance()) log->HoldLines(true);
    g_state.core->InitStage1();
    StartupCaption::Create();

    const int priority = ReadConfigInt("PRIORITY", "STARTUP");
    // A missing key or 0 falls back to 128.
    vlos::SetPriorityClass(priority != 0 ? priority : 128);
    g_state.window->SetTitle(ReadConfigString("APPLICATION_NAME", "STARTUP"));

    const std::string path = ReadConfigString("VLX", "STARTUP");
    if (path.empty()) return Fail(1, MissingProjectNameReason());
    std::snprintf(g_state.projectPath, sizeof g_state.projectPath, "%s", path.c_str());
    // A nonzero result picks the code from the core's start-up error bits and from which devices
    // answer. Only codes 3 and 5 get a reason string.
    if (g_state.core->LoadProject(path, 0) != 0) {
        const int code = ChooseLoadErrorCode(g_state.core->GetStartupErrors(), HostQuery<IVLGraphicDevice>() != nullptr,
                                             HostQuery<IVLSoundDevice>() != nullptr);
        return Fail(code, MissingModuleReason(code));
    }

    // This runs after the load, because the graphic device that sets the screen mode comes from
    // the loaded project.
    ApplyScreenMode();
    g_state.core->SetActivation(1);
    g_state.window->SetFocus();
    g_state.window->MoveMouseRelative(1, 1);
    if (StartupCaption* caption = StartupCaption::Instance())
        caption->Show(ReadConfigInt("SHOWFPS", "VIEWPORT") != 0);
    CheckCompressedTextures();
    if (VLLog* log = VLLog::Instance()) log->HoldLines(false);
    return true;
}

void RunMainLoop()
{
    // A cap of 0 or less, or a missing timer, turns off frame throttling.
    const int cap = ReadConfigInt("FPS_CAP", "STARTUP");
    bool keepRunning = true;
    double frameStart = 0.0;
    VLTimer* timer = VLTimer::Instance();
    StartupBusyWatch busyWatch;
    // The body runs at least once, even when a quit is already pending.
    do {
        if (cap > 0 && timer) frameStart = timer->GetTime();
        vlos::OsMessage msg;
        while (vlos::PeekMessage(&msg)) {
            vlos::TranslateMessage(msg);
            vlos::DispatchMessage(msg);
        }
        // Update may clear keepRunning, which ends the loop after this frame's render.
        g_state.core->Update(&keepRunning);
        g_state.core->Render();
        if (!g_state.fullScreen) {
            const int fps = static_cast<int>(g_state.core->GetFramesPerSecond());
            g_state.window->SetTitle(std::string(g_state.projectPath) + " - fps : " + std::to_string(fps));
        }
        if (cap > 0 && timer) {
            const double elapsed = timer->GetTime() - frameStart;
            const double frame = 1.0 / cap;
            // For example, with a cap of 60 a frame lasts about 0.01667 s; after 0.010 s of work
            // the loop sleeps (0.00667 * 1000 + 0.5) = 7 ms.
            if (elapsed < frame) vlos::Sleep(static_cast<unsigned>((frame - elapsed) * 1000.0 + 0.5));
        }
        busyWatch.FrameEnded();
    } while (keepRunning && !IsQuitRequested());
}

void ShutdownApplication()
{
    // Core-side teardown runs only when a core was made, and the caption is deleted before
    // DestroyCore.
    if (g_state.core) {
        if (StartupCaption* caption = StartupCaption::Instance()) {
            caption->Hide();
            delete caption;
        }
        DestroyCore();
        g_state.core = nullptr;
        g_state.graphicDevice = nullptr;
    }
    // Deleting a null window is a no-op, so this is fine after a start that failed before the
    // window existed.
    delete g_state.window;
    g_state.window = nullptr;
    FreeCrashReportLibrary();
    // The lock, termination handler and close poll that InitApplication set are undone last.
    vlos::ReleaseInstanceLock();
    vlos::SetTerminationHandler(nullptr);
    VLQuitRequest::SetClosePoll(nullptr);
}

std::intptr_t WindowProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    VLCore* core = g_state.core;
    switch (message) {
    case vlos::OS_WM_CLOSE:
        // Close only sets the flag and does not go to DefWindowProc; the loop ends at its next
        // check.
        g_state.quit = true;
        return 0;
    case vlos::OS_WM_ACTIVATEAPP:
        // Activation 1 is sent when wParam is 1 and 2 otherwise, matching the suspend (2) and
        // resume (1) mapping below.
        if (core) core->SetActivation(wParam == 1 ? 1 : 2);
        return 0;
    case vlos::OS_WM_SYSKEYDOWN:
        // Only Alt+F4 gets default handling; every other system key is swallowed.
        if (wParam == vlos::OS_VK_F4) return vlos::DefWindowProc(window, message, wParam, lParam);
        return 0;
    case vlos::OS_WM_POWERBROADCAST:
        if (core && wParam == vlos::OS_PBT_APMSUSPEND) core->SetActivation(2);
        if (core && wParam == vlos::OS_PBT_APMRESUMESUSPEND) core->SetActivation(1);
        return vlos::DefWindowProc(window, message, wParam, lParam);
    default:
        return vlos::DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace vlx
