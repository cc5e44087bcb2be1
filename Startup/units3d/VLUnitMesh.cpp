/*
 * Implements the "Mesh" unit class. DeclareClass registers it under "Display3D" with attribute
 * rows whose change hooks either reload the mesh file, texture list, blendshapes or animations, or
 * push one value to the mesh object. Init sets the defaults and creates the ShadowSpot and
 * TextureSprite references. LoadMesh creates the mesh object through the 3D module and pushes the
 * unit's transform, illumination, textures, frozen state and debug flags into it. mesh_ stays null
 * before that, after a failed load and after Close, and while it is null most hooks do nothing or
 * return 1.
 */
#include "VLUnitMesh.h"
#include "VLUnitMeshScriptMethods.h"
#include "VLUnitRefTarget.h"
#include "VLUnitTexture.h"
#include "core/HostCore.h"
#include "editor/VLEditorContext.h"
#include "editor/VLUnitMeshEditor.h"
#include "scene/VLSceneManager.h"
#include "units/VLAttributeRow.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitWatch.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLDecal.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLMeshAnimationListener.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitEmbeddable.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

VLUnitMesh* AsMesh(IVLUnknown* target) { return dynamic_cast<VLUnitMesh*>(target); }

template <int (VLUnitMesh::*Hook)()>
void Run(IVLUnknown* target)
{
    // One value hook is instantiated per member: the attribute target is cast to a mesh and that
    // member is called, while other targets are ignored.
    if (VLUnitMesh* mesh = AsMesh(target)) (mesh->*Hook)();
}

void TextureSpriteValue(IVLUnknown* target, void* value, int mode)
{
    // value points at the new IVLUnitRef pointer; a null value passes a null reference, which
    // clears the sprite.
    if (VLUnitMesh* mesh = AsMesh(target))
        mesh->OnTextureSpriteChanged(value ? *static_cast<IVLUnitRef**>(value) : nullptr, mode);
}

} // namespace

VLUnit* VLUnitMesh::Create() { return new VLUnitMesh(); }

int VLUnitMesh::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Mesh";
    infos.description = "Mesh class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitMesh::Create;
    infos.parentIndex = factory->FindClassByName("Display3D");
    int classIndex = -1;
    // Returns -1 when "Display3D" is not declared yet or when the registration fails.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    VLAttributeRow rows[] = {
        {"Mesh@Velmora mesh files|*.vlmesh", ATTRIBUTE_PATH, VL_ATTRIBUTE_OFFSET(VLUnitMesh, meshPath_), 1,
         &Run<&VLUnitMesh::LoadMesh>, kMeshUid},
        {"Textures@Image files|*.TGA;*.BMP;*.JPG;*.JPEG;*.PNG;*.DDS", ATTRIBUTE_PATHS,
         VL_ATTRIBUTE_OFFSET(VLUnitMesh, texturesList_), 1, &Run<&VLUnitMesh::LoadTextures>, kTexturesUid},
        {"Blendshapes@Velmora blendshape files|*.vlblend", ATTRIBUTE_PATHS,
         VL_ATTRIBUTE_OFFSET(VLUnitMesh, blendshapesList_), 1, &Run<&VLUnitMesh::LoadBlendshapes>, kBlendshapesUid},
        {"Animations@Velmora animation files|*.vlanim", ATTRIBUTE_PATHS, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animationsList_),
         1, &Run<&VLUnitMesh::LoadAnimations>, kAnimationsUid},
        {"ShadowType~None~Spot~Volumetric~Auto", ATTRIBUTE_ENUM, VL_ATTRIBUTE_OFFSET(VLUnitMesh, shadowType_), 1,
         nullptr, kShadowTypeUid},
        {"ShadowSpot", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitMesh, shadowSpot_), 1, nullptr, kShadowSpotUid,
         "ShadowSpot"},
        {"TransitionDelay", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, transitionDelay_), 1, nullptr,
         kTransitionDelayUid},
        {"AnimationSpeed", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animationSpeed_), 1, nullptr,
         kAnimationSpeedUid},
        {"AutoAnimation", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitMesh, autoAnimation_), 1, nullptr,
         kAutoAnimationUid},
        {"MirrorReflectable", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitMesh, mirrorReflectable_), 1, nullptr,
         kMirrorReflectableUid},
        {"AnimationLoop", ATTRIBUTE_U32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animationLoop_), 1, nullptr,
         kAnimationLoopUid},
        {"AnimatedInvisible", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animatedInvisible_), 1, nullptr,
         kAnimatedInvisibleUid},
        {"Illumination", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, illumination_), 1,
         &Run<&VLUnitMesh::ApplyIllumination>, kIlluminationUid},
        {"Frozen", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitMesh, frozen_), 1, &Run<&VLUnitMesh::ApplyFrozen>,
         kFrozenUid},
        {"AnimatedPosition~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animatedPosition_), 3,
         &Run<&VLUnitMesh::ApplyPosition>, kAnimatedPositionUid},
        {"AnimatedRotation~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animatedRotation_), 3,
         &Run<&VLUnitMesh::ApplyRotation>, kAnimatedRotationUid},
        {"AnimatedScale~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitMesh, animatedScale_), 3,
         &Run<&VLUnitMesh::ApplyScale>, kAnimatedScaleUid},
        {"DebugFlags~ShowNormals~ShowSkeleton~Wireframe~ShowEdges", ATTRIBUTE_FLAGS,
         VL_ATTRIBUTE_OFFSET(VLUnitMesh, debugFlags_), 4, &Run<&VLUnitMesh::ApplyDebugFlags>, kDebugFlagsUid},
        {"BlendshapeNames", ATTRIBUTE_ARRAY_STRING, VL_ATTRIBUTE_OFFSET(VLUnitMesh, blendshapeNames_), 1, nullptr,
         kBlendshapeNamesUid},
    };
    // Activation loads the textures, then the mesh, then what plays on it.
    rows[0].flags[3] = 1;
    rows[2].flags[3] = 3;
    rows[3].flags[3] = 3;
    rows[18].flags[7] = 1;
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);

    // TextureSprite is registered on its own, with the class filter "Embeddable" and a value hook
    // that receives the new reference and a mode rather than a plain change hook.
    SAttributeInfos sprite;
    sprite.classIndex = classIndex;
    sprite.type = ATTRIBUTE_UNIT;
    sprite.name = "TextureSprite";
    sprite.offset = VL_ATTRIBUTE_OFFSET(VLUnitMesh, textureSprite_);
    sprite.onChangedValue = &TextureSpriteValue;
    sprite.uid = kTextureSpriteUid;
    sprite.classFilter = "Embeddable";
    factory->RegisterAttribute(&sprite);

    VLUnitMeshScriptMethods::Register(classIndex);
    return classIndex;
}

