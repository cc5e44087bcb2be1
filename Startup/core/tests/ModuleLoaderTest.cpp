#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLModules.h"
#include "support/CoreFixture.h"
#include "support/ITestProbe.h"
#include "vlx/IVLFile.h"

using namespace vlx;
using vlxtest::ITestProbe;

namespace {

class ModuleLoaderTest : public vlxtest::CoreFixture {
protected:
    std::vector<std::string> ModuleNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : VLModules::Instance()->GetModules()) names.push_back(entry.fileName);
        return names;
    }
};

TEST_F(ModuleLoaderTest, OrdersModulesInQueriesAndStages)
{
    InstallTestModules("order");
    StartCore();
    const auto names = ModuleNames();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.front(), "Dev.so");
    EXPECT_EQ(names.back(), "Pak.so");
    for (const char* name : {"Dev.so", "Pak.so", "A.so", "B.so", "C.so"})
        EXPECT_TRUE(LogHas(std::string("Load library ") + name)) << name;

    // Every module gets Init(0) before any gets Init(1), highest order first.
    EXPECT_LT(LogIndex("Dev Init 0"), LogIndex("A Init 0"));
    EXPECT_LT(LogIndex("C Init 0"), LogIndex("Pak Init 0"));
    EXPECT_LT(LogIndex("Pak Init 0"), LogIndex("Dev Init 1"));

    // Queries reach the highest order first; QueryInterfaceBelow steps down the chain.
    ITestProbe* top = HostQuery<ITestProbe>();
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->Name(), "Dev");
    ITestProbe* below = top->Below();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(std::string(below->Name()) + ".so", names[1]);
    ITestProbe* pak = below;
    while (pak && std::string(pak->Name()) != "Pak") pak = pak->Below();
    ASSERT_NE(pak, nullptr);
    EXPECT_EQ(pak->Below(), nullptr);

    // Release stages go in reverse module order.
    core_->Release(0);
    EXPECT_LT(LogIndex("Pak Release 0"), LogIndex("Dev Release 0"));

    // Each module, closing, asks the core for the log: no module closed
    // before it may still be asked.
    StopCore();
    for (const char* name : {"Dev", "Pak", "A", "B", "C"}) EXPECT_TRUE(LogHas(std::string(name) + " Closed 0")) << name;
}

TEST_F(ModuleLoaderTest, SecondCopyOfAModuleIdIsClosedAgain)
{
    InstallTestModules("dup");
    StartCore();
    EXPECT_EQ(ModuleNames().size(), 1u);
    EXPECT_TRUE(LogHas("Load library One.so"));
    EXPECT_TRUE(LogHas("Load library Two.so"));
}

// A link to a module in modules/ loads the same library, which hands back the
// module object already in use: that object must stay whole.
TEST_F(ModuleLoaderTest, ALinkToALoadedModuleLeavesTheModuleAlone)
{
    InstallTestModules("project");
    std::filesystem::create_symlink("P1.so", "modules/Link.so");
    StartCore();
    EXPECT_TRUE(LogHas("Load library Link.so"));
    EXPECT_FALSE(LogHas("P1 Closed 0"));
    EXPECT_EQ(ModuleNames().size(), 2u);
    ITestProbe* probe = HostQuery<ITestProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(std::string(probe->Name()) == "P1" || std::string(probe->Name()) == "P2");
    core_->Init(2);
    core_->Init(3);
    EXPECT_TRUE(LogHas("P1 Init 3"));
    StopCore();
    EXPECT_TRUE(LogHas("P1 Closed 0"));
}

