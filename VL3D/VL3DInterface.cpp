/*
 * Looks up the host services in two Init stages and hands them to the readers and producers.
 * QueryInterface sends the module's public interfaces to the factory and the particle pool.
 * Release drops the per-project decals and particle renderer. The unit sorter follows each stage:
 * it runs last in Init and first in Release.
 */
#include "VL3DInterface.h"
#include "VL3D.h"
#include "VL3DAnimationProducer.h"
#include "VL3DBlendshapeProducer.h"
#include "VL3DFileReaderAnimation.h"
#include "VL3DFileReaderBlendshape.h"
#include "VL3DFileReaderMesh.h"
#include "VL3DMeshProducer.h"
#include "VL3DParticleManager.h"
#include "VL3DUnitSorter.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/VLCPUInfo.h"
#include "vlx/VLOwnership.h"

namespace vlx {

// The readers are reached through the resource manager, never by id; meshes
// answer for themselves.
int VL3DInterface::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    // The factory is asked before the particle pool.
    if (VL3D* factory = VL3D::Instance(); factory && AnswerInterface<IVL3D>(id, out, factory)) return 0;
    if (VL3DParticleManager* particles = VL3DParticleManager::Instance();
        particles && AnswerInterface<IVLParticleManager>(id, out, particles))
        return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3DInterface::Init(int stage)
{
    if (stage == 1) {
        log_ = QueryInterfaceT<IVLLog>(core_);
        resources_ = QueryInterfaceT<IVLResourceManager>(core_);
        graphic_ = QueryInterfaceT<IVLGraphic>(core_);
        VLCPUInfo info{};
        // hasSSE_ keeps its last value when the processor service is missing or fails.
        if (IVLCPU* cpu = QueryInterfaceT<IVLCPU>(core_); cpu && cpu->GetCPUInfo(&info) == 0) hasSSE_ = info.sse;
    }
    if (stage == 2) {
        device3D_ = QueryInterfaceT<IVLGraphicDevice3D>(core_);
        sceneManager_ = QueryInterfaceT<IVLSceneManager>(core_);
        // The renderer from the previous project goes before the readers and producers are bound
        // again.
        if (VL3D::Instance()) VL3D::Instance()->ReleaseParticleRender();
        IVLFile* files = QueryInterfaceT<IVLFile>(core_);
        VL3DFileReaderMesh::Instance()->Register(resources_, files);
        VL3DFileReaderAnimation::Instance()->Register(resources_, files);
        VL3DFileReaderBlendshape::Instance()->Register(resources_, files);
        // Only the mesh producer gets the 3D device.
        VL3DMeshProducer::Instance()->Bind(resources_, log_);
        VL3DMeshProducer::Instance()->SetDevice(device3D_);
        VL3DAnimationProducer::Instance()->Bind(resources_, log_);
        VL3DBlendshapeProducer::Instance()->Bind(resources_, log_);
    }
    if (VL3DUnitSorter* sorter = VL3DUnitSorter::Instance()) sorter->OnInit(stage);
    return 0;
}

int VL3DInterface::Release(int stage)
{
    if (VL3DUnitSorter* sorter = VL3DUnitSorter::Instance()) sorter->OnRelease(stage);
    // In stage 1 only the sorter is reached; decals and the particle renderer are dropped in
    // stages 2 and 3.
    if ((stage == 2 || stage == 3) && VL3D::Instance()) {
        VL3D::Instance()->ReleaseDecals();
        VL3D::Instance()->ReleaseParticleRender();
    }
    return 0;
}

u64 VL3DInterface::GetModuleKey() { return kModuleKey; }

} // namespace vlx