int VLUnitMesh::QueryInterface(const u64* id, void** out)
{
    // A closed unit answers neither interface here and falls through to the base. IVLMesh is
    // answered only while a mesh object is loaded, and out then receives the mesh object itself,
    // not this unit.
    if (!IsClosed()) {
        if (*id == IVLUnitMesh::IID) {
            *out = static_cast<IVLUnitMesh*>(this);
            return 0;
        }
        if (*id == IVLMesh::IID && mesh_) {
            *out = mesh_;
            return 0;
        }
    }
    return VLUnitDisplay3D::QueryInterface(id, out);
}

// ---------------------------------------------------------------- life

int VLUnitMesh::Init()
{
    const int result = VLUnitDisplay3D::Init();
    SetDrawable(true);
    SetUpdateEveryFrame();
    mesh_ = nullptr;
    shadowType_ = SHADOW_NONE;
    transitionDelay_ = 0.2f;
    animationSpeed_ = 1.0f;
    autoAnimation_ = true;
    mirrorReflectable_ = false;
    animationLoop_ = 0;
    animatedInvisible_ = false;
    frozen_ = false;
    debugFlags_ = 0;
    illumination_ = 1.0f;
    listener_ = nullptr;
    transformLock_ = false;
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        // Both references exist only when a factory instance exists; the code that uses them
        // checks for null.
        shadowSpot_ = factory->CreateUnitRef(GetIndex(), &kShadowSpotUid);
        textureSprite_ = factory->CreateUnitRef(GetIndex(), &kTextureSpriteUid);
    }
    // The animated transform starts equal to the unit's own transform, and baseTransform_ is built
    // from the same values with the rotation turned into a quaternion.
    animatedPosition_ = position_;
    animatedRotation_ = rotation_;
    animatedScale_ = scale_;
    baseTransform_ = MakeTransform(QuaternionFromEuler(rotation_), position_, scale_);
    previousChannelTransform_ = VLTransform();
    carriedRootMotion_ = VLTransform();
    device_ = HostQuery<IVLGraphicDevice3D>();
    module3D_ = HostQuery<IVL3D>();
    InstallEditor<VLUnitMeshEditor>();
    return result;
}

