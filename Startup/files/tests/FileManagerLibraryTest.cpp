// The script library VLFileManager against hostile paths and arguments.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>
#include "scripting/tests/LuaFixture.h"

namespace {

// Every lookup of a path by the system (stat, lstat) the process makes: the
// work a path resolution does, whatever the machine's speed.
std::atomic<long> g_lookups{0};

template <class Function>
Function NextSymbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int lstat(const char* __restrict path, struct stat* __restrict st) noexcept
{
    using Lstat = int (*)(const char*, struct stat*);
    static const Lstat next = NextSymbol<Lstat>("lstat");
    ++g_lookups;
    return next(path, st);
}

extern "C" int stat(const char* __restrict path, struct stat* __restrict st) noexcept
{
    using Stat = int (*)(const char*, struct stat*);
    static const Stat next = NextSymbol<Stat>("stat");
    ++g_lookups;
    return next(path, st);
}

namespace {

namespace fs = std::filesystem;

class FileManagerLibraryTest : public vlxtest::LuaFixture {
protected:
    lua_State* Script()
    {
        lua_State* L = NewScript();
        EXPECT_EQ(Run(L, "require('VLFileManager') require('string') require('table')"), "");
        return L;
    }
    std::string Native(const std::string& name) const { return dir_.File(name); }
};

// A few thousand levels made in one call: each level is looked up a few
// times, not once for every level above it, so the call ends in a moment
// instead of holding the game for minutes.
TEST_F(FileManagerLibraryTest, ARecursiveCreationLooksUpEachLevelAFewTimes)
{
    lua_State* L = Script();
    constexpr int kLevels = 1000;
    g_lookups = 0;
    EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory('deep' .. ('\\\\d'):rep(1000), true)"), "true");
    const long lookups = g_lookups;
    std::string deepest = "deep";
    for (int i = 0; i < kLevels; ++i) deepest += "/d";
    EXPECT_TRUE(fs::is_directory(Native(deepest)));
    EXPECT_LT(lookups, 32L * kLevels);

    // A level that is a file refuses the creation; "." and ".." levels are
    // taken as the disk takes them.
    dir_.Write("deep/d/file", "");
    EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory('deep\\\\d\\\\file\\\\x\\\\y', true)"), "false");
    EXPECT_FALSE(fs::exists(Native("deep/d/file/x")));
    EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory('deep\\\\.\\\\gone\\\\..\\\\d\\\\\\\\made\\\\two', true)"),
              "true");
    EXPECT_TRUE(fs::is_directory(Native("deep/d/made/two")));
    EXPECT_FALSE(fs::exists(Native("deep/gone")));
    EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory('deep\\\\d', true)"), "true");
}

// Paths whose only existing level is a folder at the root of the drive: the
// search for the deepest existing level starts below the drive, so the top
// folder is found and not made again (which would fail, as it exists).
TEST_F(FileManagerLibraryTest, ARecursiveCreationBelowATopFolderMakesTheLevelsBelowIt)
{
    const fs::path temp(dir_.Path());
    const std::string top = std::next(temp.begin())->string();
    const std::string made = "/" + top + "/" + temp.filename().string() + "-made";
    lua_State* L = Script();
    const std::string cases[] = {"C:\\" + top, "\\" + top, "\\" + top + "\\x\\..",
                                 vlos::ToEnginePath(made) + "\\a\\b",
                                 vlos::ToEnginePath(made) + "\\a\\b\\c\\d\\e\\f\\g\\h"};
    for (const std::string& path : cases)
        EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory([[" + path + "]], true)"), "true") << path;
    EXPECT_TRUE(fs::is_directory(made + "/a/b/c/d/e/f/g/h"));
    fs::remove_all(made);
}

// Paths a script can make that name no file of the project: a zero byte
// inside (the system would read the name only up to it), wrong kinds, links.
TEST_F(FileManagerLibraryTest, HostilePathsReachOnlyWhatTheyName)
{
    dir_.Write("keep.txt", "k");
    dir_.Write("full/inside.txt", "i");
    dir_.Write("locked.txt", "l");
    fs::create_directory(Native("keepdir"));
    fs::permissions(Native("locked.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_symlink("keep.txt", Native("link.txt"));
    fs::create_directory_symlink("keepdir", Native("linkdir"));
    fs::create_symlink("nowhere", Native("dangling"));
    lua_State* L = Script();
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"DeleteFile('keep.txt\\0.bak')", "false"},
        {"DeleteDirectory('keepdir\\0x')", "false"},
        {"CreateDirectory('made\\0x')", "false"},
        {"CreateDirectory('made\\0x', true)", "false"},
        {"GetFileAttributes('keep.txt\\0')", "1024"},
        {"#VLFileManager.FindFiles('keep.txt\\0*')", "0"},
        {"GetDriveType('C:\\\\\\0x')", ""},
        {"GetDriveLabel('\\\\\\0x')", ""},
        {"DeleteFile('')", "false"},
        {"DeleteFile(nil)", "false"},
        {"DeleteFile({})", "false"},
        {"DeleteFile('full')", "false"},
        {"DeleteFile('..')", "false"},
        {"DeleteFile('locked.txt')", "false"},
        {"DeleteFile(('x'):rep(100000))", "false"},
        {"DeleteDirectory('full')", "false"},
        {"DeleteDirectory('keep.txt')", "false"},
        {"DeleteDirectory('linkdir')", "false"},
        {"GetFileAttributes('dangling')", "0"},
        {"GetFileAttributes(('a\\\\'):rep(50000))", "1024"},
        {"GetDriveType('D:\\\\')", ""},
        {"GetDriveType(1e308)", ""},
        {"DeleteFile('link.txt')", "true"},
    };
    for (const auto& c : cases) {
        const std::string call = c.call[0] == '#' ? c.call : std::string("VLFileManager.") + c.call;
        EXPECT_EQ(Eval(L, call), c.result) << c.call;
    }
    EXPECT_EQ(dir_.Read("keep.txt"), "k");
    EXPECT_EQ(dir_.Read("locked.txt"), "l");
    EXPECT_TRUE(fs::is_directory(Native("keepdir")));
    EXPECT_TRUE(fs::exists(Native("full/inside.txt")));
    EXPECT_FALSE(fs::exists(Native("made")));
    EXPECT_FALSE(fs::is_symlink(Native("link.txt")));
    fs::permissions(Native("locked.txt"), fs::perms::owner_write, fs::perm_options::add);
}

// Numbers past the int range are taken as the script gave them, not wrapped
// onto a choice: kind 2^32 is no documents folder, sort 2^32 + 1 no sort by name.
TEST_F(FileManagerLibraryTest, ChoicesPastTheIntRangeAreNoChoice)
{
    setenv("XDG_DOCUMENTS_DIR", dir_.Path().c_str(), 1);
    dir_.Write("data/a.txt", "");
    fs::create_directory(Native("data/b"));
    lua_State* L = Script();
    EXPECT_EQ(Eval(L, "VLFileManager.GetSpecialDirectory(0)"), vlos::ToEnginePath(dir_.Path()));
    for (const char* kind : {"4294967296", "-4294967296", "0/0", "1e300", "1"})
        EXPECT_EQ(Eval(L, std::string("VLFileManager.GetSpecialDirectory(") + kind + ")"), "") << kind;
    EXPECT_EQ(Eval(L, "table.concat(VLFileManager.FindFiles('data\\\\*', 1), ',')"), ".,..,b,a.txt");
    for (const char* sort : {"4294967297", "-4294967295", "0/0", "1e300"})
        EXPECT_EQ(Eval(L, std::string("table.concat(VLFileManager.FindFiles('data\\\\*', ") + sort + "), ',')"),
                  ".,..,a.txt,b")
            << sort;
    unsetenv("XDG_DOCUMENTS_DIR");
}

// Reading a large file into the system's cache takes a block of memory, not
// one as large as the file.
TEST_F(FileManagerLibraryTest, LoadingALargeFileInCacheTakesLittleMemory)
{
    constexpr off_t kSize = off_t{1} << 30;
    {
        std::FILE* file = std::fopen(Native("large.bin").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ftruncate(fileno(file), kSize), 0); // a sparse file takes no room on the disk
        std::fclose(file);
    }
    lua_State* L = Script();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(Eval(L, "select('#', VLFileManager.LoadInCache('large.bin'))"), "0");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024); // in KiB
    EXPECT_TRUE(s_reports.empty());
}

} // namespace
