#pragma once
// The 3D module's objects made in-process, as its exports would make them,
// for tests and benchmarks that link the module's sources and start it in
// their own order. The unit sorter is left out: these programs sort nothing.
#include "VL3D.h"
#include "VL3DAnimationProducer.h"
#include "VL3DBlendshapeProducer.h"
#include "VL3DFileReaderAnimation.h"
#include "VL3DFileReaderBlendshape.h"
#include "VL3DFileReaderMesh.h"
#include "VL3DInterface.h"
#include "VL3DMeshProducer.h"
#include "VL3DParticleManager.h"

namespace vlxtest {

// The module object and its singletons; with particles, the particle manager too.
inline vlx::VL3DInterface* MakeVL3DObjects(vlx::IVLUnknown* core, bool particles = false)
{
    auto* module = new vlx::VL3DInterface(core, nullptr);
    new vlx::VL3D();
    new vlx::VL3DFileReaderMesh();
    new vlx::VL3DFileReaderAnimation();
    new vlx::VL3DFileReaderBlendshape();
    new vlx::VL3DAnimationProducer();
    new vlx::VL3DMeshProducer();
    new vlx::VL3DBlendshapeProducer();
    if (particles) new vlx::VL3DParticleManager();
    return module;
}

// The singletons in the reverse order of their making, then the module;
// whatever the program released comes first.
inline void DeleteVL3DObjects(vlx::VL3DInterface* module)
{
    delete vlx::VL3DParticleManager::Instance();
    delete vlx::VL3DBlendshapeProducer::Instance();
    delete vlx::VL3DMeshProducer::Instance();
    delete vlx::VL3DAnimationProducer::Instance();
    delete vlx::VL3DFileReaderBlendshape::Instance();
    delete vlx::VL3DFileReaderAnimation::Instance();
    delete vlx::VL3DFileReaderMesh::Instance();
    delete vlx::VL3D::Instance();
    delete module;
}

} // namespace vlxtest
