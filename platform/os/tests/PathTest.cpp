// The engine-path resolver and the file calls under the disk file system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/OsFileSystem.h"
#include "platform/os/OsPath.h"
#include "tests/support/TempDir.h"

namespace vlxtest {
namespace {

// The engine form of a native folder, with its trailing backslash.
std::string EngineDir(const std::string& native) { return vlos::ToEnginePath(native) + "\\"; }

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    // Any previous value is copied before setenv can invalidate the pointer getenv returned; had_
    // records whether there was one.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // The old value is put back, or the variable is removed if it was unset before, so an empty
    // value is never left behind.
    ~ScopedEnv()
    {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

class PathTest : public ::testing::Test {
protected:
    // AB.txt and ab.txt differ only in case, to test the exact-match rule. The café name is stored
    // in UTF-8 so a Windows-1252 spelling can be matched against it.
    void SetUp() override
    {
        tmp.Write("Data/Sub/File.TXT", "x");
        tmp.Write("AB.txt", "upper");
        tmp.Write("ab.txt", "lower");
        tmp.Write("caf\xC3\xA9.txt", "utf8");
        // root is the engine form of the temporary folder, drive letter first and ending in a
        // backslash, so cases can append engine names to it.
        root = EngineDir(tmp.Path());
    }

    TempDir tmp;
    std::string root;
};

TEST_F(PathTest, ResolvesEnginePathsAgainstTheDiskWithoutRegardToCase)
{
    // Relative and drive-relative engine paths resolve against this directory.
    ScopedCurrentDirectory here(tmp.Path());
    const std::string t = tmp.Path();
    struct Case {
        std::string engine;
        std::string native;
    };
    // The rows cover a lower-case drive letter, forward slashes, relative paths, . and ..
    // segments, and names that do not exist, which keep their given spelling once no folder entry
    // matches. For example, nope\..\data drops nope before any lookup, and C:\..\.. stops at the
    // root.
    const std::vector<Case> cases = {
        {root + "Data\\Sub\\File.TXT", t + "/Data/Sub/File.TXT"},
        {"c" + root.substr(1) + "data\\SUB\\file.txt", t + "/Data/Sub/File.TXT"},
        {root + "DATA/sub/FILE.txt", t + "/Data/Sub/File.TXT"},
        {"data\\sub\\file.txt", t + "/Data/Sub/File.TXT"},
        {".\\data\\.\\sub\\..\\SUB\\file.txt", t + "/Data/Sub/File.TXT"},
        {"C:data\\sub", t + "/Data/Sub"},
        {"C:", t},
        {"data\\", t + "/Data/"},
        {"data\\New\\x.TXT", t + "/Data/New/x.TXT"},
        {"nope\\..\\data", t + "/Data"},
        // An exact match first; among case-blind ones the first in sorted order.
        {"ab.txt", t + "/ab.txt"},
        {"AB.txt", t + "/AB.txt"},
        {"Ab.TXT", t + "/AB.txt"},
        // Windows-1252 names meet their UTF-8 spelling; only ASCII letters fold.
        {"CAF\xE9.txt", t + "/caf\xC3\xA9.txt"},
        {"CAF\xC9.txt", t + "/CAF\xC3\x89.txt"},
        {"C:\\", "/"},
        {"c:/", "/"},
        {"\\", "/"},
        {"C:\\..\\..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(vlos::ResolvePath(c.engine), c.native) << c.engine;
}

TEST_F(PathTest, OtherDrivesAndNetworkNamesLeadNowhere)
{
    // Each foreign name must be recognised, and its resolved form can be neither found, made nor
    // opened for writing.
    for (const std::string path : {"D:\\x", "z:", "\\\\server\\share\\x", "//server/share"}) {
        EXPECT_TRUE(vlos::IsForeignDrive(path)) << path;
        const std::string native = vlos::ResolvePath(path);
        struct stat st {};
        EXPECT_NE(stat(native.c_str(), &st), 0) << native;
        EXPECT_NE(mkdir(native.c_str(), 0777), 0) << native;
        EXPECT_EQ(vlos::OpenFile(native, "wb"), nullptr) << native;
    }
    // Drive C, drive-relative, rooted, relative and empty paths are not foreign.
    for (const std::string path : {"C:\\x", "c:x", "\\x", "x", ""}) EXPECT_FALSE(vlos::IsForeignDrive(path)) << path;
}

// The empty path is no name for the current directory: nothing is found,
// made, opened or removed through it.
TEST_F(PathTest, TheEmptyPathLeadsNowhere)
{
    // An empty current directory offers nothing to find, so a stat success could only come from
    // the empty path naming the directory itself.
    ASSERT_EQ(mkdir(tmp.File("Empty").c_str(), 0777), 0);
    ScopedCurrentDirectory here(tmp.File("Empty"));
    const std::string native = vlos::ResolvePath("");
    struct stat st {};
    EXPECT_NE(stat(native.c_str(), &st), 0) << native;
    EXPECT_NE(mkdir(native.c_str(), 0777), 0) << native;
    EXPECT_EQ(vlos::OpenFile(native, "rb"), nullptr) << native;
    EXPECT_NE(rmdir(native.c_str()), 0) << native;
}

TEST(PathConversion, NativePathsBecomeDriveCPaths)
{
    // Drive C stands for the native root. Duplicate slashes collapse, a trailing slash is kept,
    // UTF-8 names become Windows-1252, and relative paths stay relative.
    EXPECT_EQ(vlos::ToEnginePath("/"), "C:\\");
    EXPECT_EQ(vlos::ToEnginePath("/home/a"), "C:\\home\\a");
    EXPECT_EQ(vlos::ToEnginePath("//home//a/"), "C:\\home\\a\\");
    EXPECT_EQ(vlos::ToEnginePath("/x/caf\xC3\xA9"), "C:\\x\\caf\xE9");
    EXPECT_EQ(vlos::ToEnginePath("a/b"), "a\\b");
}

TEST_F(PathTest, InvalidatedListingsSeeNamesCreatedBehindTheirBack)
{
    const std::string wanted = root + "Data\\LATE.txt";
    // The first resolve finds no match, so LATE keeps the spelling given.
    EXPECT_EQ(vlos::ResolvePath(wanted), tmp.Path() + "/Data/LATE.txt");
    tmp.Write("Data/late.txt", "now");
    // The cached Data listing is stale once late.txt exists; invalidating it makes the next
    // resolve read the folder again and find the case-blind match.
    vlos::InvalidatePathCache(tmp.Path() + "/Data");
    EXPECT_EQ(vlos::ResolvePath(wanted), tmp.Path() + "/Data/late.txt");

    // Dropping a folder drops the listings below it too.
    EXPECT_EQ(vlos::ResolvePath(root + "Data\\Sub\\OTHER"), tmp.Path() + "/Data/Sub/OTHER");
    tmp.Write("Data/Sub/other", "");
    // Invalidating the parent folder also drops the cached listing of Data/Sub, as the resolve
    // below shows.
    vlos::InvalidatePathCache(tmp.Path() + "/");
    EXPECT_EQ(vlos::ResolvePath(root + "Data\\Sub\\OTHER"), tmp.Path() + "/Data/Sub/other");
}

TEST(PatternMatch, FollowsTheWildcardRulesOfFileSearches)
{
    struct Case {
        std::string name;
        std::string pattern;
        bool matches;
    };
    // Runs of 100000 stars check that matching copes with very long star runs while ? still stands
    // for exactly one character.
    const std::string stars(100000, '*');
    const Case cases[] = {
        {"file.txt", "*.txt", true},
        {"abc", "a" + stars + "c", true},
        {"abc", stars + "???" + stars, true},
        {"abc", stars + "????" + stars, false},
        {"readme", "readme" + stars + ".*", true},
        {"FILE.TXT", "*.txt", true},
        {"file.txt", "f?le.*", true},
        {"file.txt", "*", true},
        {".", "*", true},
        {"..", "*", true},
        {".", "*.*", true},
        {"readme", "*.*", true},
        {"readme", "readme.*", true},
        {"x.tar.gz", "*.gz", true},
        {"abc", "a*c", true},
        {"abc", "a*b", false},
        {"ab", "a", false},
        {"a", "ab", false},
        {"a.b", "*.c", false},
        {"caf\xC3\xA9.txt", "caf?.txt", true},
        {"caf\xC3\xA9.txt", "caf??.txt", false},
        {"\xC3\xA9", "\xC3\x89", false},
    };
    for (const Case& c : cases) EXPECT_EQ(vlos::MatchPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(CommandLine, SplitsIntoArgumentsWithoutAnyShellMeaning)
{
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    // Runs of spaces and tabs separate arguments. Quotes group text and are removed, even in
    // mid-word. A backslash before a quote stays literal and the quote still closes. An empty pair
    // gives an empty argument, and shell characters are ordinary text.
    const std::vector<Case> cases = {
        {"touch a;touch b", {"touch", "a;touch", "b"}},
        {"prog \"with space\" x", {"prog", "with space", "x"}},
        {"C:\\dir\\p.exe  -a\t-b ", {"C:\\dir\\p.exe", "-a", "-b"}},
        {"p \"C:\\a b\\\" c", {"p", "C:\\a b\\", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"p \"\"", {"p", ""}},
        {"$(rm -rf x) `y` * > out", {"$(rm", "-rf", "x)", "`y`", "*", ">", "out"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(vlos::SplitCommandLine(c.line), c.args) << c.line;
}

TEST_F(PathTest, SearchesListDotEntriesFirstThenNamesWithoutRegardToCase)
{
    std::vector<std::string> names;
    // Dot entries come first, then names sorted without regard to case; AB.txt and ab.txt fold to
    // the same key and appear in this order.
    for (const vlos::OsFindMatch& m : vlos::FindMatches(tmp.Path(), "*")) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "AB.txt", "ab.txt", "caf\xC3\xA9.txt", "Data"}));

    // The upper-case pattern matches the folder case-blindly, and its status marks it as a
    // directory.
    const std::vector<vlos::OsFindMatch> data = vlos::FindMatches(tmp.Path(), "DATA");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(data[0].status.directory);
    EXPECT_TRUE(vlos::FindMatches(tmp.Path() + "/missing", "*").empty());
    // A missing folder or an empty pattern gives no matches rather than an error.
    EXPECT_TRUE(vlos::FindMatches(tmp.Path(), "").empty());
}

TEST_F(PathTest, OpenRefusesWhatIsNoRegularFile)
{
    // A directory is refused for reading, for update and for writing.
    EXPECT_EQ(vlos::OpenFile(tmp.Path() + "/Data", "rb"), nullptr);
    EXPECT_EQ(vlos::OpenFile(tmp.Path() + "/Data", "rb+"), nullptr);
    EXPECT_EQ(vlos::OpenFile(tmp.Path() + "/Data", "wb"), nullptr);
    // A pipe with nobody at the other end must be refused, not waited on.
    const std::string pipe = tmp.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // The pipe has no writer, so the call must return null instead of blocking.
    EXPECT_EQ(vlos::OpenFile(pipe, "rb"), nullptr);
    EXPECT_EQ(vlos::OpenFile(pipe, "wb"), nullptr);
    // Mode r without b is refused as well, even on a regular file.
    EXPECT_EQ(vlos::OpenFile(tmp.File("ab.txt"), "r"), nullptr);
}

TEST_F(PathTest, ReadOnlyComesFromTheModeBitsEvenForRoot)
{
    const std::string file = tmp.File("ab.txt");
    // Only the write bits are cleared; the read-only check must hold even for root, which could
    // otherwise write anyway.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    vlos::OsFileStatus status;
    ASSERT_TRUE(vlos::GetFileStatus(file, &status));
    EXPECT_TRUE(status.readOnly);
    EXPECT_FALSE(status.directory);
    // The size 5 is the length of the content lower.
    EXPECT_EQ(status.size, 5u);
    EXPECT_EQ(vlos::OpenFile(file, "wb"), nullptr);
    EXPECT_EQ(vlos::OpenFile(file, "rb+"), nullptr);
    // Removal is refused while the file is read-only, and the content stays as written.
    EXPECT_FALSE(vlos::RemoveFile(file));
    EXPECT_EQ(tmp.Read("ab.txt"), "lower");

    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(vlos::GetFileStatus(file, &status));
    EXPECT_FALSE(status.readOnly);
    EXPECT_TRUE(vlos::RemoveFile(file));
}

TEST_F(PathTest, LastWriteTimeIsUtcWithMilliseconds)
{
    const std::string file = tmp.File("ab.txt");
    // 2007-03-04 05:06:07.891 UTC
    const struct timespec times[2] = {{1172984767, 891000000}, {1172984767, 891000000}};
    // Access and modification times are both set with nanoseconds; 891000000 ns must come back as
    // 891 ms.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    vlos::OsFileTime t;
    ASSERT_TRUE(vlos::GetOpenableFileTime(file, &t));
    EXPECT_EQ(t.year, 2007u);
    EXPECT_EQ(t.month, 3u);
    EXPECT_EQ(t.day, 4u);
    EXPECT_EQ(t.hour, 5u);
    EXPECT_EQ(t.minute, 6u);
    EXPECT_EQ(t.second, 7u);
    EXPECT_EQ(t.milliseconds, 891u);
    // A directory has no openable file time.
    EXPECT_FALSE(vlos::GetOpenableFileTime(tmp.Path() + "/Data", &t));
}

TEST(DocumentsFolder, ComesFromXdgElseTheHomeFolder)
{
    {
        ScopedEnv docs("XDG_DOCUMENTS_DIR", "/srv/docs/");
        // The trailing slash of the variable is dropped.
        EXPECT_EQ(vlos::GetDocumentsDirectory(), "/srv/docs");
    }
    {
        ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
        ScopedEnv home("HOME", "/home/player");
        // Without the variable, the Documents folder under HOME is used.
        EXPECT_EQ(vlos::GetDocumentsDirectory(), "/home/player/Documents");
    }
    {
        ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
        ScopedEnv home("HOME", nullptr);
        // With neither variable set, the result is empty.
        EXPECT_EQ(vlos::GetDocumentsDirectory(), "");
    }
}

TEST(Drives, TheRootIsAskedAndAMissingFolderIsUnknown)
{
    EXPECT_NE(vlos::GetDriveKind("/"), vlos::OS_DRIVE_UNKNOWN);
    EXPECT_EQ(vlos::GetDriveKind("/no/such/folder"), vlos::OS_DRIVE_UNKNOWN);
    // The label is written only on success, so a missing folder leaves it untouched.
    std::string label = "untouched";
    EXPECT_FALSE(vlos::GetDriveLabel("/no/such/folder", &label));
    EXPECT_EQ(label, "untouched");
    EXPECT_TRUE(vlos::GetDriveLabel("/", &label));
    EXPECT_EQ(label, "Velmora");
}

TEST(Spawn, AMissingProgramDoesNotStart)
{
    // An empty argument list, a missing program or a missing working folder each fail to start; a
    // bare name such as true is found and starts in /.
    EXPECT_FALSE(vlos::SpawnProcess({}, ""));
    EXPECT_FALSE(vlos::SpawnProcess({"/no/such/program"}, ""));
    EXPECT_FALSE(vlos::SpawnProcess({"true"}, "/no/such/folder"));
    EXPECT_TRUE(vlos::SpawnProcess({"true"}, "/"));
}

} // namespace
} // namespace vlxtest
