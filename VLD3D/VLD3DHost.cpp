/*
 * Forwards the device's host needs to services looked up on the core at each call: the resource
 * manager for unloading and freeing textures, the graphic manager's texture cache, the scene
 * manager's cameras, the image utilities, file reading and the start folder. Each lookup goes
 * through QueryInterfaceT on core_, and nothing is cached between calls, so a service that appears
 * or disappears later is seen at the next call. A missing service makes the call do nothing or
 * return false or an empty result.
 */
#include "VLD3DHost.h"
#include <cstring>
#include "platform/os/OsClock.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLImageUtils.h"
#include "vlx/IVLResource.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

void VLD3DHost::UnloadTextureResources()
{
    if (IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(core_))
        resources->UnloadResourcesOfType(VL_RESOURCE_VIDEO);
}

void VLD3DHost::FreeTextureResources()
{
    if (IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(core_))
        resources->FreeResourcesOfType(VL_RESOURCE_VIDEO);
}

bool VLD3DHost::FreeLeastRecentlyUsedTexture()
{
    IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(core_);
    // Only a status of 0 from the manager counts as a freed texture, so false covers both a
    // missing manager and a non-zero status.
    return resources && resources->FreeLeastRecentlyUsed(VL_RESOURCE_VIDEO) == 0;
}

void VLD3DHost::ClearTextureCache()
{
    if (IVLGraphic* graphic = QueryInterfaceT<IVLGraphic>(core_)) graphic->ClearTextureCache();
}

void VLD3DHost::RefreshCameras()
{
    if (IVLSceneManager* scene = QueryInterfaceT<IVLSceneManager>(core_)) scene->RefreshCameras();
}

bool VLD3DHost::GetCamera(float position[3], float target[3])
{
    IVLSceneManager* scene = QueryInterfaceT<IVLSceneManager>(core_);
    IVLUnitCamera* camera = scene ? scene->GetCurrentCamera() : nullptr;
    if (!camera) return false;
    const VLVector3* from = camera->GetPosition();
    const VLVector3* to = camera->GetTarget();
    position[0] = from->x;
    position[1] = from->y;
    position[2] = from->z;
    target[0] = to->x;
    target[1] = to->y;
    target[2] = to->z;
    return true;
}

bool VLD3DHost::Resample(const void* src, int width, int height, int rowPixels, void* dst, int dstWidth,
                         int dstHeight)
{
    IVLImageUtils* utils = QueryInterfaceT<IVLImageUtils>(core_);
    if (!utils) return false;
    // The utilities read the source through a writable pointer but never write it.
    const VLImageBuffer source{static_cast<u32*>(const_cast<void*>(src)), width, height, rowPixels};
    // The destination is packed, with a row stride equal to dstWidth, while the source keeps its
    // own rowPixels stride, e.g. a 256-wide image inside 1024-pixel rows.
    VLImageBuffer destination{static_cast<u32*>(dst), dstWidth, dstHeight, dstWidth};
    return utils->Resample(&source, &destination) == 0;
}

bool VLD3DHost::ReadFile(const std::string& path, std::vector<char>* out)
{
    IVLFile* file = QueryInterfaceT<IVLFile>(core_);
    if (!file) return false;
    VLFileHandle handle = nullptr;
    // A non-zero status and a null handle both count as failure, and in both cases there is no
    // handle to close.
    if (file->Open(path, VL_FILE_READ, &handle) != 0 || !handle) return false;
    u32 size = 0;
    bool ok = file->GetSize(handle, &size) == 0;
    if (ok) {
        out->assign(size, 0);
        u32 read = 0;
        // An empty file succeeds without calling Read. A short read fails, e.g. 100 of 120 bytes,
        // and leaves out sized to 120 but only partly filled.
        ok = size == 0 || (file->Read(handle, out->data(), size, &read) == 0 && read == size);
    }
    // Reached on every path after a successful Open, whether the size query or the read failed.
    file->Close(handle);
    return ok;
}

std::string VLD3DHost::StartDirectory()
{
    IVLFile* file = QueryInterfaceT<IVLFile>(core_);
    std::string folder;
    // Without the file service the result is an empty string.
    if (file) file->GetStartDirectory(&folder);
    return folder;
}

void VLD3DHost::Sleep(unsigned milliseconds) { vlos::Sleep(milliseconds); }

} // namespace vlx
