// The vlpak command: what it refuses, and that a pack it cannot finish leaves
// the pack it was to replace as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "PakWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string errors;
};

// Runs vlpak with the arguments (each quoted by the caller) through the shell
// after `limits`, in the folder.
Outcome Vlpak(const vlxtest::TempDir& dir, const std::string& arguments, const std::string& limits = "")
{
    const std::string errors = dir.File("errors.txt");
    const std::string command = "cd '" + dir.Path() + "' && " + limits + "'" + VELMORA_BIN_DIR + "/vlpak' " +
                                arguments + " >/dev/null 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), dir.Read("errors.txt")};
    fs::remove(errors);
    return run;
}

TEST(PackFolderTest, RefusalsExitWithAMessageAndWriteNothing)
{
    vlxtest::TempDir dir;
    dir.Write("content/a.txt", "alpha");
    // Sizes are taken before any data is read: a folder past 4 GiB is refused at once.
    dir.Write("huge/a.txt", "alpha");
    dir.Write("huge/big.bin", "");
    fs::resize_file(dir.File("huge/big.bin"), 5ull << 30);
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"'' content", 2, "vlpak: the output path is empty\n"},
        {"out.vlk huge", 1, "vlpak: out.vlk would pass 4 GiB, the largest file the engine reads\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = Vlpak(dir, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_FALSE(fs::exists(dir.File("out.vlk")));
        EXPECT_FALSE(fs::exists(dir.File("out.vlk.part")));
    }
}

// The engine reads pack paths case-blind with '\\' as separator: two files it
// cannot tell apart are refused, naming both; letters outside ASCII keep
// their case apart.
TEST(PackFolderTest, FilesOfOneEngineNameAreRefused)
{
    const struct {
        const char* first;
        const char* second;
        int status;
        const char* message;
    } cases[] = {
        {"a\\b.txt", "a/b.txt", 1,
         "vlpak: content/a/b.txt and content/a\\b.txt have one name in the engine, a\\b.txt\n"},
        {"A.txt", "a.txt", 1, "vlpak: content/A.txt and content/a.txt have one name in the engine, a.txt\n"},
        {"Sub/x.txt", "sub/X.txt", 1,
         "vlpak: content/Sub/x.txt and content/sub/X.txt have one name in the engine, sub\\X.txt\n"},
        {"\xc3\xa9.txt", "\xc3\x89.txt", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " beside " + c.second);
        vlxtest::TempDir dir;
        dir.Write(std::string("content/") + c.first, "first");
        dir.Write(std::string("content/") + c.second, "second");
        const Outcome run = Vlpak(dir, "out.vlk content");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(fs::exists(dir.File("out.vlk")), c.status == 0);
    }
}

TEST(PackFolderTest, AFullDiskLeavesTheOldPackAsItWas)
{
    vlxtest::TempDir dir;
    dir.Write("content/big.bin", std::string(200000, 'b'));
    vlxtools::PakWriter old;
    old.Add("old.txt", "the pack before");
    dir.Write("out.vlk", old.Build());
    // Writes past a few dozen KiB fail as on a full disk (the signal ignored, so write() reports it).
    const Outcome run = Vlpak(dir, "out.vlk content", "trap '' XFSZ; ulimit -f 128; ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("vlpak: cannot write out.vlk: ", 0), 0u) << run.errors;
    EXPECT_EQ(dir.Read("out.vlk"), old.Build());
    EXPECT_FALSE(fs::exists(dir.File("out.vlk.part")));
}

TEST(PackFolderTest, AnOutputInsideTheFolderIsNotPackedIntoItself)
{
    vlxtest::TempDir dir;
    dir.Write("content/a.txt", "alpha");
    dir.Write("content/sub/b.txt", "bravo");
    vlxtools::PakWriter expected;
    expected.Add("a.txt", "alpha");
    expected.Add("sub\\b.txt", "bravo");
    // Twice, under another spelling each time: the second run finds the first one's pack in the folder.
    for (const char* out : {"content/sub/../packed.vlk", "./content/./packed.vlk"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Vlpak(dir, std::string("'") + out + "' content").status, 0);
        EXPECT_EQ(dir.Read("content/packed.vlk"), expected.Build());
    }
}

} // namespace
