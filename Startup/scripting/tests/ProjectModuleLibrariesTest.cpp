// Modules loaded with a project leave no script library behind when the
// project is unloaded: a project loaded next would open a library whose
// module object and code are gone.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include "core/VLCore.h"
#include "scripting/VLLua.h"
#include "support/CoreFixture.h"

namespace {

using namespace vlx;

class ProjectModuleLibrariesTest : public vlxtest::CoreFixture {
protected:
    // The libraries of the two modules the script binding holds.
    static std::set<std::string> Libraries()
    {
        std::set<std::string> names;
        for (const auto& entry : VLLua::Instance()->GetLibraries())
            if (entry.name == "Keldrin" || entry.name == "VLPak") names.insert(entry.name);
        return names;
    }
};

TEST_F(ProjectModuleLibrariesTest, TheGameAndPackModulesTakeTheirLibrariesAlong)
{
    namespace fs = std::filesystem;
    InstallTestModules("device"); // the project's stage 3 needs a device
    fs::create_directories(fs::path(dir_.Path()) / "proj");
    for (const char* name : {"Keldrin.so", "VLPak.so"})
        fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules" / name, fs::path(dir_.Path()) / "proj" / name);
    dir_.Write("main.xvlx", "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
                            "<Properties Version=\"65537\" Number=\"1\">\n"
                            "<ProjectModules UID=\"006EBC6FC6BFA170\" Type=\"1\" "
                            "Value=\"proj\\Keldrin.dll;proj\\VLPak.dll\" />\n"
                            "</Properties>\n<Modules Version=\"65536\" NbModules=\"0\" />\n");
    StartCore();
    core_->LoadProject("main.xvlx", 0);
    EXPECT_EQ(Libraries(), (std::set<std::string>{"Keldrin", "VLPak"}));
    core_->Release(2);
    EXPECT_TRUE(Libraries().empty());
}

} // namespace
