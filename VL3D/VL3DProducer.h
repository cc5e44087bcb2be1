#pragma once
#include <string>
#include <vector>
#include "vlx/IVLResourceProducer.h"

namespace vlx {

class IVLLog;
class IVLResourceManager;
class VL3DResource;

// What the three producers share: reading the file through the module's
// reader and refusing a bad file with its message in the log.
class VL3DProducer : public IVLResourceProducer {
public:
    virtual ~VL3DProducer() = default;

    void Bind(IVLResourceManager* resources, IVLLog* log)
    {
        resources_ = resources;
        log_ = log;
    }
    int Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed,
                u32* size) override;

protected:
    // A new, empty resource of the producer's kind.
    virtual VL3DResource* Make() = 0;
    // Reads the file's bytes into the resource; nullptr or the message.
    virtual const char* Parse(VL3DResource* resource, const std::vector<u8>& file) = 0;

    IVLResourceManager* resources_ = nullptr;
    IVLLog* log_ = nullptr;
};

} // namespace vlx
