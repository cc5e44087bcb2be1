#pragma once
// A stand-in core for tests: answers IVLCore itself, then asks the objects it
// was given in order. Installs itself as the host core while it lives.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "vlx/IVLCore.h"

namespace vlxtest {

class FakeCore : public vlx::IVLCore {
public:
    FakeCore();
    ~FakeCore();

    void Add(vlx::IVLUnknown* provider) { providers_.push_back(provider); }
    // The provider answers no more, as a module the loader closed.
    void Remove(vlx::IVLUnknown* provider)
    {
        providers_.erase(std::remove(providers_.begin(), providers_.end(), provider), providers_.end());
    }
    void SetEditorMode(bool on) { editor_ = on; }
    void SetActivation(int a) { activation_ = a; }
    vlx::u32 StartupErrors() const { return startupErrors_; }
    std::vector<int> hostEvents; // NotifyHost events seen
    std::vector<std::pair<std::intptr_t, std::intptr_t>> hostArguments; // and their two arguments

    int QueryInterface(const vlx::u64* id, void** out) override;
    vlx::VLWindowHandle GetWindow() override { return nullptr; }
    vlx::VLWindowHandle GetRenderWindow() override { return nullptr; }
    bool IsActive() override { return activation_ == 1; }
    bool IsStopped() override { return activation_ == 0; }
    bool IsEditorMode() override { return editor_; }
    int SetProjectFlag() override { return 0; }
    bool GetProjectFlag() override { return false; }
    int RequestReload() override { return 0; }
    const std::string& GetProjectFullName() override { return fullName_; }
    const std::string& GetProjectShortName() override { return shortName_; }
    int NotifyHost(int event, std::intptr_t, std::intptr_t) override;
    int GetUserValue() override { return userValue_; }
    int SetUserValue(int value) override
    {
        userValue_ = value;
        return 0;
    }
    bool IsLoading() override { return false; }
    int AddStartupError(vlx::u32 bits) override;
    int QueryInterfaceBelow(const vlx::u64* id, void** out, int maxOrder) override;
    int CallHook(std::intptr_t, std::intptr_t) override { return 0; }

private:
    std::vector<vlx::IVLUnknown*> providers_;
    vlx::IVLCore* previous_ = nullptr;
    bool editor_ = false;
    int activation_ = 0;
    int userValue_ = 0;
    vlx::u32 startupErrors_ = 0;
    std::string fullName_ = "Velmora Project";
    std::string shortName_ = "Project";
};

} // namespace vlxtest
