#include <gtest/gtest.h>
#include <typeinfo>
#include "core/VLCPU.h"
#include "core/VLConfig.h"
#include "core/VLCore.h"
#include "core/VLIniFileFactory.h"
#include "core/VLLog.h"
#include "core/VLModules.h"
#include "core/VLProperties.h"
#include "core/VLRandom.h"
#include "core/VLThreadFactory.h"
#include "core/VLTimer.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "gui/VLGUI.h"
#include "input/VLInput.h"
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "scripting/VLLua.h"
#include "sound/VLSoundManager.h"
#include "support/CoreFixture.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

using namespace vlx;

namespace {

class HostManagersTest : public vlxtest::CoreFixture {};

TEST_F(HostManagersTest, ManagersAreRegisteredInTheirFixedOrder)
{
    StartCore();
    const std::vector<const std::type_info*> expected = {
        &typeid(VLFile),          &typeid(VLLog),          &typeid(VLConfig),         &typeid(VLSerialize),
        &typeid(VLProperties),    &typeid(VLTimer),        &typeid(VLResources),      &typeid(VLModules),
        &typeid(VLLua),           &typeid(VLInput),        &typeid(VLSceneManager),   &typeid(VLCPU),
        &typeid(VLThreadFactory), &typeid(VLUnitFactory),  &typeid(VLRandom),         &typeid(VLIniFileFactory),
        &typeid(VLSoundManager),  &typeid(VLImageUtils),   &typeid(VLGraphic),        &typeid(VLGUI),
    };
    const auto& managers = core_->GetManagers();
    ASSERT_EQ(managers.size(), expected.size());
    for (size_t i = 0; i < managers.size(); ++i) EXPECT_EQ(typeid(*managers[i]), *expected[i]) << i;
}

// The input manager orders the units under the mouse by where the render
// pass last drew them: the draw index each unit keeps.
TEST_F(HostManagersTest, TheInputManagerReadsTheDrawIndexTheRenderPassGave)
{
    StartCore();
    // The unit classes are declared with an empty project.
    core_->Init(2);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLInput* input = VLInput::Instance();
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(input, nullptr);
    IVLUnit* face = nullptr;
    ASSERT_EQ(factory->CreateUnit(factory->FindClassByName("Unit"), &face), 0);
    VLUnit* unit = VLUnit::Of(face);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(input->DrawIndexOf(unit), -1);
    unit->SetDrawIndex(7);
    EXPECT_EQ(input->DrawIndexOf(unit), 7);
}

} // namespace