int VLUnitMesh::Close()
{
    // A caster closed after its update, by a later unit's script, casts no spot this frame.
    if (VLSceneManager* scene = VLSceneManager::Instance()) scene->RemoveFrameMesh(this);
    ReleaseSpotDecals();
    ReleaseTextures();
    ReleaseRef(&textureSprite_);
    ReleaseRef(&shadowSpot_);
    // channels_ is cleared here, as on every path that drops the mesh object or its animations.
    channels_.clear();
    mesh_ = nullptr;
    return VLUnitDisplay3D::Close();
}

int VLUnitMesh::Reset()
{
    const int result = VLUnitDisplay3D::Reset();
    // Rewinds the mesh object's animations and clears the channel and root-motion state kept by
    // the unit.
    if (mesh_) mesh_->ResetAnimations();
    channels_.clear();
    previousChannelTransform_ = VLTransform();
    carriedRootMotion_ = VLTransform();
    return result;
}

int VLUnitMesh::BindExternal()
{
    const int result = VLUnitDisplay3D::BindExternal();
    // Cleared first, so a rebind to an external that lacks the listener interface leaves no old
    // listener behind.
    listener_ = nullptr;
    if (IVLExternal* external = GetExternal()) {
        void* answer = nullptr;
        const u64 id = IVLMeshAnimationListener::IID;
        if (external->QueryInterface(&id, &answer) == 0) listener_ = static_cast<IVLMeshAnimationListener*>(answer);
    }
    return result;
}

int VLUnitMesh::EffectiveShadowType() const
{
    // Only SHADOW_AUTO is resolved. It becomes SHADOW_VOLUMETRIC with stencil shadow capability,
    // otherwise SHADOW_SPOT if the ShadowSpot reference targets a unit, otherwise SHADOW_NONE. For
    // example, AUTO on a device without that capability and with a spot set gives SHADOW_SPOT.
    if (shadowType_ != SHADOW_AUTO) return shadowType_;
    if (device_ && (device_->GetCapabilities() & VL_CAPS_STENCIL_SHADOWS)) return SHADOW_VOLUMETRIC;
    if (shadowSpot_ && shadowSpot_->GetTargetIndex() != -1) return SHADOW_SPOT;
    return SHADOW_NONE;
}

// ---------------------------------------------------------------- loading

std::string VLUnitMesh::AbsolutePath(const std::string& path) const
{
    // Without the serialize service the path is returned as given.
    std::string absolute = path;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>())
        serialize->GetAbsolutePath(const_cast<VLUnitMesh*>(this)->GetIndex(), path, &absolute);
    return absolute;
}

std::vector<std::string> VLUnitMesh::SplitPaths(const std::string& list) const
{
    std::vector<std::string> paths;
    // Without the serialize service the list yields no paths.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->SplitList(list, &paths);
    return paths;
}

int VLUnitMesh::LoadMesh()
{
    // Returns 2 without the 3D module; every other outcome, a failed load included, returns 0.
    if (!module3D_) return 2;
    // The old mesh object is kept alive until the new one stands.
    IVLMesh* oldMesh = mesh_;
    if (oldMesh) oldMesh->AddRef();
    ReleaseObject3D();
    mesh_ = nullptr;
    // Animation infos, speed factors and channels describe the old mesh object and are dropped
    // with it; LoadAnimations fills them again.
    animations_.clear();
    speedFactors_.clear();
    channels_.clear();
    // Only an active unit with a path longer than two characters gets a mesh object; otherwise
    // mesh_ stays null.
    if (IsActive() && meshPath_.size() > 2) {
        // Volumetric shadows are chosen at creation from the effective shadow type at that moment,
        // so a later change of type applies at the next load.
        u32 flags = EffectiveShadowType() == SHADOW_VOLUMETRIC ? u32(VL_MESH_VOLUMETRIC_SHADOW) : 0u;
        if (EditorMode()) flags |= VL_MESH_SOFTWARE_UPDATE_AT_LOAD;
        IVLMesh* mesh = nullptr;
        if (module3D_->CreateMesh(AbsolutePath(meshPath_), &mesh, flags) != 0 || !mesh) {
            // A failed creation raises an error and leaves the unit without a mesh object.
            RaiseError(0);
        } else {
            mesh_ = mesh;
            SetObject3D(mesh, mesh);
            mesh->SetUserValue(static_cast<IVLUnit*>(this));
            // Values that were set while no mesh object existed are pushed into the new one.
            ApplyPosition();
            ApplyRotation();
            ApplyScale();
            ApplyIllumination();
            ApplyTextures();
            ApplyFrozen();
            ApplyDebugFlags();
        }
    }
    if (oldMesh) oldMesh->Release();
    return 0;
}

