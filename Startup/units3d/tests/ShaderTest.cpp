// The Shader unit: the record its attributes build, the fields its "Active"
// flags hand on, and the shaders with their ".info" constants, loaded while
// the unit is active.
#include <cstring>
#include "Units3DFixture.h"
#include "tests/support/ArrayAttributeFloats.h"
#include "units/DynamicArrayTable.h"
#include "units3d/VLUnitShader.h"

namespace {

using namespace vlxtest;
using vlx::VLUnitShader;

const char* const kPixelPath = "PixelShader@Velmora pixel shader files|*.vlps";
const char* const kVertexPath = "VertexShader@Velmora vertex shader files|*.vlvs";

class ShaderTest : public Units3DFixture {
protected:
    void SetUp() override
    {
        Units3DFixture::SetUp();
        dir.Write("lit.vlps", "shader");
        dir.Write("lit.vlps.info", "Tint, 4, 1, 0.5, 0.5, 1 ; the tint\nGlow,6,2\n");
        dir.Write("lit.vlvs", "shader");
        dir.Write("lit.vlvs.info", "Wave, 10, 0.25\n");
        dir.Write("other.vlps", "shader");
        dir.Write("other.vlps.info", "Fade, 1, 0.5\n");
    }
    VLUnitShader* MakeShader(const std::string& name = "S") { return Make3D<VLUnitShader>("Shader", name); }
    void SetActiveWord(VLUnitShader* unit, vlx::u32 word)
    {
        const int attribute = factory->FindAttributeByUid(unit->GetClassIndex(), VLUnitShader::kActiveUid);
        factory->SetAttributeElement(unit->GetIndex(), attribute, 0, &word);
    }
    static std::vector<float> Floats(vlx::VLUnit* unit, const std::string& name)
    {
        return ArrayAttributeFloats::Read(unit, name);
    }
    static void SetFloats(vlx::VLUnit* unit, const std::string& name, std::initializer_list<float> values)
    {
        vlx::DynamicArrayTable* table = unit->ArrayAttributes();
        vlx::DynamicArrayAttribute* entry = table->At(table->Find(name));
        ASSERT_NE(entry, nullptr);
        std::memcpy(entry->elements.data(), values.begin(), values.size() * sizeof(float));
    }
    using Constant = RecordingPS::Constant;
};

TEST_F(ShaderTest, ActiveBitsChooseTheFieldsHandedOn)
{
    VLUnitShader* unit = MakeShader();
    vlx::VLRenderStates* record = unit->GetMaterial();
    EXPECT_EQ(record->setFlags, 0x1C58CFFFu);
    const vlx::u32 expected[20] = {0x1,    0x2,    0x4,     0x8,      0x10,     0x20,     0x40,
                                   0x80,   0x100,  0x200,   0x400,    0x800,    0x4000,   0x8000,
                                   0x80000, 0x100000, 0x400000, 0x4000000, 0x8000000, 0x10000000};
    for (int bit = 0; bit < 20; ++bit) {
        SetActiveWord(unit, 1u << bit);
        EXPECT_EQ(record->setFlags, expected[bit]) << "bit " << bit;
    }
    SetActiveWord(unit, 0xFFF00000u);
    EXPECT_EQ(record->setFlags, 0u);

    // With no field handed on, a material merged with it stays as it was.
    SetActiveWord(unit, 0);
    vlx::VLRenderStates own;
    own.setFlags = 0;
    own.shininess = 7;
    own.cullMode = 2;
    const vlx::VLRenderStates before = own;
    vlx::MergeMaterial(own, *record);
    EXPECT_EQ(std::memcmp(&own, &before, sizeof own), 0);
}

TEST_F(ShaderTest, AttributesWriteTheRecord)
{
    VLUnitShader* unit = MakeShader();
    vlx::VLRenderStates* r = unit->GetMaterial();
    // Defaults: ambient white, "Emissive" opaque black in the specular place, culling on.
    EXPECT_EQ(std::vector<float>(r->ambient, r->ambient + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(r->specular, r->specular + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(r->emissive, r->emissive + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(r->diffuse, r->diffuse + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(r->cullMode, 1);

    // "Emissive" drives the device's specular colour, "Specular" its emissive colour.
    Set(unit, "Emissive", "ffffffff");
    EXPECT_EQ(std::vector<float>(r->specular, r->specular + 4), (std::vector<float>{1, 1, 1, 1}));
    Set(unit, "Specular", "ff0000ff");
    EXPECT_NEAR(r->emissive[2], 1.0f, 1e-6f);
    EXPECT_NEAR(r->emissive[0], 0.0f, 1e-6f);
    Set(unit, "BackfaceCulling", "false");
    EXPECT_EQ(r->cullMode, 0);

    // "ColorWrite" and "ColorEnabled" are one stored byte.
    Set(unit, "ColorWrite", "false");
    EXPECT_EQ(r->colourWrite, 0);
    EXPECT_EQ(Text(unit, "ColorEnabled"), Text(unit, "ColorWrite"));
    const struct {
        const char* attribute;
        const char* value;
        bool (*check)(const vlx::VLRenderStates&);
    } table[] = {
        {"Shininess", "8", [](const vlx::VLRenderStates& s) { return s.shininess == 8.0f; }},
        {"ZBuffer", "false", [](const vlx::VLRenderStates& s) { return s.depthTest == 0; }},
        {"ZBufferWrite", "false", [](const vlx::VLRenderStates& s) { return s.depthWrite == 0; }},
        {"Fog", "false", [](const vlx::VLRenderStates& s) { return s.fog == 0; }},
        {"AlphaTest", "true", [](const vlx::VLRenderStates& s) { return s.alphaTest == 1; }},
        {"AlphaBlend", "true", [](const vlx::VLRenderStates& s) { return s.alphaBlend == 1; }},
        {"AlphaRef", "128", [](const vlx::VLRenderStates& s) { return s.alphaRef == 128; }},
        {"Trilinear", "true", [](const vlx::VLRenderStates& s) { return s.trilinear == 1; }},
        {"Type~Standard~NormalMap", "1", [](const vlx::VLRenderStates& s) { return s.shaderVariant == 1; }},
        {"Antialiasing", "false", [](const vlx::VLRenderStates& s) { return s.antialias == 0; }},
        {"ShadowReceiver", "true", [](const vlx::VLRenderStates& s) { return s.shadowReceiver == 1; }},
        {"ShadowSpotReceiver", "true", [](const vlx::VLRenderStates& s) { return s.receivesShadowSpots == 1; }},
    };
    for (const auto& row : table) {
        Set(unit, row.attribute, row.value);
        EXPECT_TRUE(row.check(*r)) << row.attribute;
    }
}

TEST_F(ShaderTest, ConstantsBecomeAttributesAndReachTheShaders)
{
    VLUnitShader* unit = MakeShader();
    Set(unit, kPixelPath, Engine("lit.vlps"));
    Set(unit, kVertexPath, Engine("lit.vlvs"));
    ASSERT_NE(device3D.lastPixelShader, nullptr);
    ASSERT_NE(device3D.lastVertexShader, nullptr);
    EXPECT_EQ(device3D.lastPixelShader->path, Engine("lit.vlps"));
    EXPECT_EQ(unit->GetMaterial()->pixelShader, device3D.lastPixelShader);
    EXPECT_EQ(unit->GetMaterial()->vertexShader, device3D.lastVertexShader);
    EXPECT_EQ(Floats(unit, "Tint"), (std::vector<float>{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(Floats(unit, "Glow"), (std::vector<float>{2, 0, 0, 0}));
    EXPECT_EQ(Floats(unit, "Wave"), (std::vector<float>{0.25f, 0, 0, 0}));
    EXPECT_EQ(device3D.lastPixelShader->constants,
              (std::vector<Constant>{{4, 2, {1, 0.5f, 0.5f, 1}}, {6, 2, {2, 0, 0, 0}}}));
    EXPECT_EQ(device3D.lastVertexShader->constants, (std::vector<Constant>{{10, 2, {0.25f, 0, 0, 0}}}));

    // A changed constant goes to its shader at once, through the change
    // function its attribute was made with.
    device3D.lastPixelShader->constants.clear();
    SetFloats(unit, "Tint", {0, 1, 0, 1});
    vlx::DynamicArrayTable* table = unit->ArrayAttributes();
    vlx::DynamicArrayAttribute* tint = table->At(table->Find("Tint"));
    ASSERT_NE(tint->onChange, nullptr);
    tint->onChange(unit, tint->user);
    ASSERT_FALSE(device3D.lastPixelShader->constants.empty());
    EXPECT_EQ(device3D.lastPixelShader->constants[0], (Constant{4, 2, {0, 1, 0, 1}}));

    // A new path replaces the constants: the old ones and their values go.
    Set(unit, kPixelPath, Engine("other.vlps"));
    EXPECT_TRUE(Floats(unit, "Tint").empty());
    EXPECT_EQ(Floats(unit, "Fade"), (std::vector<float>{0.5f, 0, 0, 0}));
    EXPECT_EQ(Floats(unit, "Wave"), (std::vector<float>{0.25f, 0, 0, 0}));
    // A shader the device cannot load leaves the field empty.
    Set(unit, kPixelPath, Engine("missing.ps"));
    EXPECT_EQ(unit->GetMaterial()->pixelShader, nullptr);
    EXPECT_TRUE(Floats(unit, "Fade").empty());
    EXPECT_EQ(device3D.liveShaders, 1);
}

TEST_F(ShaderTest, ShadersFollowTheActiveStateAndConstantsKeepTheirValues)
{
    VLUnitShader* unit = MakeShader();
    unit->SetEnabled(false);
    Set(unit, kPixelPath, Engine("lit.vlps"));
    EXPECT_EQ(device3D.lastPixelShader, nullptr);
    EXPECT_EQ(Floats(unit, "Tint").size(), 4u);
    SetFloats(unit, "Tint", {0.1f, 0.2f, 0.3f, 0.4f});
    unit->SetEnabled(true);
    ASSERT_NE(device3D.lastPixelShader, nullptr);
    EXPECT_EQ(unit->GetMaterial()->pixelShader, device3D.lastPixelShader);
    // The values set before the activation are the ones sent.
    EXPECT_EQ(device3D.lastPixelShader->constants[0], (Constant{4, 2, {0.1f, 0.2f, 0.3f, 0.4f}}));
    unit->SetEnabled(false);
    EXPECT_EQ(unit->GetMaterial()->pixelShader, nullptr);
    EXPECT_EQ(device3D.liveShaders, 0);
    // The record is still handed out while inactive.
    EXPECT_EQ(unit->GetMaterial()->setFlags, 0x1C58CFFFu);
    EXPECT_EQ(Floats(unit, "Tint"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(ShaderTest, StoredConstantValuesSurviveSaveAndLoad)
{
    VLUnitShader* unit = MakeShader("Shaded");
    Set(unit, kPixelPath, Engine("lit.vlps"));
    SetFloats(unit, "Glow", {9, 8, 7, 6});
    factory->TakeUnitImage(unit, true, nullptr);
    ASSERT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);

    factory->Release(2);
    factory->Init(2);
    device3D.lastPixelShader = nullptr;
    ASSERT_EQ(serialize.Open(Engine("p.vlx"), 0), 0);
    ASSERT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    vlx::IVLUnit* found = nullptr;
    factory->FindUnit("Shaded", nullptr, &found);
    auto* loaded = dynamic_cast<VLUnitShader*>(found);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsActive());
    EXPECT_EQ(Floats(loaded, "Glow"), (std::vector<float>{9, 8, 7, 6}));
    ASSERT_NE(device3D.lastPixelShader, nullptr);
    EXPECT_EQ(device3D.lastPixelShader->constants.back(), (Constant{6, 2, {9, 8, 7, 6}}));
}

// A unit of a class whose units share one script state keeps that state to
// the end: the "OnClose" of a unit closed while active runs as the unit
// closes, after the unit let its shaders and constants go. A constant its
// script writes there keeps the value and reaches no shader.
TEST_F(ShaderTest, AConstantWrittenAsTheUnitClosesReachesNoShader)
{
    VLUnitShader* unit = MakeShader();
    Set(unit, kPixelPath, Engine("lit.vlps"));
    ASSERT_TRUE(unit->IsActive());
    // The class's shared state, which the unit's close leaves open.
    scripts.states.insert(unit);
    int writes = 0;
    scripts.onCall = [&](vlx::VLUnit* closing, const std::string& event) {
        if (closing != unit || event != "OnClose") return;
        vlx::DynamicArrayTable* table = unit->ArrayAttributes();
        vlx::DynamicArrayAttribute* tint = table ? table->At(table->Find("Tint")) : nullptr;
        if (!tint) return;
        // What a script's write does once it stored the element.
        ++writes;
        if (tint->onChange) tint->onChange(unit, tint->user);
    };
    unit->Release();
    scripts.onCall = nullptr;
    EXPECT_EQ(writes, 1);
}

} // namespace
