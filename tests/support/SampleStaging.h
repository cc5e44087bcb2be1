// A sample project copied into a test's folder as run-demo.sh stages it: its
// pack built from packed/, every built module and the shaders beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vlxtest {

inline void StageSampleProject(const std::string& folder, const std::string& sample)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(folder);
    fs::copy(fs::path(VELMORA_SOURCE_DIR) / "samples" / sample, root, fs::copy_options::recursive);
    if (fs::exists(root / "packed")) {
        const std::string command = std::string("\"") + VELMORA_BIN_DIR + "/vlpak\" \"" + (root / "paks/sample.vlk").string() +
                                    "\" \"" + (root / "packed").string() + "\" --scramble > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::remove_all(root / "packed");
    }
    fs::create_directories(root / "modules");
    for (const fs::path& modules : {fs::path(VELMORA_BIN_DIR) / "modules", fs::path(VELMORA_BIN_DIR) / "../samplemodules"}) {
        for (const auto& entry : fs::directory_iterator(modules))
            if (entry.path().extension() == ".so") fs::copy_file(entry.path(), root / "modules" / entry.path().filename());
    }
    fs::copy(fs::path(VELMORA_BIN_DIR) / "shaders", root / "shaders", fs::copy_options::recursive);
}

} // namespace vlxtest
