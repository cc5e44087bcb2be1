// The first project of docs/first-project.md, made from the page's blocks as
// they are printed and run as a newcomer runs it: the sprite shows where the
// project puts it, and the arrow keys move it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "scripting/VLLuaQuitHook.h"
#include "support/StartupOnXvfb.h"
#include "support/TempDir.h"

// Lets posix_spawnp hand the test's own environment to the shell.
extern char** environ;

namespace {

constexpr unsigned long kRightKey = 0xFF53; // X key symbols
constexpr unsigned long kDownKey = 0xFF54;

// What the page prints: files ("<!-- file: NAME -->" before a block) and
// commands ("<!-- command -->" before a block), in page order.
struct PageBlock {
    std::string file; // empty for a command
    std::string text;
};

// Walks the page as a small state machine. A marker line arms pending, and the next line starting
// with three backticks opens a block for it. Lines are then appended until a line starting with
// three backticks closes the block. A fence with no armed marker opens nothing, so unmarked code
// on the page is neither run nor written. A page that cannot be opened yields no blocks.
std::vector<PageBlock> ReadBlocks(const std::string& path)
{
    std::ifstream page(path);
    std::vector<PageBlock> blocks;
    std::string line;
    std::string pendingFile;
    bool pending = false;
    bool inside = false;
    const std::regex fileMark("^<!-- file: (\\S+) -->$");
    std::smatch match;
    while (std::getline(page, line)) {
        if (inside) {
            // rfind at position 0 is a starts-with test, so a fence carrying a language, such as
            // ```xml, also counts.
            if (line.rfind("```", 0) == 0)
                inside = false;
            else
                blocks.back().text += line + "\n";
        } else if (std::regex_match(line, match, fileMark)) {
            pendingFile = match[1];
            pending = true;
        } else if (line == "<!-- command -->") {
            // A command marker clears any earlier file name, so its block has an empty file and is
            // run rather than written.
            pendingFile.clear();
            pending = true;
        } else if (pending && line.rfind("```", 0) == 0) {
            blocks.push_back(PageBlock{pendingFile, ""});
            inside = true;
            pending = false;
        }
    }
    return blocks;
}

// Runs the text through sh -c with the folder as working directory. It returns the shell's exit
// status, or -1 when the spawn fails, the wait fails, or the shell did not exit normally (for
// example, it was killed by a signal).
int RunCommand(const std::string& folder, const std::string& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char shell[] = "sh";
    char dashC[] = "-c";
    // argv needs non-const char pointers, so the command is copied into a writable string that
    // lives until the wait returns.
    std::string text = command;
    char* argv[] = {shell, dashC, text.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The short-circuit stops waitpid from being called when the spawn failed and pid was never
    // set.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Splits 0xRRGGBB into channels. For example, (255, 165, 0) passes because red > 200, 110 < green
// < 210 and blue < 80.
bool Orange(std::uint32_t rgb)
{
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r > 200 && g > 110 && g < 210 && b < 80;
}

// The top left corner of the orange square; false when none shows.
bool FindSquare(const vlxtest::ScreenImage& image, int* left, int* top)
{
    *left = image.width;
    *top = image.height;
    // Left and top are minimised independently, from width and height used as "none found" values.
    // The result is the top-left corner of the bounding box of all orange pixels.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Orange(image.At(x, y))) {
                *left = std::min(*left, x);
                *top = std::min(*top, y);
            }
    // Any orange pixel pulls left below the width.
    return *left < image.width;
}

class FirstProjectPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without Xvfb there is no display to grab, so the test is skipped rather than failed.
        if (!vlxtest::StartupOnXvfb::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        x_ = std::make_unique<vlxtest::StartupOnXvfb>();
        ASSERT_TRUE(x_->ServerRuns()) << "Xvfb did not start";
        folder_ = dir_.File("hello");
        // Blocks are handled in page order, so each command sees exactly the files the page
        // printed above it. A command exiting non-zero stops setup, and its text is shown.
        for (const PageBlock& block : ReadBlocks(std::string(VELMORA_SOURCE_DIR) + "/docs/first-project.md")) {
            if (block.file.empty())
                ASSERT_EQ(RunCommand(folder_, block.text), 0) << block.text;
            else
                dir_.Write("hello/" + block.file, block.text);
        }
        // Each of these files must exist with content after the page's blocks, or setup fails
        // naming the missing one.
        for (const char* file : {"config.ini", "main.xvlx", "script/hello.lua", "images/hello.tga"})
            ASSERT_FALSE(dir_.Read(std::string("hello/") + file).empty()) << "the page makes no " << file;
        vlxtest::StartupOnXvfb::LinkBuiltEngine(folder_, VELMORA_BIN_DIR);
    }

    // Where main.xvlx puts the sprite.
    void PagePosition(int* x, int* y)
    {
        // A failed ASSERT here returns only from this helper. The caller's x and y then keep the
        // values it gave them.
        const std::string project = dir_.Read("hello/main.xvlx");
        std::smatch match;
        // Takes the first Position element with two plain-digit values v0 and v1 as the sprite's
        // corner.
        ASSERT_TRUE(std::regex_search(project, match, std::regex("<Position v0=\"(\\d+)\" v1=\"(\\d+)\"")));
        *x = std::stoi(match[1]);
        *y = std::stoi(match[2]);
    }

    // Holds a key until the square's corner passes the mark, then lets it go.
    bool HoldUntil(unsigned long key, const std::function<bool(int, int)>& passed)
    {
        // The key is released even when the wait gives up, so a failed hold does not leave it
        // pressed for the next one.
        x_->SendKey(key, true);
        const bool moved = x_->WaitUntil([&] {
            int left = 0, top = 0;
            return FindSquare(x_->Grab(window_), &left, &top) && passed(left, top);
        });
        x_->SendKey(key, false);
        return moved;
    }

    std::string Output() const
    {
        // Joins all three logs for failure messages.
        return dir_.ReadIfAny("hello/log.txt") + dir_.ReadIfAny("hello/loglua.txt") + dir_.ReadIfAny("hello/stderr.txt");
    }

    vlxtest::TempDir dir_;
    std::string folder_;
    std::unique_ptr<vlxtest::StartupOnXvfb> x_;
    vlxtest::ScreenArea window_;
};

TEST_F(FirstProjectPageTest, TheSpriteShowsWhereThePagePutsItAndTheArrowKeysMoveIt)
{
    int x = 0, y = 0;
    PagePosition(&x, &y);
    ASSERT_TRUE(x_->Start(folder_, VELMORA_BIN_DIR));
    int left = -1, top = -1;
    const bool shown = x_->WaitUntil([&] {
        // The window must be found and the square's corner must sit exactly on the page's
        // position; a nearby match does not count.
        return x_->FindWindow(&window_) && FindSquare(x_->Grab(window_), &left, &top) && left == x && top == y;
    });
    ASSERT_TRUE(shown) << "square at (" << left << "," << top << ") in a window of " << window_.width << "x"
                       << window_.height << "\n"
                       << Output();
    EXPECT_EQ(window_.width, 800);
    EXPECT_EQ(window_.height, 600);

    // Focus comes before the key holds so the keys reach the engine's window.
    x_->FocusWindow();
    // The right arrow must carry the corner at least 40 pixels right while the row stays the same.
    // For a page position of (100, y), left must reach 140 or more.
    EXPECT_TRUE(HoldUntil(kRightKey, [&](int l, int t) { return l >= x + 40 && t == y; })) << Output();
    // The down arrow must then carry the corner at least 40 pixels down without losing the earlier
    // move right.
    EXPECT_TRUE(HoldUntil(kDownKey, [&](int l, int t) { return l >= x + 40 && t >= y + 40; })) << Output();

    EXPECT_EQ(x_->Close(), 0) << Output();
    EXPECT_NE(dir_.Read("hello/log.txt").find("Hello from Hello"), std::string::npos) << Output();
    // A close that lands while the script runs stops it, which the script log
    // records; that is no error of the page's script.
    std::istringstream scriptLog(dir_.ReadIfAny("hello/loglua.txt"));
    // Every script-log line must carry the quit hook's message, so any other line fails the test.
    for (std::string line; std::getline(scriptLog, line);)
        EXPECT_NE(line.find(vlx::VLLuaQuitHook::kMessage), std::string::npos) << line;
    // Standard error must never name a .lua file.
    EXPECT_EQ(dir_.Read("hello/stderr.txt").find(".lua"), std::string::npos) << Output();
}

} // namespace