void VLUnitMesh::ReleaseTextures()
{
    std::vector<IVLResourceTexture*> old;
    // The list is swapped out first, so textures_ is already empty while each texture is released.
    old.swap(textures_);
    for (IVLResourceTexture* texture : old)
        if (texture) texture->Release();
}

int VLUnitMesh::LoadTextures()
{
    ReleaseTextures();
    int result = 0;
    IVLGraphic* graphic = HostQuery<IVLGraphic>();
    if (IsActive()) {
        const VLUnitWatch watch(this);
        // Each load takes a new count. A load started inside RaiseError raises the count, and that
        // makes this load stop.
        const u32 load = ++textureLoadCount_;
        for (const std::string& path : SplitPaths(texturesList_)) {
            IVLResourceTexture* texture = nullptr;
            if (!graphic || LoadUnitTexture(*graphic, GetIndex(), path, &texture) != 0 || !texture) {
                // A failed texture keeps its slot as nullptr so that positions match the list. For
                // example, two paths with the second failing give {texture, nullptr} and a result
                // of 1.
                textures_.push_back(nullptr);
                RaiseError(0);
                // The script may have closed the unit, or loaded another texture list in place of this one.
                if (!watch.IsOpen() || textureLoadCount_ != load) return 1;
                result = 1;
            } else {
                textures_.push_back(texture);
            }
        }
    }
    // Runs for an inactive unit too, whose list is now empty.
    ApplyTextures();
    return result;
}

int VLUnitMesh::ApplyTextures()
{
    // wearsSpriteTexture_ is left untouched when there is no mesh object.
    if (!mesh_) return 0;
    wearsSpriteTexture_ = false;
    const bool spriteSet = textureSprite_ && textureSprite_->GetTargetIndex() != -1;
    // With no unit textures and no sprite, the mesh object loads its own textures. Otherwise its
    // own textures are released and the unit's list is handed over.
    if (textures_.empty() && !spriteSet) {
        mesh_->LoadTextures();
        mesh_->SetTextures(&textures_);
    } else {
        mesh_->ReleaseTextures();
        mesh_->SetTextures(&textures_);
    }
    return 0;
}

int VLUnitMesh::OnTextureSpriteChanged(IVLUnitRef* newReference, int mode)
{
    if (!textureSprite_) return 0;
    // The old target loses this embedder before the index changes and the new target gains it
    // afterwards, so each target's embedder count follows the reference.
    if (mode != 1)
        if (IVLUnitEmbeddable* old = EmbeddableOf(textureSprite_)) old->RemoveEmbedder();
    // A null reference sets the target to -1, which ApplyTextures reads as no sprite.
    textureSprite_->SetTargetIndex(newReference ? newReference->GetTargetIndex() : -1);
    if (mode != 2)
        if (IVLUnitEmbeddable* now = EmbeddableOf(textureSprite_)) now->AddEmbedder();
    return ApplyTextures();
}

int VLUnitMesh::ReplaceTexture(const std::string& name, const std::string& newName)
{
    return mesh_ ? mesh_->ReplaceTexture(name, newName) : 1;
}

int VLUnitMesh::LoadAnimations()
{
    // Without a mesh object nothing is cleared, so the old lists stay as they are.
    if (!mesh_) return 0;
    // Files loaded again are served from the cache, not read again.
    std::vector<IVLResource*> held;
    // Each resource of the current animations gets an extra reference before the removal so that
    // it survives it; those references are released at the end.
    if (IVLResourceManager* resources = HostQuery<IVLResourceManager>()) {
        for (const VLAnimationInfo& info : animations_)
            if (IVLResource* resource = resources->FindResource(info.file)) {
                resource->AddRef();
                held.push_back(resource);
            }
    }
    // Removed from the last index down, so the indices still to be removed stay valid.
    for (int a = mesh_->GetAnimationCount() - 1; a >= 0; --a) mesh_->RemoveAnimation(a);
    speedFactors_.clear();
    animations_.clear();
    channels_.clear();
    if (IsActive() && animationsList_.size() > 2) {
        for (const std::string& path : SplitPaths(animationsList_)) {
            mesh_->AddAnimation(AbsolutePath(path));
            // One factor of 1.0 is added per path, and the resize below trims or pads the list to
            // the count the mesh object reports.
            speedFactors_.push_back(1.0f);
        }
    }
    const int count = mesh_->GetAnimationCount();
    // A negative count gives empty lists. For example, three paths with a reported count of 2
    // leave both animations_ and speedFactors_ with two entries.
    animations_.resize(count > 0 ? std::size_t(count) : 0);
    speedFactors_.resize(animations_.size(), 1.0f);
    for (int a = 0; a < count; ++a) mesh_->GetAnimationInfo(a, &animations_[std::size_t(a)]);
    for (IVLResource* resource : held) resource->Release();
    return 0;
}

