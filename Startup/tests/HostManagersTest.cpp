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

} // namespace
