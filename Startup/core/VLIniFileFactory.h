#pragma once
// Hands out ini readers; the project properties read config.ini through it.
#include "vlx/IVLIniFileFactory.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLIniFileFactory : public IVLModule, public IVLIniFileFactory, public Singleton<VLIniFileFactory> {
public:
    VLIniFileFactory() = default;
    ~VLIniFileFactory() override = default;

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override { return 0; }
    int Release(int stage) override { return 0; }
    int Update(float dt) override { return 0; }

    // IVLIniFileFactory
    IVLIniFile* OpenIniFile(const std::string& path) override;
};

} // namespace vlx
