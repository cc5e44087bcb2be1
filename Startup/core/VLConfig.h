#pragma once
// The core's own integer settings from config.ini, read once at start-up.
#include <string>
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLIniFile;

class VLConfig : public IVLModule, public Singleton<VLConfig> {
public:
    VLConfig() = default;
    ~VLConfig() override;

    // IVLUnknown: the configuration answers no interface.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override { return 0; }

    // An empty section means "General". 0 when config.ini is not open.
    int GetInt(const std::string& section, const std::string& key);

private:
    void CloseFile();

    VLIniFile* file_ = nullptr;
    std::string sectionName_;
};

} // namespace vlx
