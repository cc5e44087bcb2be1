#pragma once
// The Lua binding: the registry of engine script libraries and the script states.
#include <string>
#include <vector>
#include "vlx/IVLLua.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLLua : public IVLModule, public IVLLua, public Singleton<VLLua> {
public:
    typedef void (*ScriptHook)(const char* text);

    struct LuaLibraryEntry {
        std::string name;
        VLLuaLibrary* library;
    };

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;

    int RegisterLibrary(const char* name, VLLuaLibrary* library) override;
    int UnregisterLibrary(const char* name) override;

    void SetScriptHook(ScriptHook hook) { scriptHook_ = hook; }
    const std::vector<LuaLibraryEntry>& GetLibraries() const { return libraries_; }

private:
    std::vector<LuaLibraryEntry> libraries_;
    ScriptHook scriptHook_ = nullptr;
};

} // namespace vlx
