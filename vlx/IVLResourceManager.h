#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLPathReader;
class IVLResource;
class IVLResourceNotifier;
class IVLResourceProducer;
class IVLResourceReader;

// The resource manager: shared, counted resources by path, freed under
// video-memory pressure and reloaded at their next use.
class IVLResourceManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLResourceManager;

    // 0 with *out holding one reference for the caller; 1 when the load failed
    // (*out is then null).
    virtual int GetResource(const std::string& path, IVLResourceProducer* producer, IVLResourceNotifier* notifier,
                            IVLResource** out) = 0;
    // Called by a resource's last Release, before it deletes itself.
    virtual int ReleaseResource(IVLResource* res) = 0;
    virtual int RegisterReader(IVLResourceReader* reader) = 0;
    virtual int RegisterPathReader(IVLPathReader* reader) = 0;
    // Adds no reference and records no use.
    virtual IVLResource* FindResource(const std::string& path) = 0;
    // Records a use now; brings back the data of a freed resource.
    virtual int UseResource(IVLResource* res) = 0;
    // 0 when one resource of the type was freed, 4 when none qualifies.
    virtual int FreeLeastRecentlyUsed(int type) = 0;
    virtual int FreeResourcesOfType(int type) = 0;
    virtual int UnloadResourcesOfType(int type) = 0;
    virtual int AddUnmanagedResource(IVLResource* res) = 0;
    virtual IVLResourceReader* FindReader(const std::string& path) = 0;

protected:
    ~IVLResourceManager() = default;
};

} // namespace vlx
