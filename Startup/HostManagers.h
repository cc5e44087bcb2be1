#pragma once
// The host's composition root: the one place that knows every manager family,
// makes, lists and deletes them in their fixed orders, and answers what the
// core needs of the units, scripting and scene layers.
#include "core/VLHostLayers.h"

namespace vlx {

class HostManagers : public VLHostLayers {
public:
    void CreateManagers() override;
    void ListManagers(std::vector<IVLModule*>* out) override;
    void DeleteManagers() override;

    void SetScriptHook(ScriptHook hook) override;
    void GetScriptCallstack(std::vector<ScriptFrame>* out) override;
    bool ResumeHaltedScript() override;

    int LoadUnits(bool additional, int fileIndex) override;
    int CloseUnitsOfFile(int fileIndex) override;
    int SaveUnits(int fileIndex) override;
    int AfterAdditionalLoad() override;

    int RenderScene() override;
};

} // namespace vlx
