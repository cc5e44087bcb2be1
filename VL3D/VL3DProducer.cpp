#include "VL3DProducer.h"
#include "VL3DFileFormat.h"
#include "VL3DFileReader.h"
#include "VL3DResource.h"
#include "vlx/IVLLog.h"

namespace vlx {

int VL3DProducer::Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed,
                          u32* size)
{
    auto* fileReader = dynamic_cast<VL3DFileReader*>(reader);
    std::vector<u8> file;
    if (!fileReader || !fileReader->ReadWholeFile(path, &file)) return VL_FAILED;

    // A reload reads into a resource of its own: the cached one, which users
    // hold, changes only once the new data is whole and fits them.
    VL3DResource* resource = Make();
    resource->path = path;
    const char* message = Parse(resource, file);
    if (!message && *res) message = static_cast<VL3DResource*>(*res)->Replace(resource);
    if (message) {
        if (log_) log_->Write(FileMessage(message, path).c_str(), VL_LOG_ERROR, 0);
        delete resource;
        return VL_FAILED;
    }
    if (*res) delete resource;
    else *res = resource;
    *managed = true;
    *size = static_cast<u32>(file.size());
    return VL_OK;
}

} // namespace vlx
