// The pixel shader of drawn 2D units: its constants from the ".info" file
// become attributes of the unit, the shader loads only while the unit is
// active, and stored constant values survive a save and a load.
#include <algorithm>
#include <cstring>
#include "Units2DFixture.h"
#include "tests/support/ArrayAttributeFloats.h"
#include "units/DynamicArrayTable.h"

namespace {

using namespace vlxtest;
using vlx::VLUnitSprite;

// Fixture that writes a shader file and its ".info" file into the test directory before each test,
// so every test can point a unit at shaderPath.
class Display2DShaderTest : public Units2DFixture {
protected:
    void SetUp() override
    {
        Units2DFixture::SetUp();
        dir.Write("fx.vlps", "shader");
        // The ".info" text mixes a comment line starting with ';', a trailing "; a tint" comment,
        // a CRLF ending and spaces around a name. By the assertions below, the fields are name,
        // register and up to four values: "Tint, 2, 1, 0.5, 0, 1" gives register 2 with {1, 0.5,
        // 0, 1}, and " Glow ,5,3" gives the trimmed name Glow, register 5, with {3} padded to {3,
        // 0, 0, 0}.
        dir.Write("fx.vlps.info", "; constants of fx\nTint, 2, 1, 0.5, 0, 1 ; a tint\r\n Glow ,5,3\n");
        shaderPath = Engine("fx.vlps");
    }
    // Returns the float elements of the unit's array attribute of that name; the result is empty
    // once the attribute is gone.
    static std::vector<float> Floats(vlx::VLUnit* unit, const std::string& name)
    {
        return ArrayAttributeFloats::Read(unit, name);
    }
    std::string shaderPath;
};

TEST_F(Display2DShaderTest, ConstantsBecomeAttributesAndReachTheShader)
{
    VLUnitSprite* sprite = MakeSprite();
    Set(sprite, "PixelShader@Velmora pixel shader files|*.vlps", shaderPath);
    // Exactly one load, of this path: setting the attribute on an active sprite loads the shader
    // at once.
    ASSERT_EQ(device.shaderLoads, (std::vector<std::string>{shaderPath}));
    ASSERT_NE(device.lastShader, nullptr);
    EXPECT_EQ(sprite->PixelShader(), device.lastShader);
    EXPECT_EQ(Floats(sprite, "Tint"), (std::vector<float>{1, 0.5f, 0, 1}));
    EXPECT_EQ(Floats(sprite, "Glow"), (std::vector<float>{3, 0, 0, 0}));
    using Constant = std::pair<int, std::vector<float>>;
    // Each constant reaches the shader as a pair of register and four floats, in the order of the
    // ".info" file.
    EXPECT_EQ(device.lastShader->constants,
              (std::vector<Constant>{{2, {1, 0.5f, 0, 1}}, {5, {3, 0, 0, 0}}}));
    EXPECT_NE(std::find(core.hostEvents.begin(), core.hostEvents.end(), 14), core.hostEvents.end());

    // Drawn through the shader.
    const vlx::s32 size[2] = {4, 4};
    // Gives the sprite a 4x4 surface to draw, so that Draw issues the single draw call checked
    // below.
    sprite->SetExternalTexture(size, true);
    // Clears the draw record, so only the draw made by this Draw call is counted.
    device.draws.clear();
    sprite->Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].pixelShader, device.lastShader);

    // No shader: the attributes go.
    Set(sprite, "PixelShader@Velmora pixel shader files|*.vlps", "");
    EXPECT_EQ(sprite->PixelShader(), nullptr);
    EXPECT_TRUE(Floats(sprite, "Tint").empty());
}

TEST_F(Display2DShaderTest, InactiveUnitsLoadTheirShaderWhenActivated)
{
    vlx::VLUnit2D* unit = Make(display2DClass, "D");
    auto* display = dynamic_cast<vlx::VLUnitDisplay2D*>(unit);
    ASSERT_NE(display, nullptr);
    unit->SetEnabled(false);
    // The path is set while the unit is disabled; the constants still become attributes, but
    // nothing is loaded yet.
    Set(unit, "PixelShader@Velmora pixel shader files|*.vlps", shaderPath);
    EXPECT_TRUE(device.shaderLoads.empty());
    EXPECT_EQ(Floats(unit, "Tint").size(), 4u);
    // Enabling performs the load that was put off.
    unit->SetEnabled(true);
    EXPECT_EQ(device.shaderLoads.size(), 1u);
    EXPECT_NE(display->PixelShader(), nullptr);
    // Disabling drops the loaded shader again, though the path stays set.
    unit->SetEnabled(false);
    EXPECT_EQ(display->PixelShader(), nullptr);
    // A missing shader leaves none; a missing .info file gives no constants.
    unit->SetEnabled(true);
    Set(unit, "PixelShader@Velmora pixel shader files|*.vlps", Engine("none.ps"));
    EXPECT_EQ(display->PixelShader(), nullptr);
    // Count is 0 because the Tint and Glow attributes of the previous shader are removed as well;
    // none take their place.
    EXPECT_EQ(unit->ArrayAttributes()->Count(), 0);
}

TEST_F(Display2DShaderTest, StoredConstantValuesSurviveSaveAndLoad)
{
    VLUnitSprite* sprite = MakeSprite("Shaded");
    Set(sprite, "PixelShader@Velmora pixel shader files|*.vlps", shaderPath);
    vlx::DynamicArrayTable* table = sprite->ArrayAttributes();
    // Find gives the index of the attribute that At turns into the attribute; the assertion guards
    // against the name not being found.
    vlx::DynamicArrayAttribute* tint = table->At(table->Find("Tint"));
    ASSERT_NE(tint, nullptr);
    const float changed[4] = {0.25f, 0.75f, 1, 0};
    // Overwrites the four stored floats in place, so the value saved below differs from the
    // ".info" defaults.
    std::memcpy(tint->elements.data(), changed, sizeof changed);
    // Taken after the values change, so the image the save uses holds 0.25, 0.75, 1, 0.
    factory->TakeUnitImage(sprite, true, nullptr);
    ASSERT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);

    factory->Release(2);
    factory->Init(2);
    // Cleared so that a non-null lastShader after loading proves the shader was loaded again by
    // LoadUnits.
    device.lastShader = nullptr;
    ASSERT_EQ(serialize.Open(Engine("p.vlx"), 0), 0);
    ASSERT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    vlx::IVLUnit* found = nullptr;
    factory->FindUnit("Shaded", nullptr, &found);
    auto* loaded = dynamic_cast<VLUnitSprite*>(found);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsActive());
    EXPECT_EQ(Floats(loaded, "Tint"), (std::vector<float>{0.25f, 0.75f, 1, 0}));
    ASSERT_NE(device.lastShader, nullptr);
    ASSERT_FALSE(device.lastShader->constants.empty());
    // constants[0] is the Tint register (2), so the loaded value reaches the shader as well as the
    // attribute.
    EXPECT_EQ(device.lastShader->constants[0].second, (std::vector<float>{0.25f, 0.75f, 1, 0}));
}

} // namespace
