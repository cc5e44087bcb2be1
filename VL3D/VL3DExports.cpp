// The module's two exports. Kept apart from the module object so that a
// program linking the module's sources beside another module's gets the
// exports of neither unless it asks for them.
#include "VL3D.h"
#include "VL3DAnimationProducer.h"
#include "VL3DBlendshapeProducer.h"
#include "VL3DFileReaderAnimation.h"
#include "VL3DFileReaderBlendshape.h"
#include "VL3DFileReaderMesh.h"
#include "VL3DInterface.h"
#include "VL3DMeshProducer.h"
#include "VL3DParticleManager.h"
#include "VL3DUnitSorter.h"
#include "VLMeshManipulator.h"
#include "vlx/VLModuleExport.h"

// Makes the module's singletons in their fixed order, each only once.
VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    using namespace vlx;
    if (!info) return nullptr;
    InstallAllocator(info->allocator);
    VL3DInterface* module = VL3DInterface::Instance();
    if (!module) module = new VL3DInterface(info->core, info->allocator);
    else module->SetCore(info->core, info->allocator);
    if (!VL3D::Instance()) new VL3D();
    if (!VLMeshManipulator::Instance()) new VLMeshManipulator();
    if (!VL3DFileReaderMesh::Instance()) new VL3DFileReaderMesh();
    if (!VL3DFileReaderAnimation::Instance()) new VL3DFileReaderAnimation();
    if (!VL3DFileReaderBlendshape::Instance()) new VL3DFileReaderBlendshape();
    if (!VL3DAnimationProducer::Instance()) new VL3DAnimationProducer();
    if (!VL3DMeshProducer::Instance()) new VL3DMeshProducer();
    if (!VL3DBlendshapeProducer::Instance()) new VL3DBlendshapeProducer();
    if (!VL3DUnitSorter::Instance()) new VL3DUnitSorter();
    if (!VL3DParticleManager::Instance()) new VL3DParticleManager();
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    using namespace vlx;
    delete VL3DParticleManager::Instance();
    delete VL3DUnitSorter::Instance();
    delete VL3DBlendshapeProducer::Instance();
    delete VL3DMeshProducer::Instance();
    delete VL3DAnimationProducer::Instance();
    delete VL3DFileReaderBlendshape::Instance();
    delete VL3DFileReaderAnimation::Instance();
    delete VL3DFileReaderMesh::Instance();
    delete VLMeshManipulator::Instance();
    delete VL3D::Instance();
    delete VL3DInterface::Instance();
    return 0;
}
