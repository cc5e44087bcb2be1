/*
 * Runs the built Startup program as a child process against a private Xvfb display, then watches
 * it through Xlib and /proc. The constructor starts the server, and optionally a window manager,
 * and opens its own display connection with an error handler that ignores errors. Start spawns the
 * program in a new process group with a rewritten environment. FindWindow and FindDialog record
 * the chosen window in window_, which FocusWindow and SendKey then target. Close, Interrupt and
 * Kill signal the program and share WaitForExit, which reaps it, or kills its group after a
 * minute, and resets pid_ to -1, so any later stop call returns -1.
 */
#include "StartupOnXvfb.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The inherited environment, which RunEnvironment copies into the spawned program's after dropping
// overridden names.
extern char** environ;

namespace vlxtest {

namespace {

namespace fs = std::filesystem;

// display_ is stored as void*, and every Xlib call goes through this cast.
Display* X(void* display)
{
    return static_cast<Display*>(display);
}

// The process's handler, back when the server is closed.
XErrorHandler g_previousErrorHandler = nullptr;

// A window that goes while it is looked at is no reason to end the test.
int IgnoreXError(Display*, XErrorEvent*)
{
    // Returning 0 lets Xlib carry on, for example after a BadWindow from a window destroyed
    // between XQueryTree and XGetWindowAttributes.
    return 0;
}

// The test's environment with the run's own settings in place of any it has;
// the test's own VELMORA_NO_DIALOGS never reaches the run.
std::vector<std::string> RunEnvironment(const std::string& display, const std::string& folder, Dialogs dialogs)
{
    // These replace any inherited entry of the same name; an inherited DISPLAY=:0 is dropped and
    // DISPLAY set to the server's display is appended instead.
    std::vector<std::string> own = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null",
                                    "XDG_RUNTIME_DIR=" + folder, "LIBGL_ALWAYS_SOFTWARE=1"};
    if (dialogs == Dialogs::Hidden) own.push_back("VELMORA_NO_DIALOGS=1");
    std::vector<std::string> result;
    for (char** at = environ; *at; ++at) {
        const std::string entry = *at;
        // The name keeps its '=' so that PATH= never matches PATHEXT=. An entry without '=' gives
        // npos + 1 = 0 and an empty name, which every own entry matches, so such entries are
        // dropped.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        // VELMORA_NO_DIALOGS is always removed here and is added back only for Dialogs::Hidden.
        bool replaced = name == "VELMORA_NO_DIALOGS=";
        for (const std::string& mine : own) replaced = replaced || mine.compare(0, name.size(), name) == 0;
        if (!replaced) result.push_back(entry);
    }
    // The run's own settings go after every inherited entry that survived.
    result.insert(result.end(), own.begin(), own.end());
    return result;
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // An unset PATH reads as empty, so nothing is found.
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The parent and state of a process as /proc has them; false when it is gone.
bool ReadProcess(const std::string& stat, pid_t* parent, char* state)
{
    std::ifstream file(stat);
    std::string line;
    if (!std::getline(file, line)) return false;
    // The program's name, in parentheses, may hold anything.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    // After the closing parenthesis, the first field is the state letter and the second is the
    // parent pid.
    return bool(fields >> *state >> *parent);
}

bool HasProperty(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // A request of zero length only reports the property's type, and None means the window lacks
    // the property.
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 0, False, AnyPropertyType, &type,
                       &format, &count, &remaining, &data);
    if (data) XFree(data);
    return type != None;
}

bool IsDialog(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    bool found = false;
    // Up to 16 atoms of the window-type list are read. Any other type or format leaves found
    // false.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &remaining, &data) == Success &&
        type == XA_ATOM && format == 32) {
        // Xlib hands back format-32 data as an array of long, whatever the platform's long width.
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == dialog;
    }
    if (data) XFree(data);
    return found;
}

// A window manager puts each program window in a frame of its own and marks
// the program's window with WM_STATE; on a bare server the window is its own.
Window ClientOf(Display* display, Window window, int depth)
{
    if (HasProperty(display, window, "WM_STATE")) return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window client = 0;
    // The search goes at most three levels below the top-level window, depth-first, and the first
    // window with WM_STATE wins. The result is 0 when none has it.
    if (depth < 3 && XQueryTree(display, window, &root, &parent, &children, &count))
        for (unsigned i = 0; i < count && client == 0; ++i) client = ClientOf(display, children[i], depth + 1);
    if (children) XFree(children);
    return client;
}

} // namespace

