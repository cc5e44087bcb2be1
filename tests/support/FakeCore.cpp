#include "FakeCore.h"
#include "core/HostCore.h"

namespace vlxtest {

FakeCore::FakeCore() : previous_(vlx::HostCore()) { vlx::SetHostCore(this); }

FakeCore::~FakeCore() { vlx::SetHostCore(previous_); }

int FakeCore::QueryInterface(const vlx::u64* id, void** out)
{
    if (vlx::AnswerInterface<vlx::IVLCore>(id, out, this)) return 0;
    return QueryInterfaceBelow(id, out, 0x7FFFFFFF);
}

int FakeCore::QueryInterfaceBelow(const vlx::u64* id, void** out, int)
{
    *out = nullptr;
    // maxOrder is ignored: every provider is asked, and the first to answer wins.
    for (vlx::IVLUnknown* p : providers_) {
        if (p->QueryInterface(id, out) == 0) return 0;
    }
    *out = nullptr;
    return 2;
}

int FakeCore::NotifyHost(int event, std::intptr_t a, std::intptr_t b)
{
    hostEvents.push_back(event);
    hostArguments.emplace_back(a, b);
    return 0;
}

int FakeCore::AddStartupError(vlx::u32 bits)
{
    startupErrors_ |= bits;
    return 0;
}

} // namespace vlxtest