int VLUnitMesh::LoadBlendshapes()
{
    if (!mesh_) return 0;
    std::vector<IVLResource*> held;
    if (IVLResourceManager* resources = HostQuery<IVLResourceManager>()) {
        // The count is read again on each pass, and resources are looked up by blendshape name.
        for (int b = 0; b < mesh_->GetBlendshapeCount(); ++b)
            if (IVLResource* resource = resources->FindResource(mesh_->GetBlendshapeName(b))) {
                resource->AddRef();
                held.push_back(resource);
            }
    }
    // Removed in reverse order, as in LoadAnimations.
    for (int b = mesh_->GetBlendshapeCount() - 1; b >= 0; --b) mesh_->RemoveBlendshape(b);
    blendshapeNames_.clear();
    if (IsActive() && blendshapesList_.size() > 2)
        for (const std::string& path : SplitPaths(blendshapesList_)) mesh_->AddBlendshape(AbsolutePath(path));
    // The names are read back from the mesh object, so they match what it holds, whether or not
    // the unit is active.
    mesh_->GetBlendshapeTargetNames(&blendshapeNames_);
    for (IVLResource* resource : held) resource->Release();
    return 0;
}

int VLUnitMesh::ApplyDebugFlags()
{
    if (mesh_) mesh_->SetDebugFlags(debugFlags_);
    return 0;
}

int VLUnitMesh::ApplyIllumination()
{
    if (mesh_) mesh_->SetIllumination(illumination_);
    return 0;
}

int VLUnitMesh::ApplyFrozen()
{
    if (mesh_) mesh_->SetFrozen(frozen_);
    return 0;
}

int VLUnitMesh::SetIllumination(float illumination)
{
    illumination_ = illumination;
    return ApplyIllumination();
}

int VLUnitMesh::SetTransitionDelay(float seconds)
{
    transitionDelay_ = seconds;
    return 0;
}

int VLUnitMesh::SetBlendshapeWeight(const std::string& target, float weight)
{
    // Returns 1 without a mesh object; otherwise the mesh object's result is returned.
    if (!mesh_) return 1;
    VLBlendshapeTargetRef ref;
    mesh_->FindBlendshapeTarget(&ref, target);
    return mesh_->SetBlendshapeWeight(ref, weight);
}

const VLBox* VLUnitMesh::UpdateBounds()
{
    // Without a mesh object the bounds collapse to a zero box at the origin.
    bounds_ = mesh_ ? *mesh_->GetWorldBoundingBox() : VLBox{0, 0, 0, 0, 0, 0};
    return &bounds_;
}

int VLUnitMesh::GetAnimationIndex(const std::string& name)
{
    if (!mesh_) return -1;
    // Linear search by name: the first match wins, and -1 is returned when none matches.
    for (std::size_t a = 0; a < animations_.size(); ++a)
        if (animations_[a].name == name) return int(a);
    return -1;
}

int VLUnitMesh::GetAnimationName(std::string* out, int animation)
{
    out->clear();
    // An out-of-range index or a missing mesh object leaves out empty; the call returns 0 either
    // way.
    if (mesh_ && animation >= 0 && std::size_t(animation) < animations_.size()) *out = animations_[animation].name;
    return 0;
}

int VLUnitMesh::GetAnimationDuration(int animation, float* seconds)
{
    // Returns 1 without a mesh object.
    return mesh_ ? mesh_->GetAnimationDuration(animation, seconds) : 1;
}

// ---------------------------------------------------------------- transform

int VLUnitMesh::ApplyPosition()
{
    const int result = VLUnitDisplay3D::ApplyPosition();
    // The base applies the value first, and the animated transform is updated after it.
    UpdateAnimatedTransform();
    return result;
}

int VLUnitMesh::ApplyRotation()
{
    const int result = VLUnitDisplay3D::ApplyRotation();
    // Same order as ApplyPosition.
    UpdateAnimatedTransform();
    return result;
}

int VLUnitMesh::ApplyScale()
{
    const int result = VLUnitDisplay3D::ApplyScale();
    // Same order as ApplyPosition.
    UpdateAnimatedTransform();
    return result;
}

} // namespace vlx
