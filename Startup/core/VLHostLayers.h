#pragma once
// What the core needs of the host's layers above it (units, scripting, scene,
// gui). The core never includes those folders: the host's composition root
// (Startup/HostManagers.cpp) makes their managers and answers these calls.
#include <string>
#include <utility>
#include <vector>
#include "vlx/IVLModule.h"

namespace vlx {

class VLHostLayers {
public:
    typedef void (*ScriptHook)(const char* text);

    // One Lua frame of the running script calls, innermost first, with the
    // variables the script debugger shows for it (name, value).
    struct ScriptFrame {
        std::string source;
        int line = 0;
        std::vector<std::pair<std::string, std::string>> variables;
    };

    // Every manager singleton, made in its fixed order (those already made stay).
    virtual void CreateManagers() = 0;
    // The made managers in the order the core forwards the stages to them.
    virtual void ListManagers(std::vector<IVLModule*>* out) = 0;
    // Every manager deleted, in its fixed order.
    virtual void DeleteManagers() = 0;

    virtual void SetScriptHook(ScriptHook hook) = 0;
    // The script debugger's frames of the running calls; empty without a
    // debugger or a running call.
    virtual void GetScriptCallstack(std::vector<ScriptFrame>* out) = 0;
    // A script halted in the debugger is let run on; false when none is halted.
    virtual bool ResumeHaltedScript() = 0;

    virtual int LoadUnits(bool additional, int fileIndex) = 0;
    virtual int CloseUnitsOfFile(int fileIndex) = 0;
    virtual int SaveUnits(int fileIndex) = 0;
    // The work after a load of additional files.
    virtual int AfterAdditionalLoad() = 0;

    virtual int RenderScene() = 0;

protected:
    ~VLHostLayers() = default;
};

// The host's one set of layers, defined by its composition root.
VLHostLayers* HostLayers();

} // namespace vlx
