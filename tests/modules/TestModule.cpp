// A module library whose behaviour is chosen at build time, for the module loader's tests.
// Every stage it receives is written to the host log as "<name> Init <stage>" or
// "<name> Release <stage>", and its deletion as "<name> Closed 0" (after
// "<name> Asked 0" when a query while it closes still reaches it).
#include <string>
#include "support/ITestProbe.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace {

class TestModule : public vlx::IVLModuleExt, public vlxtest::ITestProbe {
public:
    explicit TestModule(vlx::IVLUnknown* core) : core_(core) {}
    ~TestModule() override
    {
        // A module being closed is no longer asked: the core's query for the
        // probe never comes back to this object.
        if (vlx::QueryInterfaceT<vlxtest::ITestProbe>(core_) == static_cast<vlxtest::ITestProbe*>(this))
            Log("Asked", 0);
        Log("Closed", 0);
    }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlxtest::ITestProbe>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Init(int stage) override
    {
        Log("Init", stage);
        return stage == TEST_FAIL_INIT_STAGE ? 1 : 0;
    }
    int Release(int stage) override
    {
        Log("Release", stage);
        return 0;
    }
    int Update(float) override
    {
        Log("Update", 0);
        return 0;
    }
    vlx::u64 GetModuleId() override { return TEST_MODULE_ID; }
    vlx::s32 GetOrder() override { return TEST_MODULE_ORDER; }
    vlx::u64 GetModuleKey() override { return TEST_MODULE_GOOD_KEY ? vlx::kModuleKey : 0x1234ull; }
    const char* Name() override { return TEST_MODULE_NAME; }
    ITestProbe* Below() override
    {
        vlx::IVLCore* core = vlx::QueryInterfaceT<vlx::IVLCore>(core_);
        void* out = nullptr;
        const vlx::u64 id = ITestProbe::IID;
        if (!core || core->QueryInterfaceBelow(&id, &out, TEST_MODULE_ORDER - 1) != 0) return nullptr;
        return static_cast<ITestProbe*>(out);
    }

private:
    void Log(const char* what, int stage)
    {
        if (vlx::IVLLog* log = vlx::QueryInterfaceT<vlx::IVLLog>(core_)) {
            const std::string text = std::string(TEST_MODULE_NAME) + " " + what + " " + std::to_string(stage);
            log->Write(text.c_str(), 0, 0);
        }
    }

    vlx::IVLUnknown* core_;
};

TestModule* g_module = nullptr;

} // namespace

#ifndef TEST_MODULE_NO_CREATE
VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    vlx::InstallAllocator(info->allocator);
    if (TEST_MODULE_NULL_OBJECT) return nullptr;
    if (!g_module) g_module = new TestModule(info->core);
    return g_module;
}
#endif

VL_MODULE_EXPORT int DllCloseModule()
{
    delete g_module;
    g_module = nullptr;
    return 0;
}
