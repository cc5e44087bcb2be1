#pragma once
#include <map>
#include <string>
#include <vector>
#include "vlx/IVLModule.h"
#include "vlx/IVLProperties.h"
#include "vlx/Singleton.h"
#include "vlx/VLPropertyDesc.h"
#include "VLPropertyValue.h"

namespace vlx {

class IVLIniFile;
class VLByteReader;
class VLSerialize;

// The project properties: settings owned by managers and modules, filled at
// registration from config.ini or from the project's "Properties" block, and
// written back into that block when the project is saved.
class VLProperties : public IVLModule, public IVLProperties, public Singleton<VLProperties> {
public:
    VLProperties() = default;
    ~VLProperties() override;
    VLProperties(const VLProperties&) = delete;
    VLProperties& operator=(const VLProperties&) = delete;

    int QueryInterface(const u64* id, void** out) override;

    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;

    int RegisterProperty(const VLPropertyDesc* desc) override;
    int GetProperty(const u64* id, VLPropertyRef* out) override;
    int ForgetOwner(const u64* id) override;

    // Every registered property, in the order of their ids.
    std::vector<VLPropertyDesc> GetDescriptors() const;

    // Reads the "Properties" block of the vlx file being read.
    int LoadProperties();
    // Writes the "Properties" block into the vlx file being written.
    int SaveProperties();

private:
    struct Entry {
        VLPropertyDesc desc;
        VLPropertyValue stored; // what the project supplied, empty when nothing
        bool loaded = false;
    };

    typedef std::map<u64, VLPropertyValue> ValueMap;

    int LoadBinary(VLSerialize* file);
    int LoadXml(VLSerialize* file);
    int SaveBinary(VLSerialize* file);
    int SaveXml(VLSerialize* file);
    static int ParseBinaryBlock(VLByteReader* in, u32 version, ValueMap* out, std::string* problem);
    void KeepFirstValues(const ValueMap& values);
    static void LogProblem(const std::string& text);

    const std::string& ConfigPath();
    // The reader of config.ini, opened at the first registration after a
    // project unload and kept until the next one.
    IVLIniFile* Config();
    void ForgetConfig();
    static bool ReadFromConfig(IVLIniFile* ini, const VLPropertyDesc& desc);
    VLPropertyValue ValueToSave(const Entry& entry) const;

    std::map<u64, Entry> descriptors_;
    ValueMap loadedValues_;
    std::string configPath_;
    IVLIniFile* config_ = nullptr;
};

} // namespace vlx
