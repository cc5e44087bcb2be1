#pragma once
// The host services the sound module asks the core for, in one test object:
// the log (lines kept), the resource manager (readers chosen by extension,
// every resource produced anew as the sound module's are never cached) and
// the project properties (values a test sets play the loaded project's).
#include <map>
#include <string>
#include <vector>
#include "vlx/IVLLog.h"
#include "vlx/IVLProperties.h"
#include "vlx/IVLResourceManager.h"

namespace soundtest {

class SoundHost : public vlx::IVLLog, public vlx::IVLResourceManager, public vlx::IVLProperties {
public:
    std::vector<std::string> lines;
    std::vector<vlx::IVLResourceReader*> readers;
    std::vector<vlx::VLPropertyDesc> properties;
    std::map<vlx::u64, int> projectValues;

    int QueryInterface(const vlx::u64* id, void** out) override;

    int Write(const char* text, int, int) override;
    int Error(const char* text, int) override { return Write(text, 2, 0); }
    int SetCallback(vlx::VLLogCallback) override { return 0; }

    int GetResource(const std::string& path, vlx::IVLResourceProducer* producer, vlx::IVLResourceNotifier*,
                    vlx::IVLResource** out) override;
    int ReleaseResource(vlx::IVLResource*) override { return 0; }
    int RegisterReader(vlx::IVLResourceReader* reader) override;
    int RegisterPathReader(vlx::IVLPathReader*) override { return 0; }
    vlx::IVLResource* FindResource(const std::string&) override { return nullptr; }
    int UseResource(vlx::IVLResource*) override { return 0; }
    int FreeLeastRecentlyUsed(int) override { return 4; }
    int FreeResourcesOfType(int) override { return 0; }
    int UnloadResourcesOfType(int) override { return 0; }
    int AddUnmanagedResource(vlx::IVLResource*) override { return 0; }
    vlx::IVLResourceReader* FindReader(const std::string& path) override;

    int RegisterProperty(const vlx::VLPropertyDesc* desc) override;
    int GetProperty(const vlx::u64*, vlx::VLPropertyRef*) override { return 1; }
    int ForgetOwner(const vlx::u64*) override { return 1; }
};

} // namespace soundtest
