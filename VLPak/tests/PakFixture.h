#pragma once
// A real core in a fresh project folder with the built VLPak module in its
// modules folder, so that every file request goes through the module loader's
// chain: the pack module in front of the host's disk file system. Packs are
// written with our own pack writer.
//
// The project is the empty one the core falls back to when the main project
// does not open: its folder is the current one, and the core still runs Init 2
// (which mounts paks\*.vlk) and Init 3 (which runs script\startup.lua), with
// no device module needed.
#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include <string>
#include "PakWriter.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "platform/os/OsPath.h"
#include "support/CoreFixture.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLPakFile.h"

namespace vlxtest {

class PakFixture : public CoreFixture {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        CoreFixture::SetUp();
        fs::create_directories(fs::path(dir_.Path()) / "modules");
        fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules/VLPak.so", fs::path(dir_.Path()) / "modules/VLPak.so");
    }

    void WritePack(const std::string& name, const vlxtools::PakWriter& writer) const
    {
        dir_.Write(name, writer.Build());
    }

    // Starts the core once and (re)loads the project, which mounts paks\*.vlk.
    void LoadProject()
    {
        if (!core_) StartCore();
        ASSERT_EQ(core_->LoadProject("no-project.vlx", 0), static_cast<int>(vlx::VL_E_OPENREAD));
        file = vlx::HostQuery<vlx::IVLFile>();
        pak = vlx::HostQuery<vlx::IVLPakFile>();
        ASSERT_NE(file, nullptr);
        ASSERT_NE(pak, nullptr);
    }

    std::string EngineDir() const { return vlos::ToEnginePath(dir_.Path()) + "\\"; }

    // The whole file through the chain, read in pieces of `piece` bytes (0:
    // one read of the size GetSize reports); nothing when it does not open.
    std::optional<std::string> ReadAll(const std::string& path, vlx::u32 piece = 0) const
    {
        vlx::VLFileHandle handle = nullptr;
        if (file->Open(path, vlx::VL_FILE_READ, &handle) != 0 || !handle) return std::nullopt;
        vlx::u32 size = 0;
        file->GetSize(handle, &size);
        std::string data(size, '\0');
        vlx::u32 done = 0;
        while (done < size) {
            vlx::u32 got = 0;
            const vlx::u32 wanted = piece == 0 || size - done < piece ? size - done : piece;
            file->Read(handle, &data[done], wanted, &got);
            if (got == 0) break;
            done += got;
        }
        data.resize(done);
        file->Close(handle);
        return data;
    }

    vlx::IVLFile* file = nullptr;
    vlx::IVLPakFile* pak = nullptr;
};

} // namespace vlxtest
