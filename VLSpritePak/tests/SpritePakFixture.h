#pragma once
// The sprite-pack module made through its exports on a test core: a file
// system in memory that lists its files (the one below the module), the real
// serialiser for the main directory, a recording graphic device, and a block
// decompressor that knows the solid pages our writer makes.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "SprPakWriter.h"
#include "VLSpritePakInterface.h"
#include "files/VLSerialize.h"
#include "support/FakeCore.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingGraphicDevice.h"
#include "vlx/IVLDxtDecompressor.h"
#include "vlx/VLModuleCreateInfo.h"
#include "vlx/VLPackPaths.h"

extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace spritepaktest {

// Lists its files by pattern, one search at a time.
class ListingFileSystem : public vlxtest::MemoryFileSystem {
public:
    vlx::VLSearchHandle FindFirst(const std::string& pattern, vlx::VLFindEntry* out) override
    {
        found_.clear();
        const std::string lower = vlx::NormalisePackPath(pattern, std::string());
        for (const auto& file : files)
            if (vlx::MatchPackPattern(lower, vlx::NormalisePackPath(file.first, std::string())))
                found_.push_back(file.first.substr(file.first.rfind('\\') + 1));
        next_ = 0;
        return FindNext(this, out) == 0 ? this : nullptr;
    }
    int FindNext(vlx::VLSearchHandle, vlx::VLFindEntry* out) override
    {
        if (next_ >= found_.size()) return 1;
        *out = vlx::VLFindEntry();
        out->name = found_[next_++];
        return 0;
    }
    int FindClose(vlx::VLSearchHandle) override { return 0; }

private:
    std::vector<std::string> found_;
    std::size_t next_ = 0;
};

// Expands the solid blocks of SprPakWriter::SolidPage: every pixel takes the
// first block's colour and alpha.
class SolidDecompressor : public vlx::IVLDxtDecompressor {
public:
    int calls = 0;
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLDxtDecompressor>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Decompress(const void* source, vlx::u32* dest, const vlx::s32* size, vlx::s32 format) override
    {
        ++calls;
        const vlx::u8* block = static_cast<const vlx::u8*>(source);
        vlx::u32 alpha = 0xFF;
        if (format == vlx::VL_TEXTURE_DXT5) alpha = block[0];
        if (format == vlx::VL_TEXTURE_DXT3) alpha = (block[0] & 0x0F) * 0x11;
        if (format != vlx::VL_TEXTURE_DXT1) block += 8;
        const vlx::u32 colour565 = block[0] | block[1] << 8;
        const vlx::u32 rgb = ((colour565 >> 11) & 0x1F) << 19 | ((colour565 >> 5) & 0x3F) << 10 | (colour565 & 0x1F) << 3;
        for (vlx::s32 i = 0; i < size[0] * size[1]; ++i) dest[i] = alpha << 24 | rgb;
        return 0;
    }
};

class SpritePakFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.startDirectory = "C:\\Game\\";
        core.Add(&files);
        core.Add(&serialize);
        core.Add(&device);
        serialize.Init(0);
        serialize.ResetFileList();
    }
    void TearDown() override
    {
        if (module) DllCloseModule();
        module = nullptr;
    }

    // A pack in the packs folder.
    void AddPack(const std::string& name, const vlxtools::SprPakWriter& writer)
    {
        files.files["C:\\Game\\SprPaks\\" + name] = writer.BuildString();
    }
    // DllCreateModule, Init 0 to 2 (which lists the packs); masks need the decompressor.
    void Start(bool withDecompressor = true)
    {
        if (withDecompressor) core.Add(&decompressor);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = static_cast<vlx::VLSpritePakInterface*>(DllCreateModule(&info));
        ASSERT_NE(module, nullptr);
        for (int stage = 0; stage <= 2; ++stage) ASSERT_EQ(module->Init(stage), 0);
        face = vlx::QueryInterfaceT<vlx::IVLFile>(module);
        pak = vlx::QueryInterfaceT<vlx::IVLSpritePak>(module);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(pak, nullptr);
    }
    // Every entry of a listing: name and attributes.
    std::vector<std::pair<std::string, vlx::u32>> List(const std::string& pattern)
    {
        std::vector<std::pair<std::string, vlx::u32>> out;
        vlx::VLFindEntry entry;
        vlx::VLSearchHandle search = face->FindFirst(pattern, &entry);
        if (!search) return out;
        do
            out.emplace_back(entry.name, entry.attributes);
        while (face->FindNext(search, &entry) == 0);
        face->FindClose(search);
        return out;
    }
    int OpensOf(const std::string& path) const
    {
        int count = 0;
        for (const auto& open : files.opens) count += open.first == path;
        return count;
    }

    vlxtest::FakeCore core;
    ListingFileSystem files;
    vlx::VLSerialize serialize;
    vlxtest::RecordingGraphicDevice device;
    SolidDecompressor decompressor;
    vlx::VLSpritePakInterface* module = nullptr;
    vlx::IVLFile* face = nullptr;
    vlx::IVLSpritePak* pak = nullptr;
};

} // namespace spritepaktest