bool StartupOnXvfb::XvfbInstalled()
{
    return OnPath("Xvfb");
}

bool StartupOnXvfb::WindowManagerInstalled()
{
    return OnPath("openbox");
}

void StartupOnXvfb::LinkBuiltEngine(const std::string& folder, const std::string& binDir)
{
    fs::create_directories(fs::path(folder) / "modules");
    // Creating a link throws if one of that name already exists, so this runs once per folder.
    for (const auto& module : fs::directory_iterator(fs::path(binDir) / "modules"))
        if (module.path().extension() == ".so")
            fs::create_symlink(module.path(), fs::path(folder) / "modules" / module.path().filename());
    fs::create_directory_symlink(fs::path(binDir) / "shaders", fs::path(folder) / "shaders");
}

bool StartupOnXvfb::SameColour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    // Compares the low three bytes one by one and ignores anything above bit 24. For example,
    // 0x102030 and 0x112030 match with tolerance 1 but not with 0.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

StartupOnXvfb::StartupOnXvfb(Desktop desktop) : server_(std::make_unique<XvfbServer>())
{
    // An empty display name means no server, so display_ stays null and ServerRuns reports false.
    if (server_->Display().empty()) return;
    if (desktop == Desktop::WindowManager) manager_ = std::make_unique<XWindowManager>(server_->Display());
    display_ = XOpenDisplay(server_->Display().c_str());
    // The handler is process-wide, so the previous one is kept for the destructor to restore.
    if (display_) g_previousErrorHandler = XSetErrorHandler(IgnoreXError);
}

StartupOnXvfb::~StartupOnXvfb()
{
    // A program still tracked is closed while the display connection and server are still up.
    if (pid_ > 0) Close();
    if (display_) {
        XCloseDisplay(X(display_));
        XSetErrorHandler(g_previousErrorHandler);
    }
    // The manager goes before the server it manages.
    manager_.reset();
}

bool StartupOnXvfb::Start(const std::string& folder, const std::string& binDir, Dialogs dialogs)
{
    const std::string program = binDir + "/Startup";
    std::vector<std::string> environment = RunEnvironment(server_->Display(), folder, dialogs);
    std::vector<char*> envp;
    // envp points into the strings of environment, which must outlive the posix_spawn call.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child enters folder before exec, so the program's relative paths resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Descriptor 2 is reopened on stderr.txt, which is truncated on every start.
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child lead a new group whose id equals its pid, which the -pid_ in
    // Interrupt and WaitForExit addresses.
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // After a failed spawn, Running reports false and every stop call returns -1.
    if (spawned != 0) pid_ = -1;
    return pid_ > 0;
}

