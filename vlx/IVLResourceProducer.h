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
    // produce it again in place.
    virtual bool NeedsReload(IVLResource* cached) = 0;
    // On entry *managed is true and *size 0; clearing *managed keeps the
    // resource out of the cache. On a reload *res holds the cached resource
    // and must be loaded in place; a resource that still holds its data keeps
    // it until the new data is whole, and keeps it all when the load fails.
    virtual int Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed,
                        u32* size) = 0;

protected:
    ~IVLResourceProducer() = default;
};

} // namespace vlx
