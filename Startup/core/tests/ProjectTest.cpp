/*
 * Runs project loads, saves, reloads and unloads on a real core in a fresh folder that holds the
 * sample project in both its binary (.vlx) and XML (.xvlx) forms. Each test installs the test
 * modules it needs, starts the core, and checks results and stage order through the log lines
 * those modules write. ProjectRunTest adds run-time cases: a reload through Update, unit counts
 * read from the unit factory, and saving modified files without a host.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "support/CoreFixture.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitIterator.h"

using namespace vlx;
namespace fs = std::filesystem;

namespace {

// A real core in a fresh folder holding the sample project, with the stand-in
// device module and one plain module that logs every stage it receives.
class ProjectTest : public vlxtest::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // Both forms are copied so that any test can load either file by its plain name.
        for (const char* name : {"main.vlx", "main.xvlx"})
            fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "samples/project" / name, fs::path(dir_.Path()) / name);
    }
    int Count(const std::string& line) const
    {
        // Counts only exact whole-line matches, so a stage sent twice counts as 2.
        int n = 0;
        for (const auto& l : s_lines) n += l == line;
        return n;
    }
};

TEST_F(ProjectTest, MainLoadRunsTheStageSequenceAndAppliesProperties)
{
    InstallTestModules("device");
    InstallTestModules("dup");
    StartCore();
    // The log is cleared before each load, so after the loop it holds only the second load, the
    // one that follows an earlier main load.
    for (const char* project : {"main.vlx", "main.xvlx"}) {
        s_lines.clear();
        ASSERT_EQ(core_->LoadProject(project, 0), 0) << project;
        EXPECT_FALSE(core_->IsLoading());
        EXPECT_EQ(core_->GetProjectFullName(), "Velmora sample project");
        EXPECT_EQ(core_->GetProjectShortName(), "Sample");
        EXPECT_LT(LogIndex("One Init 2"), LogIndex("One Init 3"));
    }
    // The first main load sends no unload stage; the second one does, before Init(2).
    EXPECT_EQ(Count("One Release 2"), 1);
    EXPECT_LT(LogIndex("One Release 2"), LogIndex("One Init 2"));
}

TEST_F(ProjectTest, MissingMainProjectResetsToAnEmptyProject)
{
    InstallTestModules("device");
    StartCore();
    // The load returns a non-zero code, logs the missing name, sets the project startup error and
    // does not stay in the loading state.
    const int result = core_->LoadProject("missing.vlx", 0);
    EXPECT_EQ(result, 0xC0000);
    EXPECT_TRUE(LogHas("Unable to load missing.vlx"));
    EXPECT_EQ(core_->GetStartupErrors() & VL_STARTUP_PROJECT, VL_STARTUP_PROJECT);
    EXPECT_FALSE(core_->IsLoading());
}

TEST_F(ProjectTest, AFailedMainLoadLeavesTheNextOneFree)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_NE(core_->LoadProject("missing.vlx", 0), 0);
    // The successful main load clears the startup error left by the failed one.
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    EXPECT_EQ(core_->GetStartupErrors(), 0u);
    EXPECT_EQ(core_->GetProjectShortName(), "Sample");
}

TEST_F(ProjectTest, MissingDevicesStopTheLoadBeforeClassesRegister)
{
    InstallTestModules("dup");
    StartCore();
    // Without the device module, the load returns 1 after Init(2) and never reaches Init(3).
    EXPECT_EQ(core_->LoadProject("main.vlx", 0), 1);
    EXPECT_TRUE(LogHas("One Init 2"));
    EXPECT_FALSE(LogHas("One Init 3"));
    EXPECT_FALSE(core_->IsLoading());
}

TEST_F(ProjectTest, AdditionalXmlFileReadsNeitherPropertiesNorModuleList)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    dir_.Write("extra.xvlx", "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
                             "<Properties Version=\"65537\" Number=\"1\">\n"
                             "<ProjectFullname UID=\"0066B9570C13C898\" Type=\"1\" Value=\"Other\" />\n"
                             "</Properties>\n");
    // A second argument of 1 loads the file as an additional file: the full name stays that of the
    // main project, and the file count becomes 2.
    ASSERT_EQ(core_->LoadProject("extra.xvlx", 1), 0);
    EXPECT_EQ(core_->GetProjectFullName(), "Velmora sample project");
    EXPECT_EQ(VLSerialize::Instance()->GetVLXCount(), 2);
}

TEST_F(ProjectTest, SavedProjectReadsBackToTheSameBytes)
{
    InstallTestModules("device");
    StartCore();
    // Each form is checked separately. again is compared with copy, not with main, because the
    // first save changes the module list.
    for (const std::string ext : {"vlx", "xvlx"}) {
        // The first save adds the loaded modules to the list; from then on a
        // load and a save give the same bytes.
        ASSERT_EQ(core_->LoadProject("main." + ext, 0), 0);
        ASSERT_EQ(core_->SaveFile("copy." + ext, 0, 1), 0);
        EXPECT_TRUE(LogHas("Saved copy." + ext));
        ASSERT_EQ(core_->LoadProject("copy." + ext, 0), 0);
        EXPECT_EQ(core_->GetProjectFullName(), "Velmora sample project");
        ASSERT_EQ(core_->SaveFile("again." + ext, 0, 1), 0);
        EXPECT_EQ(dir_.Read("again." + ext), dir_.Read("copy." + ext)) << ext;
    }
}

// A project saved in the other form and read back saves the same bytes: the
// XML texts of the values read back as the binary form holds them.
TEST_F(ProjectTest, EachFormReadsBackWhatTheOtherSaved)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    ASSERT_EQ(core_->SaveFile("binary.vlx", 0, 1), 0);
    ASSERT_EQ(core_->SaveFile("binary.xvlx", 0, 1), 0);
    // The XML file saved from the binary load is read back and saved as binary, then compared with
    // the binary saved directly; the same is then done the other way round.
    ASSERT_EQ(core_->LoadProject("binary.xvlx", 0), 0);
    ASSERT_EQ(core_->SaveFile("again.vlx", 0, 1), 0);
    ASSERT_EQ(core_->LoadProject("binary.vlx", 0), 0);
    ASSERT_EQ(core_->SaveFile("again.xvlx", 0, 1), 0);
    EXPECT_EQ(dir_.Read("again.vlx"), dir_.Read("binary.vlx"));
    EXPECT_EQ(dir_.Read("again.xvlx"), dir_.Read("binary.xvlx"));
}

TEST_F(ProjectTest, FailedSaveKeepsNoLogLineAndReportsTheError)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    // Saving into a folder that does not exist fails, writes no log line and leaves main.vlx at
    // the size of the sample file.
    EXPECT_NE(core_->SaveFile("no-such-folder\\copy.vlx", 0, 1), 0);
    EXPECT_FALSE(LogHas("Saved no-such-folder\\copy.vlx"));
    EXPECT_EQ(dir_.Read("main.vlx").size(), fs::file_size(fs::path(VELMORA_SOURCE_DIR) / "samples/project/main.vlx"));
}

TEST_F(ProjectTest, KeptFilesCloseOnce)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    // The upper-case name finds the kept file; once it is closed, a second close returns 1.
    EXPECT_EQ(core_->CloseKeptFile("MAIN.VLX"), 0);
    EXPECT_EQ(core_->CloseKeptFile("main.vlx"), 1);
}

} // namespace

namespace {

class ProjectRunTest : public ProjectTest {};

TEST_F(ProjectRunTest, ReloadLeavesTheGameStopped)
{
    InstallTestModules("device");
    InstallTestModules("dup");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    core_->SetActivation(1);
    core_->RequestReload();
    bool keep = false;
    // The reload is carried out on the next Update and leaves the game stopped, so a later Update
    // sends no update stage to the modules.
    core_->Update(&keep);
    EXPECT_TRUE(core_->IsStopped());
    s_lines.clear();
    core_->Update(&keep);
    EXPECT_FALSE(LogHas("One Update 0"));
    EXPECT_EQ(core_->GetProjectFullName(), "Velmora sample project");
}

// The units of the running project.
int UnitCount()
{
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    // Returns -1 when no unit factory answers, so a missing factory is not mistaken for zero
    // units; the iterator is released once counting ends.
    if (!factory) return -1;
    IVLUnitIterator* it = factory->CreateUnitIterator();
    int count = 0;
    for (; !it->IsEnd(); it->Next()) ++count;
    it->Release();
    return count;
}

// A reload loads the file the project was read from, whichever its form: the
// units come back and no start-up error is set.
TEST_F(ProjectRunTest, AReloadLoadsTheFileTheProjectWasReadFrom)
{
    InstallTestModules("device");
    StartCore();
    // Each under its own title, so that no file of the other form stands in.
    fs::copy_file(fs::path(dir_.Path()) / "main.vlx", fs::path(dir_.Path()) / "binary.vlx");
    fs::copy_file(fs::path(dir_.Path()) / "main.xvlx", fs::path(dir_.Path()) / "text.xvlx");
    for (const char* project : {"binary.vlx", "text.xvlx"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(core_->LoadProject(project, 0), 0);
        const int units = UnitCount();
        ASSERT_GT(units, 0);
        core_->RequestReload();
        bool keep = false;
        // The reload runs inside Update; afterwards there is no startup error and the unit count
        // matches the count before the reload.
        core_->Update(&keep);
        EXPECT_EQ(core_->GetStartupErrors(), 0u);
        EXPECT_EQ(UnitCount(), units);
    }
}

TEST_F(ProjectRunTest, WithoutAHostModifiedFilesAreNotSavedAndAddedFilesUnload)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    ASSERT_EQ(core_->LoadProject("main.vlx", 1), 0);
    VLSerialize* serialize = VLSerialize::Instance();
    ASSERT_EQ(serialize->GetVLXCount(), 2);
    serialize->GetVLXEntry(0)->modified = true;
    const auto before = fs::last_write_time(fs::path(dir_.Path()) / "main.vlx");
    // With no host, saving at shutdown returns 0 but writes nothing: the file time and the
    // modified flag stay as they were.
    EXPECT_EQ(core_->SaveModifiedFilesAtShutdown(), 0);
    EXPECT_EQ(fs::last_write_time(fs::path(dir_.Path()) / "main.vlx"), before);
    EXPECT_TRUE(serialize->GetVLXEntry(0)->modified);

    // Unloading the additional file leaves only the main file.
    EXPECT_EQ(core_->UnloadFile(1), 0);
    EXPECT_EQ(serialize->GetVLXCount(), 1);
}

TEST_F(ProjectRunTest, SaveModifiedFilesWithoutHostSavesUnderTheGivenName)
{
    InstallTestModules("device");
    StartCore();
    ASSERT_EQ(core_->LoadProject("main.vlx", 0), 0);
    VLSerialize::Instance()->GetVLXEntry(0)->modified = true;
    // Given a name, the modified file is written under that name and its modified flag is cleared.
    EXPECT_EQ(core_->SaveModifiedFiles("renamed.vlx", false), 0);
    EXPECT_TRUE(fs::exists(fs::path(dir_.Path()) / "renamed.vlx"));
    EXPECT_FALSE(VLSerialize::Instance()->GetVLXEntry(0)->modified);
}

} // namespace
