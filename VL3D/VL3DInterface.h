#pragma once
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

namespace vlx {

class IVLGraphic;
class IVLGraphicDevice3D;
class IVLLog;
class IVLResourceManager;
class IVLSceneManager;

// The module object of VL3D: looks up the host services the module works
// with, enters the mesh, animation and blendshape readers with the resource
// manager after each project load, and answers IVL3D with the factory and
// IVLParticleManager with the pool of particles.
class VL3DInterface : public IVLModuleExt, public Singleton<VL3DInterface> {
public:
    static constexpr u64 kModuleId = 0x005B7EF0F246369Cull;

    VL3DInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VL3DInterface() override = default;

    int QueryInterface(const u64* id, void** out) override;
    // 1: log, resource manager, graphic manager and processor features;
    // 2: the 3D device and the scene manager (whose active camera orders
    // blending triangles), the particle renderer of the previous project is
    // dropped, then the readers register. Every stage ends with the unit
    // sorter's. Always 0.
    int Init(int stage) override;
    // The unit sorter's first; 2 and 3 drop the particle renderer. Always 0.
    int Release(int stage) override;
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }
    IVLUnknown* Core() const { return core_; }
    IVLLog* Log() const { return log_; }
    IVLResourceManager* Resources() const { return resources_; }
    IVLGraphic* Graphic() const { return graphic_; }
    IVLGraphicDevice3D* Device3D() const { return device3D_; }
    IVLSceneManager* SceneManager() const { return sceneManager_; }
    bool HasSSE() const { return hasSSE_; }

private:
    IVLUnknown* core_;
    const VLAllocator* allocator_;
    IVLLog* log_ = nullptr;
    IVLResourceManager* resources_ = nullptr;
    IVLGraphic* graphic_ = nullptr;
    IVLGraphicDevice3D* device3D_ = nullptr;
    IVLSceneManager* sceneManager_ = nullptr;
    bool hasSSE_ = false;
};

} // namespace vlx
