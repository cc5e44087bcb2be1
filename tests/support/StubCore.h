#pragma once
// The least core, for benchmarks and fuzz targets that must not pull in the
// test library: it answers IVLCore itself and hands every other question to
// one object (the disk, a file system in memory). Header-only for that reason.
// It does not install itself; callers choose when it becomes the host core.
#include <string>
#include "vlx/IVLCore.h"

namespace vlxtest {

class StubCore : public vlx::IVLCore {
public:
    explicit StubCore(vlx::IVLUnknown* provider) : provider_(provider) {}

    // What IsActive and IsLoading answer; IsStopped answers the opposite of active.
    bool active = false;
    bool loading = false;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLCore>(id, out, this)) return 0;
        return QueryInterfaceBelow(id, out, 0);
    }
    int QueryInterfaceBelow(const vlx::u64* id, void** out, int) override
    {
        *out = nullptr;
        return provider_->QueryInterface(id, out);
    }
    vlx::VLWindowHandle GetWindow() override { return nullptr; }
    vlx::VLWindowHandle GetRenderWindow() override { return nullptr; }
    bool IsActive() override { return active; }
    bool IsStopped() override { return !active; }
    bool IsEditorMode() override { return false; }
    int SetProjectFlag() override { return 0; }
    bool GetProjectFlag() override { return false; }
    int RequestReload() override { return 0; }
    const std::string& GetProjectFullName() override { return name_; }
    const std::string& GetProjectShortName() override { return name_; }
    int NotifyHost(int, std::intptr_t, std::intptr_t) override { return 0; }
    int GetUserValue() override { return 0; }
    int SetUserValue(int) override { return 0; }
    bool IsLoading() override { return loading; }
    int AddStartupError(vlx::u32) override { return 0; }
    int CallHook(std::intptr_t, std::intptr_t) override { return 0; }

private:
    vlx::IVLUnknown* provider_;
    std::string name_;
};

} // namespace vlxtest
