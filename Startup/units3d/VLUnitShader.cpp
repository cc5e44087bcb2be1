/*
 * Declares class "Shader" under "Unit" and keeps a material record, material_, that rows with no
 * callback write into directly. Colours, culling, the Active bits and the two shader paths go to
 * staging fields whose change callbacks rebuild the matching part of the record. Each shader kind
 * lives in a ShaderSlot holding its path, the loaded device shader and an InfoList of constants;
 * Reload swaps the shader and PublishShaders copies both pointers into the record. Init creates
 * the constant lists and fills the record from the staging defaults, and Close drops the lists
 * before releasing the shaders.
 */
#include "VLUnitShader.h"
#include "core/HostCore.h"
#include "units/InfoList.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLPixelShader.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLVertexShader.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// Null for anything but a Shader unit, so each callback below ignores other units.
VLUnitShader* AsShader(IVLUnknown* target) { return dynamic_cast<VLUnitShader*>(target); }

void ColoursChanged(IVLUnknown* t)
{
    if (VLUnitShader* s = AsShader(t)) s->ApplyColours();
}
void PixelShaderChanged(IVLUnknown* t)
{
    if (VLUnitShader* s = AsShader(t)) s->ReloadPixelShader();
}
void VertexShaderChanged(IVLUnknown* t)
{
    if (VLUnitShader* s = AsShader(t)) s->ReloadVertexShader();
}
void CullingChanged(IVLUnknown* t)
{
    if (VLUnitShader* s = AsShader(t)) s->ApplyCulling();
}
void FlagsChanged(IVLUnknown* t)
{
    if (VLUnitShader* s = AsShader(t)) s->ApplyFlags();
}

// The record field each of the twenty "Active" bits hands on, in bit order.
constexpr u32 kActiveToRecord[20] = {
    VL_MATERIAL_DIFFUSE,        VL_MATERIAL_AMBIENT,        VL_MATERIAL_SPECULAR,       VL_MATERIAL_EMISSIVE,
    VL_MATERIAL_SHININESS,      VL_MATERIAL_COLOUR_WRITE,   VL_MATERIAL_DEPTH_TEST,     VL_MATERIAL_DEPTH_WRITE,
    VL_MATERIAL_FOG,            VL_MATERIAL_ALPHA_TEST,     VL_MATERIAL_ALPHA_REF,      VL_MATERIAL_ALPHA_BLEND,
    VL_MATERIAL_CULL_MODE,      VL_MATERIAL_TRILINEAR,      VL_MATERIAL_PIXEL_SHADER,   VL_MATERIAL_VERTEX_SHADER,
    VL_MATERIAL_SHADER_VARIANT, VL_MATERIAL_ANTIALIAS,      VL_MATERIAL_SHADOW_RECEIVER,
    VL_MATERIAL_RECEIVES_SHADOW_SPOTS,
};

void CopyColour(float* to, u32 argb)
{
    // Copied in r, g, b, a order into the record's four-float colour.
    const VLColor c = ColorFromARGB(argb);
    to[0] = c.r;
    to[1] = c.g;
    to[2] = c.b;
    to[3] = c.a;
}

} // namespace

VLUnitShader::VLUnitShader() = default;

VLUnitShader::~VLUnitShader() = default;

VLUnit* VLUnitShader::Create() { return new VLUnitShader(); }

// Offsets of fields inside material_, measured from the unit, so such rows write the record
// itself.
#define VL_MATERIAL_OFFSET(field) VL_ATTRIBUTE_OFFSET(VLUnitShader, material_.field)

