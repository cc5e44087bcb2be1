/*
 * Runs the fixture's cycle: SetUp empties the shared log lines and moves the current directory
 * into the temporary folder, a test then copies modules in and starts the core, and TearDown stops
 * the core before restoring the directory. Lines reach the static s_lines through a plain-function
 * callback, which is why the list is static and not a member.
 */
#include "CoreFixture.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "vlx/IVLLog.h"

namespace vlxtest {

// Shared by every fixture instance, so SetUp empties it before each test.
std::vector<std::string> CoreFixture::s_lines;

namespace {

// A null text is stored as an empty line, so LogIndex positions still count every write.
void CollectLine(const char* text, int, int) { CoreFixture::s_lines.push_back(text ? text : ""); }

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

} // namespace

void CoreFixture::SetUp()
{
    s_lines.clear();
    cwd_ = new ScopedCurrentDirectory(dir_.Path());
}

void CoreFixture::TearDown()
{
    // The core is stopped while the temporary folder is still the current directory.
    StopCore();
    delete cwd_;
    cwd_ = nullptr;
}

void CoreFixture::InstallTestModules(const std::string& folder)
{
    namespace fs = std::filesystem;
    // The environment variable, when set, overrides the folder fixed at build time.
    const fs::path from = fs::path(EnvOr("VELMORA_TESTMODULES", VELMORA_TESTMODULES_DIR)) / folder;
    const fs::path to = fs::path(dir_.Path()) / "modules";
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) fs::copy_file(entry.path(), to / entry.path().filename());
}

void CoreFixture::StartCore()
{
    core_ = vlx::VLCore::CreateCoreSingleton();
    core_->InitStage0();
    // The callback is set between the two stages, so lines written during stage 1 are collected.
    if (vlx::IVLLog* log = vlx::HostQuery<vlx::IVLLog>()) log->SetCallback(CollectLine);
    core_->InitStage1();
}

void CoreFixture::StopCore()
{
    // A second call, or one without StartCore, returns here because core_ is reset after deletion.
    if (!core_) return;
    core_->Release(3);
    delete core_;
    core_ = nullptr;
}

int CoreFixture::LogIndex(const std::string& line) const
{
    auto it = std::find(s_lines.begin(), s_lines.end(), line);
    return it == s_lines.end() ? -1 : static_cast<int>(it - s_lines.begin());
}

bool CoreFixture::LogHas(const std::string& line) const { return LogIndex(line) >= 0; }

} // namespace vlxtest