TEST_F(ModuleLoaderTest, BadLibrariesAreRefusedAndTheScanGoesOn)
{
    InstallTestModules("bad");
    std::ofstream("modules/NotAModule.so") << "not a library";
    std::filesystem::create_directory("modules/Folder.so");
    testing::internal::CaptureStderr();
    StartCore();
    const std::string err = testing::internal::GetCapturedStderr();
    // Each refused file is logged, and named once on standard error with why.
    struct Refused {
        const char* name;
        const char* why;
    } refused[] = {
        {"NotAModule.so", "file too short"},
        {"Folder.so", "Is a directory"},
        {"NoExport.so", "it exports no DllCreateModule"},
        {"NullObject.so", "its DllCreateModule made no module"},
        {"BadKey.so", "it is not a module of this program"},
    };
    for (const Refused& r : refused) {
        EXPECT_TRUE(LogHas(std::string("Unable to load library ") + r.name)) << r.name;
        const std::string line = "Unable to load library " + dir_.Path() + "/modules/" + r.name + " : ";
        const size_t at = err.find(line);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_NE(err.find(r.why, at), std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
    }
    EXPECT_EQ(err.find("Good.so"), std::string::npos) << err;
    // The module failing Init(1) is closed at once; the next still gets Init(1).
    EXPECT_TRUE(LogHas("FailInit Init 1"));
    EXPECT_TRUE(LogHas("Good Init 1"));
    const auto names = ModuleNames();
    EXPECT_EQ(names, std::vector<std::string>{"Good.so"});
}

TEST_F(ModuleLoaderTest, LoadModuleResultCodes)
{
    InstallTestModules("bad");
    std::ofstream("modules/NotAModule.so") << "not a library";
    StartCore();
    VLModules* modules = VLModules::Instance();
    modules->UnloadAll();
    struct Case {
        const char* file;
        int result;
    } cases[] = {
        {"NotAModule.so", 0xB0000}, {"Missing.so", 0xB0000}, {"NoExport.so", 0xB0001},
        {"NullObject.so", 0xB0002}, {"BadKey.so", 1},         {"Good.so", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modules->LoadModule(std::string("modules\\") + c.file, c.file, false), c.result) << c.file;
    }
    // The module refused by the ownership check is no longer asked while it closes.
    EXPECT_TRUE(LogHas("BadKey Closed 0"));
    EXPECT_FALSE(LogHas("BadKey Asked 0"));
    // A ".dll" name loads the library of the same base name.
    modules->UnloadAll();
    EXPECT_EQ(modules->LoadModule("modules\\Good.dll", "Good.dll", false), 0);
    EXPECT_EQ(ModuleNames().size(), 1u);
    // A null module object is refused; the loaded module still answers.
    EXPECT_EQ(modules->AddModule(nullptr), 3);
    EXPECT_EQ(ModuleNames().size(), 1u);
    ASSERT_NE(HostQuery<ITestProbe>(), nullptr);
    EXPECT_STREQ(HostQuery<ITestProbe>()->Name(), "Good");
}

} // namespace

namespace {

class ProjectModulesTest : public vlxtest::CoreFixture {
protected:
    // Loads a project whose property "ProjectModules" holds the value.
    std::vector<std::string> LoadWith(const std::string& value)
    {
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(dir_.Path()) / "proj");
        for (const char* name : {"P1.so", "P2.so"}) {
            if (!fs::exists(fs::path(dir_.Path()) / "proj" / name))
                fs::copy_file(fs::path(VELMORA_TESTMODULES_DIR) / "project" / name, fs::path(dir_.Path()) / "proj" / name);
        }
        dir_.Write("main.xvlx", "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
                                "<Properties Version=\"65537\" Number=\"1\">\n"
                                "<ProjectModules UID=\"006EBC6FC6BFA170\" Type=\"1\" Value=\"" + value + "\" />\n"
                                "</Properties>\n<Modules Version=\"65536\" NbModules=\"0\" />\n");
        StartCore();
        core_->LoadProject("main.xvlx", 0);
        std::vector<std::string> names;
        for (const auto& entry : VLModules::Instance()->GetModules()) {
            if (entry.fromProject) names.push_back(entry.fileName);
        }
        return names;
    }
};

TEST_F(ProjectModulesTest, SemicolonSeparatedModulesLoadAndLeaveWithTheProject)
{
    EXPECT_EQ(LoadWith("proj\\P1.dll;proj\\P2.dll"), (std::vector<std::string>{"P1.dll", "P2.dll"}));
    EXPECT_TRUE(LogHas("P1 Init 1"));
    EXPECT_TRUE(LogHas("P2 Init 2"));
    core_->Release(2);
    core_->Release(2);
    EXPECT_TRUE(LogHas("P1 Release 3"));
    for (const auto& entry : VLModules::Instance()->GetModules()) EXPECT_FALSE(entry.fromProject);
}

TEST_F(ProjectModulesTest, SingleModuleWithoutSemicolonIsReadToTheLastCharacter)
{
    EXPECT_EQ(LoadWith("proj\\P2.dll"), std::vector<std::string>{"P2.dll"});
}

// A project that names a module modules/ already loaded adds nothing, and the
// loaded module goes on working through the project's stages and unload.
TEST_F(ProjectModulesTest, NamingALoadedModuleAgainLeavesItLoaded)
{
    InstallTestModules("project");
    EXPECT_TRUE(LoadWith("modules\\P1.dll;proj\\P2.dll").empty());
    EXPECT_FALSE(LogHas("P1 Closed 0"));
    EXPECT_EQ(VLModules::Instance()->GetModules().size(), 2u);
    bool keepRunning = false;
    core_->SetActivation(1);
    core_->Update(&keepRunning);
    EXPECT_TRUE(LogHas("P1 Update 0"));
    core_->Release(2);
    core_->Release(2);
    EXPECT_FALSE(LogHas("P1 Closed 0"));
    ASSERT_NE(HostQuery<ITestProbe>(), nullptr);
    EXPECT_NE(std::string(HostQuery<ITestProbe>()->Name()).find('P'), std::string::npos);
    StopCore();
    EXPECT_TRUE(LogHas("P1 Closed 0"));
}

} // namespace
