/*
 * Registers the "Decal" class under "Unit3D" and implements a unit that builds a four-vertex
 * square in Init, draws it each frame with a material, textures and the unit's world matrix, and
 * picks it by casting a camera ray into the unit's own space. Init creates the TextureSprite and
 * Shader unit references and the square's vertices, and Close releases the editor, textures and
 * references before the base close. A Textures change goes through TexturesChanged to
 * LoadTextures, which rebuilds textures_ from the path list. A TextureSprite change goes through
 * TextureSpriteValue to OnTextureSpriteChanged, which moves the embedder registration from the old
 * sprite to the new one.
 */
#include "VLUnitDecal.h"
#include "VLUnitRefTarget.h"
#include "core/HostCore.h"
#include "editor/VLUnitDecalEditor.h"
#include "scene/VLGraphic.h"
#include "units/VLAttributeRow.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitWatch.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitEmbeddable.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitShader.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// Two triangles that share the 0–2 diagonal, (0,1,2) and (0,2,3), over the four corners that Init
// sets.
const u16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

void TexturesChanged(IVLUnknown* target)
{
    if (VLUnitDecal* decal = dynamic_cast<VLUnitDecal*>(target)) decal->LoadTextures();
}

// value points at the new IVLUnitRef*; a null value reaches the hook as a null reference.
void TextureSpriteValue(IVLUnknown* target, void* value, int mode)
{
    if (VLUnitDecal* decal = dynamic_cast<VLUnitDecal*>(target))
        decal->OnTextureSpriteChanged(value ? *static_cast<IVLUnitRef**>(value) : nullptr, mode);
}

} // namespace

VLUnit* VLUnitDecal::Create() { return new VLUnitDecal(); }

int VLUnitDecal::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Decal";
    infos.description = "Class of simple mesh made of two triangles on the same plane";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitDecal::Create;
    infos.parentIndex = factory->FindClassByName("Unit3D");
    int classIndex = -1;
    // A missing parent class or a failed registration returns -1, and no attributes are
    // registered.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow textures[] = {
        {"Textures@Image files|*.TGA;*.BMP;*.JPG;*.JPEG;*.PNG;*.DDS", ATTRIBUTE_PATHS,
         VL_ATTRIBUTE_OFFSET(VLUnitDecal, texturePaths_), 1, &TexturesChanged, kTexturesUid},
    };
    RegisterAttributeRows(factory, classIndex, textures, 1);
    SAttributeInfos sprite;
    sprite.classIndex = classIndex;
    sprite.type = ATTRIBUTE_UNIT;
    sprite.name = "TextureSprite";
    sprite.offset = VL_ATTRIBUTE_OFFSET(VLUnitDecal, textureSprite_);
    sprite.onChangedValue = &TextureSpriteValue;
    sprite.uid = kTextureSpriteUid;
    sprite.classFilter = "Embeddable";
    factory->RegisterAttribute(&sprite);
    // Neither row has a hook, because Draw reads the colour and the Shader reference afresh each
    // time it runs.
    const VLAttributeRow rows[] = {
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitDecal, colour_), 1, nullptr, kColorUid},
        {"Shader", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitDecal, decalShader_), 1, nullptr, kDecalShaderUid, "Shader"},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitDecal::Init()
{
    // The base is initialised first; its result is returned after the decal's own setup, whether
    // or not that setup succeeded.
    const int result = VLUnitDisplay3D::Init();
    device_ = HostQuery<IVLGraphicDevice3D>();
    // Without a factory both references stay null, so OnTextureSpriteChanged returns at once and
    // the unit has no sprite or shader.
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        textureSprite_ = factory->CreateUnitRef(GetIndex(), &kTextureSpriteUid);
        decalShader_ = factory->CreateUnitRef(GetIndex(), &kDecalShaderUid);
    }
    SetDrawable(true);
    colour_ = 0xFFFFFFFFu;
    // Each row is x, z, u, v; for example, corner 0 sits at (-1, 0, -1) with uv (0, 1), and corner
    // 2 at (1, 0, 1) with uv (1, 0).
    const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        // Each vertex is reset first, so y and the other normal components start at zero and the
        // normal is +Y.
        quad_[i] = VLVertex{};
        quad_[i].x = corners[i][0];
        quad_[i].z = corners[i][1];
        quad_[i].ny = 1;
        quad_[i].u = corners[i][2];
        quad_[i].v = corners[i][3];
    }
    InstallEditor<VLUnitDecalEditor>();
    return result;
}

int VLUnitDecal::Close()
{
    // The editor goes first, then textures and this class's references; the base Close releases
    // Display3D's references last.
    ReplaceEditor(nullptr);
    ReleaseTextures();
    ReleaseRef(&decalShader_);
    ReleaseRef(&textureSprite_);
    return VLUnitDisplay3D::Close();
}

void VLUnitDecal::ReleaseTextures()
{
    std::vector<IVLResourceTexture*> textures;
    // The swap empties textures_ before any Release runs, so textures_ never holds a released
    // pointer; null entries from failed loads are skipped.
    textures.swap(textures_);
    for (IVLResourceTexture* texture : textures)
        if (texture) texture->Release();
}