int VLUnitShader::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Shader";
    infos.description = "Shader class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitShader::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    // Returns -1 when "Unit" is missing or registration fails.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    // "ColorEnabled" and "ColorWrite" both write the same colourWrite field; the Active flag row
    // has 20 bits, one per kActiveToRecord entry.
    const VLAttributeRow rows[] = {
        {"Ambient", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitShader, ambient_), 1, &ColoursChanged, kAmbientUid},
        {"Emissive", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitShader, emissive_), 1, &ColoursChanged, kEmissiveUid},
        {"Specular", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitShader, specular_), 1, &ColoursChanged, kSpecularUid},
        {"Shininess", ATTRIBUTE_F32, VL_MATERIAL_OFFSET(shininess), 1, nullptr, kShininessUid},
        {"ColorEnabled", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(colourWrite), 1, nullptr, kColorEnabledUid},
        {"ZBuffer", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(depthTest), 1, nullptr, kZBufferUid},
        {"ZBufferWrite", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(depthWrite), 1, nullptr, kZBufferWriteUid},
        {"Fog", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(fog), 1, nullptr, kFogUid},
        {"AlphaTest", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(alphaTest), 1, nullptr, kAlphaTestUid},
        {"AlphaBlend", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(alphaBlend), 1, nullptr, kAlphaBlendUid},
        {"AlphaRef", ATTRIBUTE_U32, VL_MATERIAL_OFFSET(alphaRef), 1, nullptr, kAlphaRefUid},
        {"BackfaceCulling", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitShader, backfaceCulling_), 1, &CullingChanged,
         kBackfaceCullingUid},
        {"Trilinear", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(trilinear), 1, nullptr, kTrilinearUid},
        {"ColorWrite", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(colourWrite), 1, nullptr, kColorWriteUid},
        {"PixelShader@Velmora pixel shader files|*.vlps", ATTRIBUTE_PATH, VL_ATTRIBUTE_OFFSET(VLUnitShader, pixel_.path), 1,
         &PixelShaderChanged, kPixelShaderUid},
        {"VertexShader@Velmora vertex shader files|*.vlvs", ATTRIBUTE_PATH, VL_ATTRIBUTE_OFFSET(VLUnitShader, vertex_.path),
         1, &VertexShaderChanged, kVertexShaderUid},
        {"Active~Diffuse~Ambient~Emissive~Specular~Shininess~ColorEnabled~ZBuffer~ZBufferWrite~Fog~AlphaTest~AlphaRef~"
         "AlphaBlend~BackfaceCulling~Trilinear~PixelShader~VertexShader~Type~Antialiasing~ShadowReceiver~"
         "ShadowSpotReceiver",
         ATTRIBUTE_FLAGS, VL_ATTRIBUTE_OFFSET(VLUnitShader, activeFlags_), 20, &FlagsChanged, kActiveUid},
        {"Type~Standard~NormalMap", ATTRIBUTE_ENUM, VL_MATERIAL_OFFSET(shaderVariant), 1, nullptr, kTypeUid},
        {"Antialiasing", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(antialias), 1, nullptr, kAntialiasingUid},
        {"ShadowReceiver", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(shadowReceiver), 1, nullptr, kShadowReceiverUid},
        {"ShadowSpotReceiver", ATTRIBUTE_BOOLEAN, VL_MATERIAL_OFFSET(receivesShadowSpots), 1, nullptr,
         kShadowSpotReceiverUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitShader::QueryInterface(const u64* id, void** out)
{
    // Only an open shader answers for IVLUnitShader; otherwise the base unit decides.
    if (*id == IVLUnitShader::IID && !IsClosed()) {
        *out = static_cast<IVLUnitShader*>(this);
        return 0;
    }
    return VLUnit::QueryInterface(id, out);
}

// "Emissive" goes to the record's third colour, which the device lights as
// specular, and "Specular" to the fourth, its emissive colour.
int VLUnitShader::ApplyColours()
{
    CopyColour(material_.ambient, ambient_);
    CopyColour(material_.specular, emissive_);
    CopyColour(material_.emissive, specular_);
    return 0;
}

int VLUnitShader::ApplyCulling()
{
    material_.cullMode = backfaceCulling_ ? 1 : 0;
    return 0;
}

int VLUnitShader::ApplyFlags()
{
    u32 flags = 0;
    // Bit i selects kActiveToRecord[i]; bits 20 to 31 are ignored. E.g. activeFlags_ 0b101 gives
    // VL_MATERIAL_DIFFUSE | VL_MATERIAL_SPECULAR.
    for (int bit = 0; bit < 20; ++bit)
        if (activeFlags_ & (1u << bit)) flags |= kActiveToRecord[bit];
    material_.setFlags = flags;
    return 0;
}

// ---------------------------------------------------------------- shaders

void VLUnitShader::PublishShaders()
{
    // The record mirrors both slots, so a cleared slot publishes null.
    material_.pixelShader = static_cast<IVLPixelShader*>(pixel_.shader);
    material_.vertexShader = static_cast<IVLVertexShader*>(vertex_.shader);
}

void VLUnitShader::ReleaseShader(ShaderSlot& slot)
{
    IVLDeviceShader* shader = slot.shader;
    // The slot and the record drop the pointer before Release, so the record no longer points at
    // the shader when it is released.
    slot.shader = nullptr;
    PublishShaders();
    if (shader) shader->Release();
}

// The constants are made again only for a new path, so that values read
// from a file or set by scripts survive the unit's activation.
void VLUnitShader::RebuildConstants(ShaderSlot& slot)
{
    // Without a constants list, before Init or after Close, nothing happens; with one, it is
    // rebuilt only once per path.
    if (!slot.constants || (slot.constantsBuilt && slot.constantsPath == slot.path)) return;
    slot.constants->Reload(slot.path, false);
    slot.constantsPath = slot.path;
    slot.constantsBuilt = true;
}

int VLUnitShader::Reload(ShaderSlot& slot, bool vertex)
{
    // Order: release the old shader, rebuild constants for the current path, then load; an empty
    // path just leaves the slot empty.
    ReleaseShader(slot);
    RebuildConstants(slot);
    IVLGraphicDevice3D* device = HostQuery<IVLGraphicDevice3D>();
    // Always returns 0, even when nothing could be loaded.
    if (slot.path.empty() || !IsActive() || !device) return 0;
    std::string absolute = slot.path;
    // Without the serialize service the path is used as written.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(GetIndex(), slot.path, &absolute);
    if (vertex) {
        IVLVertexShader* shader = nullptr;
        // The load's return code is not checked; whatever pointer it leaves in shader is stored
        // and published.
        device->LoadVertexShader(&absolute, &shader);
        slot.shader = shader;
    } else {
        IVLPixelShader* shader = nullptr;
        device->LoadPixelShader(&absolute, &shader);
        slot.shader = shader;
    }
    PublishShaders();
    // Constants are pushed only once a shader is loaded.
    if (slot.shader && slot.constants) slot.constants->Apply();
    return 0;
}

int VLUnitShader::ReloadPixelShader() { return Reload(pixel_, false); }

int VLUnitShader::ReloadVertexShader() { return Reload(vertex_, true); }

int VLUnitShader::PrepareArrayAttributes()
{
    // Builds and applies the constants of both slots, whether or not a shader is loaded.
    for (ShaderSlot* slot : {&pixel_, &vertex_}) {
        RebuildConstants(*slot);
        if (slot->constants) slot->constants->Apply();
    }
    return 0;
}

// ---------------------------------------------------------------- life

int VLUnitShader::Init()
{
    const int result = VLUnit::Init();
    // Defaults: white ambient, opaque black emissive and every Active bit set, so all twenty
    // record flags start on.
    ambient_ = 0xFFFFFFFFu;
    activeFlags_ = 0xFFFFFFFFu;
    emissive_ = 0xFF000000u;
    backfaceCulling_ = true;
    for (ShaderSlot* slot : {&pixel_, &vertex_}) {
        // The list gets the address of the slot's shader field, not the shader of the moment; a
        // new list replaces any earlier one on each Init.
        slot->constants = std::make_unique<InfoList>(this, &slot->shader);
        // Cleared so the next Reload or PrepareArrayAttributes builds the constants for the
        // current path.
        slot->constantsBuilt = false;
        slot->constantsPath.clear();
    }
    // Pushes the staging defaults into the record, which only the callbacks would do otherwise.
    ApplyFlags();
    ApplyColours();
    ApplyCulling();
    return result;
}

int VLUnitShader::Close()
{
    for (ShaderSlot* slot : {&pixel_, &vertex_}) {
        // Dropped before the shader is released; from here RebuildConstants returns at once for
        // this slot.
        slot->constants.reset();
        ReleaseShader(*slot);
    }
    return VLUnit::Close();
}

} // namespace vlx
