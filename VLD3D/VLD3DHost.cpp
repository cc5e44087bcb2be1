#include "VLD3DHost.h"
#include <cstring>
#include "platform/os/OsClock.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLResource.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSceneManager.h"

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

// The shaders' eye direction keeps the caller's default camera: the host is not asked for one.
bool VLD3DHost::GetCamera(float*, float*) { return false; }

// Bilinear resampling, standing in for the image utilities' own.
void VLD3DHost::Resample(const void* src, int width, int height, int rowPixels, void* dst, int dstWidth,
                         int dstHeight)
{
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    if (width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    for (int y = 0; y < dstHeight; ++y) {
        float sy = (float(y) + 0.5f) * float(height) / float(dstHeight) - 0.5f;
        if (sy < 0) sy = 0;
        const int y0 = int(sy);
        const int y1 = y0 + 1 < height ? y0 + 1 : y0;
        const float fy = sy - float(y0);
        for (int x = 0; x < dstWidth; ++x) {
            float sx = (float(x) + 0.5f) * float(width) / float(dstWidth) - 0.5f;
            if (sx < 0) sx = 0;
            const int x0 = int(sx);
            const int x1 = x0 + 1 < width ? x0 + 1 : x0;
            const float fx = sx - float(x0);
            for (int c = 0; c < 4; ++c) {
                const float a = in[(std::size_t(y0) * rowPixels + x0) * 4 + c];
                const float b = in[(std::size_t(y0) * rowPixels + x1) * 4 + c];
                const float d = in[(std::size_t(y1) * rowPixels + x0) * 4 + c];
                const float e = in[(std::size_t(y1) * rowPixels + x1) * 4 + c];
                const float top = a + (b - a) * fx;
                const float bottom = d + (e - d) * fx;
                out[(std::size_t(y) * dstWidth + x) * 4 + c] = static_cast<unsigned char>(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
}

bool VLD3DHost::ReadFile(const std::string& path, std::vector<char>* out)
{
    IVLFile* file = QueryInterfaceT<IVLFile>(core_);
    if (!file) return false;
    VLFileHandle handle = nullptr;
    if (file->Open(path, VL_FILE_READ, &handle) != 0 || !handle) return false;
    u32 size = 0;
    bool ok = file->GetSize(handle, &size) == 0;
    if (ok) {
        out->assign(size, 0);
        u32 read = 0;
        ok = size == 0 || (file->Read(handle, out->data(), size, &read) == 0 && read == size);
    }
    file->Close(handle);
    return ok;
}

std::string VLD3DHost::StartDirectory()
{
    IVLFile* file = QueryInterfaceT<IVLFile>(core_);
    std::string folder;
    if (file) file->GetStartDirectory(&folder);
    return folder;
}

void VLD3DHost::Sleep(unsigned milliseconds) { vlos::Sleep(milliseconds); }

} // namespace vlx
