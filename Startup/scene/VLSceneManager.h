#pragma once
// The scene manager: collects the visible units into five render lists each
// frame, lets the unit sorters reorder them, draws them camera by camera
// between the custom draw objects, with the shadow, mirror and late passes
// placed in list 2 by markers, and presents once.
#include <vector>
#include "vlx/IVLLinker.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLSceneCollisionManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"
#include "vlx/VLMath.h"
#include "vlx/VLTypes.h"
#include "units/VLUnitWalk.h"

namespace vlx {

class IVLGraphicDevice2D;
class IVLGraphicDevice3D;
class IVLZStencilBuffer;
class VLSceneCamera;
class VLSceneCollisionManager;
class VLSceneMirror;
class VLUnit;

class VLSceneManager : public IVLModule,
                       public IVLSceneManager,
                       public IVLLinker,
                       public VLLuaLibrary,
                       public Singleton<VLSceneManager> {
public:
    VLSceneManager();
    ~VLSceneManager() override;

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;
    int AddLateUnit(IVLUnit* unit);

    // IVLSceneManager
    int PickUnit(const int* point, IVLUnit** out, IVLUnit* camera) override;
    int AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits) override;
    int RemoveCustomDrawObject(IVLCustomDrawObject* object) override;
    int AddUnitSystemizer(IVLUnitSystemizer* sorter) override;
    int RemoveUnitSystemizer(IVLUnitSystemizer* sorter) override;
    int AddUnitToLayer(IVLUnit* unit) override;
    int AddReflectedUnit(IVLUnit* unit) override;
    int AddMirror(IVLUnit* unit) override;
    int AddShadowRenderer(IVLShadowRenderer* renderer) override;
    int AddFrameUnit(u32 value) override;
    IVLUnitCamera* GetActiveCamera() override;
    IVLUnitCamera* GetCurrentCamera() override;
    int Convert3DTo2D(const float* point, int* screen) override;
    int RefreshCameras() override;
    int SetRenderOverride(IVLRenderOverride* renderOverride) override;
    bool HitTestUnit(IVLUnit* unit, const int* point, bool raw, float* distance, IVLUnit* camera) override;
    int SetTransform2D(const VLMatrix4* transform) override;
    int ClearTransform2D() override;
    int TransformPoint2D(int* point) override;
    const u32* GetEditorState() override;
    const VLRect4* GetCurrentViewport() override;

    // VLLuaLibrary ("VLScene")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // IVLLinker: the current camera closed.
    int OnTargetClosed(IVLUnit* unit) override;
    int OnTargetChanged(IVLUnit* unit) override;

    // 1 without a graphic device, else 0.
    int Render();
    void AddCamera(VLSceneCamera* camera);
    void RemoveCamera(VLSceneCamera* camera);
    VLSceneCamera* FindActiveCamera();
    // {x, y, z, radius}
    void AddAutoClipSphere(const float* sphere);
    void AddFrameMesh(IVLUnit* mesh);
    // A mesh that closes leaves the list: it holds no released unit.
    void RemoveFrameMesh(IVLUnit* mesh);
    // The meshes that cast shadow spots this frame, in the order they updated.
    const std::vector<IVLUnit*>& FrameMeshes() const { return frameMeshes_; }
    void SetShadowColour(u32 colour) { shadowColour_ = colour; }
    u32 ShadowColour() const { return shadowColour_; }
    void SetRenderDisabled(bool disabled) { renderDisabled_ = disabled; }
    // Counts the frames' collections: what a layer was given in an earlier one is no longer its.
    u32 CollectionCount() const { return collections_; }

    const std::vector<VLSceneCamera*>& Cameras() const { return cameras_; }
    // The unit indices drawn for the last camera, in drawing order.
    const std::vector<u32>& DrawnUnits() const { return drawn_; }
    const std::vector<u32>* RenderLists() const { return lists_; }

private:
    static constexpr int kNotWalked = -2;
    // A timing of the render pass, read only while the core profiles.
    struct Timing {
        bool started = false;
        double start = 0.0;
    };
    static Timing StartTiming();
    static void EndTiming(const Timing& timing, u32 id);

    void ClearFrameLists();
    void CollectRoot(const VLUnitTable& units, VLUnit* root, bool noCamera);
    // Submits one unit; answers the layer index its children are collected
    // with, or kNotWalked when they are not collected.
    int CollectUnit(VLUnit* unit, int layerIndex, bool noCamera);
    void RenderCamera(VLSceneCamera* camera, bool noCamera, bool* present);
    void DrawListEntry(u32 entry, VLSceneCamera* camera, bool noCamera, s32* sequence);
    void ShadowPass();
    bool MirrorsDrawn() const;
    void ResolveMirrors();
    void MirrorPass();
    void LatePass();
    void DrawEditorHelper(VLSceneCamera* camera);
    void ComputeAutoClip(VLSceneCamera* camera);
    bool IsVisibleToCamera(VLSceneCamera* camera, VLUnit* unit);
    void SetCurrentCamera(VLSceneCamera* camera);
    bool IsFullScreen(const VLRect4* rect) const;
    void LookUpDevices();

    VLSceneCollisionManager* collision_ = nullptr;
    IVLGraphicDevice* device_ = nullptr;
    IVLGraphicDevice2D* device2D_ = nullptr;
    IVLGraphicDevice3D* device3D_ = nullptr;
    std::vector<IVLCustomDrawObject*> before_;
    std::vector<IVLCustomDrawObject*> after_;
    std::vector<VLSceneCamera*> cameras_;
    VLSceneCamera* current_ = nullptr;
    bool editingCameras_ = false;
    std::vector<IVLUnitSystemizer*> sorters_;
    std::vector<u32> lists_[VL_RENDER_LIST_COUNT];
    std::vector<u32> mirrors_;
    std::vector<u32> reflected_;
    // The mirror and reflected units of this frame, looked up once for every camera's pass.
    std::vector<VLSceneMirror*> mirrorUnits_;
    std::vector<VLUnit*> reflectedUnits_;
    std::vector<u32> late_;
    std::vector<IVLShadowRenderer*> shadowRenderers_;
    std::vector<u32> frameUnits_;
    std::vector<VLUnit*> layers_;
    VLUnitWalk<int> collectWalk_;
    std::vector<u32> drawn_;
    std::vector<float> autoClipSpheres_;
    std::vector<IVLUnit*> frameMeshes_;
    u32 collections_ = 0;
    u32 shadowColour_ = 0x80000000u;
    u32 editorColour_ = 0x80FF00FFu;
    u32 editorSelectedColour_ = 0xFFFF0000u;
    IVLRenderOverride* renderOverride_ = nullptr;
    VLMatrix4 transform2D_;
    bool transform2DOn_ = false;
    IVLZStencilBuffer* mirrorZStencil_ = nullptr;
    bool overlaysEnabled_ = true;
    bool rendering_ = false;
    bool cameraMissingReported_ = false;
    bool renderDisabled_ = false;
    VLRect4 viewport_ = {0, 0, 0, 0};
};

} // namespace vlx