bool StartupOnXvfb::Running()
{
    // Once the child has ended, this call reaps it, so a later WaitForExit gets -1 from waitpid
    // and returns -1 instead of the status.
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

int StartupOnXvfb::Close()
{
    // Only the program receives SIGTERM. Its children stay unless it ends them or the timeout in
    // WaitForExit kills the group.
    return Stop(SIGTERM, pid_);
}

int StartupOnXvfb::Interrupt()
{
    // A negative pid signals the whole process group, as a terminal's Ctrl+C does.
    return Stop(SIGINT, -pid_);
}

int StartupOnXvfb::Kill()
{
    return Stop(SIGKILL, pid_);
}

int StartupOnXvfb::Stop(int signal, pid_t to)
{
    if (pid_ <= 0) return -1;
    kill(to, signal);
    return WaitForExit();
}

int StartupOnXvfb::WaitForExit()
{
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t ended = 0;
    // 600 polls at 100 ms each give the program about a minute.
    for (int i = 0; i < 600 && ended == 0; ++i) {
        ended = waitpid(pid_, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended == 0) {
        // Whatever it started goes with it.
        kill(-pid_, SIGKILL);
        // The blocking wait reaps the killed leader, so no zombie remains.
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    // A death by signal or a timeout yields -1; exit(3) yields 3.
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<pid_t> StartupOnXvfb::Children() const
{
    std::vector<pid_t> children;
    if (pid_ <= 0) return children;
    // Only numeric /proc entries are processes. A child counts only while its parent is pid_ and
    // its state is not 'Z'.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t parent = 0;
        char state = 0;
        if (ReadProcess(entry.path() / "stat", &parent, &state) && parent == pid_ && state != 'Z')
            children.push_back(pid_t(std::stol(name)));
    }
    return children;
}

bool StartupOnXvfb::ProcessRuns(pid_t pid)
{
    pid_t parent = 0;
    char state = 0;
    // Works for any pid, not just the program's; a zombie counts as ended.
    return ReadProcess("/proc/" + std::to_string(pid) + "/stat", &parent, &state) && state != 'Z';
}

bool StartupOnXvfb::WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 600; ++i) {
        // done is checked before Running, so a condition met just as the program exits still
        // counts, and one last check follows the minute.
        if (done()) return true;
        if (!Running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

bool StartupOnXvfb::FindWindow(ScreenArea* out)
{
    return FindShown(false, out);
}

bool StartupOnXvfb::FindDialog(ScreenArea* out)
{
    return FindShown(true, out);
}

bool StartupOnXvfb::FindShown(bool dialog, ScreenArea* out)
{
    if (!display_) return false;
    Display* display = X(display_);
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only top-level windows are examined. Under a window manager these are frames; on a bare
    // server they are the program's windows themselves.
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return false;
    int best = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable || attributes.c_class != InputOutput) continue;
        Window client = ClientOf(display, children[i], 0);
        // With no WM_STATE below it, as on a bare server, the top-level window itself is used.
        if (client == 0) client = children[i];
        // The client's attributes are re-read, since its size differs from its frame's.
        if (IsDialog(display, client) != dialog || !XGetWindowAttributes(display, client, &attributes)) continue;
        // The program's one window; SDL's helper windows are never shown.
        if (attributes.map_state != IsViewable || attributes.width * attributes.height <= best) continue;
        best = attributes.width * attributes.height;
        // window_ follows each larger candidate, so it ends on the window whose area is reported.
        window_ = client;
        Window child = 0;
        // Translating the client's origin to root coordinates places it inside any frame.
        XTranslateCoordinates(display, client, root, 0, 0, &out->x, &out->y, &child);
        out->width = attributes.width;
        out->height = attributes.height;
    }
    if (children) XFree(children);
    // best stays 0 when nothing matched, and out is then left untouched.
    return best > 0;
}

ScreenImage StartupOnXvfb::Grab(const ScreenArea& area)
{
    ScreenImage image;
    Display* display = X(display_);
    // Only what lies on the screen can be read.
    const int screen = DefaultScreen(display);
    // The area is clipped to the screen. On a 1024-pixel-wide screen, x = -10 with width 100 gives
    // left 0 and right 90, so 90 columns are read.
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, DisplayWidth(display, screen));
    const int bottom = std::min(area.y + area.height, DisplayHeight(display, screen));
    if (right <= left || bottom <= top) return image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(right - left),
                             unsigned(bottom - top), AllPlanes, ZPixmap);
    if (!shot) return image;
    image.width = right - left;
    image.height = bottom - top;
    image.rgb.resize(std::size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.rgb[std::size_t(y) * image.width + x] = std::uint32_t(XGetPixel(shot, x, y) & 0xFFFFFF);
    XDestroyImage(shot);
    return image;
}

void StartupOnXvfb::FocusWindow()
{
    // window_ comes from the last FindWindow or FindDialog call that found something.
    XSetInputFocus(X(display_), window_, RevertToPointerRoot, CurrentTime);
    XFlush(X(display_));
}

void StartupOnXvfb::SendKey(unsigned long keySymbol, bool down)
{
    Display* display = X(display_);
    XEvent event;
    // Zeroing leaves every field not set below, such as coordinates and modifier state, at 0.
    std::memset(&event, 0, sizeof event);
    XKeyEvent& key = event.xkey;
    key.type = down ? KeyPress : KeyRelease;
    key.display = display;
    key.window = window_;
    key.root = DefaultRootWindow(display);
    key.time = CurrentTime;
    key.same_screen = True;
    // The symbol becomes the server's keycode; a symbol with no keycode gives 0.
    key.keycode = XKeysymToKeycode(display, KeySym(keySymbol));
    // The event goes straight to window_ with propagation on, rather than through the server's
    // input queue.
    XSendEvent(display, window_, True, down ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
}

} // namespace vlxtest
