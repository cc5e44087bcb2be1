/*
 * Exposes the module to the host: the exports create and delete one shared module object, which
 * hands out its IVLTriangulation face and forwards outlines to its triangulator.
 */
#include "VLTriangulationInterface.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

int VLTriangulationInterface::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    if (AnswerInterface<IVLTriangulation>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

u64 VLTriangulationInterface::GetModuleKey() { return kModuleKey; }

int VLTriangulationInterface::Triangulate(const std::vector<VLPos2D>* points, std::vector<VLPos2D>* triangles)
{
    return triangulator_.Triangulate(points, triangles);
}

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (info) vlx::InstallAllocator(info->allocator);
    vlx::VLTriangulationInterface* module = vlx::VLTriangulationInterface::Instance();
    // A second create hands back the existing object rather than making another.
    if (!module) module = new vlx::VLTriangulationInterface();
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // Deleting a null pointer does nothing, so closing twice is harmless.
    delete vlx::VLTriangulationInterface::Instance();
    return 0;
}