int VLUnitDecal::LoadTextures()
{
    // The old list is released even when the unit is inactive or a service is missing, so such a
    // unit is left with no textures and a result of 0.
    ReleaseTextures();
    VLGraphic* graphic = VLGraphic::Instance();
    IVLSerialize* serialize = HostQuery<IVLSerialize>();
    if (!IsActive() || !graphic || !serialize) return 0;
    std::vector<std::string> paths;
    serialize->SplitList(texturePaths_, &paths);
    const s32 index = GetIndex();
    const VLUnitWatch watch(this);
    // A nested LoadTextures started during RaiseError increments the counter, so this outer loop
    // sees the mismatch and stops.
    const u32 load = ++textureLoadCount_;
    int result = 0;
    for (const std::string& path : paths) {
        std::string absolute = path;
        // absolute starts as the path itself, so it is what gets loaded unless GetAbsolutePath
        // writes a new one.
        serialize->GetAbsolutePath(index, path, &absolute);
        IVLResourceTexture* texture = nullptr;
        if (graphic->LoadTexture(absolute.c_str(), nullptr, &texture, false) != 0) texture = nullptr;
        // A failed load still takes a slot, so list positions match texture stages: if the third
        // path fails, stage 2 is set to null in Draw.
        textures_.push_back(texture);
        if (!texture) {
            result = 1;
            RaiseError(0);
            // The script may have closed the unit, or loaded another texture list in place of this one.
            if (!watch.IsOpen() || textureLoadCount_ != load) return result;
        }
    }
    return result;
}

int VLUnitDecal::OnTextureSpriteChanged(IVLUnitRef* newReference, int mode)
{
    if (!textureSprite_) return 0;
    // Mode 1 skips leaving the old sprite and mode 2 skips joining the new one; any other mode
    // does both around the retarget.
    if (mode != 1)
        if (IVLUnitEmbeddable* old = EmbeddableOf(textureSprite_)) old->RemoveEmbedder();
    // A null new reference sets the target index to -1.
    textureSprite_->SetTargetIndex(newReference ? newReference->GetTargetIndex() : -1);
    if (mode != 2)
        if (IVLUnitEmbeddable* now = EmbeddableOf(textureSprite_)) now->AddEmbedder();
    return 0;
}

int VLUnitDecal::Draw()
{
    VLGraphic* graphic = VLGraphic::Instance();
    if (!device_ || !graphic) return 0;
    VLMaterial m;
    DefaultMaterial(m);
    // These fixed settings go into m before the Shader unit's material is merged into it.
    m.cullMode = 0;
    m.lighting = 0;
    m.alphaBlend = 1;
    m.alphaTest = 1;
    m.setFlags = 0;
    // The Shader unit's record counts whether or not that unit is active.
    if (VLUnit* shader = TargetOf(decalShader_))
        if (IVLUnitShader* face = QueryInterfaceT<IVLUnitShader>(shader)) MergeMaterial(m, *face->GetMaterial());
    device_->SetRenderStates(&m);

    VLUnit* sprite = TargetOf(textureSprite_);
    // The sprite's texture is used only when its unit is active and has IVLUnitEmbeddable;
    // otherwise the loaded textures are bound.
    IVLUnitEmbeddable* embeddable = sprite && sprite->IsActive() ? QueryInterfaceT<IVLUnitEmbeddable>(sprite) : nullptr;
    if (embeddable) {
        graphic->SetTexture(0, embeddable->GetTexture());
    } else {
        // At most eight stages are bound; with ten paths, stages 0–7 get the first eight and the
        // last two stay loaded but unbound.
        for (std::size_t i = 0; i < textures_.size() && i < std::size_t(kMaxTextureStages); ++i)
            graphic->SetTexture(int(i), textures_[i]);
    }
    graphic->ResetTextures();

    // The colour is written into every vertex on each draw, so a Color change shows on the next
    // frame.
    for (VLVertex& v : quad_) v.colour = colour_;
    VLMatrix4 world;
    GetWorldMatrix(&world);
    device_->SetTransform(VL_TRANSFORM_WORLD, &world.m);
    device_->DrawIndexedUser(kQuadIndices, 6, quad_, 4, sizeof(VLVertex));
    return 0;
}

bool VLUnitDecal::Pick(const int* point, float* distance, IVLUnit* camera)
{
    // Picking needs a camera that has IVLUnitCamera and a place to write the distance.
    IVLUnitCamera* face = QueryInterfaceT<IVLUnitCamera>(camera);
    if (!face || !distance) return false;
    VLSegment ray;
    if (face->ScreenToRay(point, &ray) != 0) return false;
    VLMatrix4 world, inverse;
    GetWorldMatrix(&world);
    // A world matrix that cannot be inverted, such as one with zero scale, makes the decal
    // unpickable.
    if (!InvertMatrix(world, inverse)) return false;
    VLVector3 from, to;
    // Both ray ends go into the unit's local space, where the square spans -1 to 1.
    TransformPoint(inverse, {ray.fromX, ray.fromY, ray.fromZ}, from);
    TransformPoint(inverse, {ray.toX, ray.toY, ray.toZ}, to);
    VLVector3 p;
    if (!IntersectRayPlane(VLPlane{0, 0, 1, 0}, from, VectorSubtract(to, from), p)) return false;
    // Written as inside, so that a point that is no number (a decal moved to NaN) is outside.
    if (!(p.x >= -1 && p.x <= 1 && p.z >= -1 && p.z <= 1)) return false;
    // The hit goes back to world space so the distance is in world units.
    VLVector3 hit;
    TransformPoint(world, p, hit);
    // The distance is measured from the camera unit's position, or from the ray's start when the
    // camera has no IVLUnit3D.
    IVLUnit3D* cameraUnit = QueryInterfaceT<IVLUnit3D>(camera);
    *distance = VectorDistance(hit, cameraUnit ? *cameraUnit->GetPosition() : VLVector3{ray.fromX, ray.fromY, ray.fromZ});
    return true;
}

} // namespace vlx
