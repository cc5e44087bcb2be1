// The host's notice of a unit a script changed: sent while the core's host
// hears such notices, and to a core installed later whatever the one before
// it heard.
#include <gtest/gtest.h>
#include <cstdint>
#include <utility>
#include <vector>
#include "UnitScriptFixture.h"
#include "tests/support/FakeCore.h"

namespace {

using vlxtest::UnitScriptFixture;
using Notice = std::pair<int, std::intptr_t>;

std::vector<Notice> s_notices;

int Record(int event, std::intptr_t a, std::intptr_t)
{
    s_notices.emplace_back(event, a);
    return 0;
}

class HostNoticeTest : public UnitScriptFixture {
protected:
    void TearDown() override
    {
        core_->SetHostCallback(nullptr);
        s_notices.clear();
        UnitScriptFixture::TearDown();
    }
    // A unit with a plain number attribute, Speed, for scripts to write.
    vlx::VLUnit* Mover()
    {
        const int mover = DeclareClass("Mover", 0x00A1B2C3D4E5F6ull);
        lua_State* L = NewScript();
        if (Run(L, "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                   "F.RegisterAttribute(F.GetClass('Mover') + 1, 'Speed', 1, '0000BB02')") != "")
            return nullptr;
        return MakeUnit("M", std::string(), mover);
    }
};

TEST_F(HostNoticeTest, AScriptsWriteIsNoticedWhileTheHostHearsUnitNotices)
{
    vlx::VLUnit* unit = Mover();
    ASSERT_NE(unit, nullptr);
    lua_State* L = StateWithUnit(unit);
    const std::vector<Notice> told = {{vlx::VL_HOST_UNIT_STATE, unit->GetIndex()}};
    const struct {
        const char* what;
        vlx::u32 heard;
        std::vector<Notice> expected;
    } cases[] = {
        {"every event", ~0u, told},
        {"unit notices", 1u << vlx::VL_HOST_UNIT_STATE, told},
        {"reloads only", 1u << vlx::VL_HOST_RELOADED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_->SetHostCallback(Record, c.heard);
        s_notices.clear();
        ASSERT_EQ(Run(L, "u.Speed = 2.5"), "");
        EXPECT_EQ(s_notices, c.expected);
        EXPECT_EQ(Eval(L, "u.Speed"), "2.5");
        ASSERT_EQ(Run(L, "u.Speed = 0"), "");
    }
    // The core answers a reload it was told to pass on, and nothing else.
    s_notices.clear();
    core_->NotifyHost(vlx::VL_HOST_UNIT_STATE, 1, 0);
    core_->NotifyHost(vlx::VL_HOST_RELOADED, 2, 0);
    EXPECT_EQ(s_notices, (std::vector<Notice>{{vlx::VL_HOST_RELOADED, 2}}));
}

// A core installed in place of one whose host ignores unit notices hears them.
TEST_F(HostNoticeTest, ACoreInstalledLaterHearsUnitNotices)
{
    vlx::VLUnit* unit = Mover();
    ASSERT_NE(unit, nullptr);
    lua_State* L = StateWithUnit(unit);
    core_->SetHostCallback(Record, 1u << vlx::VL_HOST_RELOADED);
    vlxtest::FakeCore fake;
    ASSERT_EQ(Run(L, "u.Speed = 2.5"), "");
    EXPECT_EQ(fake.hostEvents, std::vector<int>{vlx::VL_HOST_UNIT_STATE});
    EXPECT_TRUE(s_notices.empty());
}

} // namespace
