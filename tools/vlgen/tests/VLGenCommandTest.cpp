// The vlgen command: an output folder it refuses, and a full disk that leaves
// neither a cut file nor a silent failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The exit status of vlgen run with the arguments after `limits`; its errors in errors.txt.
int Vlgen(const vlxtest::TempDir& dir, const std::string& arguments, const std::string& limits = "")
{
    const std::string command = "cd '" + dir.Path() + "' && " + limits + "'" + VELMORA_BIN_DIR + "/vlgen' " +
                                arguments + " >/dev/null 2>errors.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(VLGenCommandTest, AnEmptyFolderIsRefused)
{
    vlxtest::TempDir dir;
    for (const char* command : {"samples", "corpus"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Vlgen(dir, std::string(command) + " ''"), 2);
        EXPECT_EQ(dir.Read("errors.txt"), "usage: vlgen samples|corpus FOLDER\n");
    }
}

TEST(VLGenCommandTest, AFullDiskIsReportedAndLeavesTheOldFile)
{
    vlxtest::TempDir dir;
    dir.Write("out/cube.vlmesh", "the mesh before");
    ASSERT_EQ(Vlgen(dir, "samples out"), 0);
    const std::uintmax_t size = fs::file_size(dir.File("out/cube.vlmesh"));
    ASSERT_GT(size, 1024u);
    dir.Write("out/cube.vlmesh", "the mesh before");
    // Writes past 512 bytes fail as on a full disk (the signal ignored, so write() reports it).
    EXPECT_EQ(Vlgen(dir, "samples out", "trap '' XFSZ; ulimit -f 1; "), 1);
    EXPECT_EQ(dir.Read("errors.txt").rfind("vlgen: cannot write out/cube.vlmesh whole\n", 0), 0u) << dir.ReadIfAny("errors.txt");
    EXPECT_EQ(dir.Read("out/cube.vlmesh"), "the mesh before");
    EXPECT_FALSE(fs::exists(dir.File("out/cube.vlmesh.part")));
}

} // namespace
