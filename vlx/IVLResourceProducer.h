#pragma once
#include <string>
#include "VLTypes.h"

namespace vlx {

class IVLResource;
class IVLResourceReader;

// Builds the object of a resource from its file; asked again for reloads.
class IVLResourceProducer {
public:
    // Asked when the cache already holds the resource: true makes the cache
    // unload it and produce it again in place.
    virtual bool NeedsReload(IVLResource* cached) = 0;
    // On entry *managed is true and *size 0; clearing *managed keeps the
    // resource out of the cache. On a reload *res holds the cached resource
    // and must be loaded in place.
    virtual int Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed,
                        u32* size) = 0;

protected:
    ~IVLResourceProducer() = default;
};

} // namespace vlx
