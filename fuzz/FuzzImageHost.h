#pragma once
// The smallest host the image readers need: a core that answers IVLFile with
// a file system in memory, into which each fuzz input is put as one file.
#include <string>
#include "Startup/core/HostCore.h"
#include "Startup/core/tests/MemoryFileSystem.h"
#include "vlx/IVLImageReader.h"

namespace vlxfuzz {

class FuzzImageHost : public vlx::IVLCore {
public:
    // Readers that claim more than this are opened but not read, so that the
    // fuzzer spends its time on parsing rather than on allocating.
    static constexpr vlx::u32 kMaxReadBytes = 1u << 22;

    FuzzImageHost() { vlx::SetHostCore(this); }
    ~FuzzImageHost() { vlx::SetHostCore(nullptr); }

    // Opens the input through the reader, describes it, reads it into a buffer
    // of exactly the announced size and closes it.
    void Run(vlx::IVLImageReader& reader, const uint8_t* data, size_t size)
    {
        files.files[kPath].assign(reinterpret_cast<const char*>(data), size);
        vlx::VLReaderHandle handle = nullptr;
        if (reader.Open(kPath, &handle) != 0) return;
        vlx::VLImageInfo info;
        reader.GetImageInfo(handle, &info);
        if (info.byteSize <= kMaxReadBytes) {
            std::string pixels(info.byteSize, '\0');
            reader.Read(handle, &pixels[0], info.byteSize);
        }
        reader.Close(handle);
    }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLCore>(id, out, this)) return 0;
        return files.QueryInterface(id, out);
    }
    vlx::VLWindowHandle GetWindow() override { return nullptr; }
    vlx::VLWindowHandle GetRenderWindow() override { return nullptr; }
    bool IsActive() override { return false; }
    bool IsStopped() override { return true; }
    bool IsEditorMode() override { return false; }
    int SetProjectFlag() override { return 0; }
    bool GetProjectFlag() override { return false; }
    int RequestReload() override { return 0; }
    const std::string& GetProjectFullName() override { return name_; }
    const std::string& GetProjectShortName() override { return name_; }
    int NotifyHost(int, std::intptr_t, std::intptr_t) override { return 0; }
    int GetUserValue() override { return 0; }
    int SetUserValue(int) override { return 0; }
    bool IsLoading() override { return false; }
    int AddStartupError(vlx::u32) override { return 0; }
    int QueryInterfaceBelow(const vlx::u64* id, void** out, int) override { return QueryInterface(id, out); }
    int CallHook(std::intptr_t, std::intptr_t) override { return 0; }

    vlxtest::MemoryFileSystem files;

private:
    static constexpr const char* kPath = "C:\\fuzz\\input";
    std::string name_;
};

} // namespace vlxfuzz
