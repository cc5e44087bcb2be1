#pragma once
// Runs a real core in a fresh folder: the test copies what it needs (modules,
// config.ini, projects) into the folder, then starts the core there. Log lines
// are collected through the log's callback.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TempDir.h"

namespace vlx {
class VLCore;
}

namespace vlxtest {

class CoreFixture : public ::testing::Test {
public:
    static std::vector<std::string> s_lines;

protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the built test modules of a folder (see tests/modules) into <dir>/modules.
    void InstallTestModules(const std::string& folder);
    // Init 0, callback installed, Init 1.
    void StartCore();
    void StopCore();
    bool LogHas(const std::string& line) const;
    // Position of the first line equal to text, -1 when absent.
    int LogIndex(const std::string& line) const;

    TempDir dir_;
    ScopedCurrentDirectory* cwd_ = nullptr;
    vlx::VLCore* core_ = nullptr;
};

} // namespace vlxtest
