#pragma once
// An event query of the recording backend: GetData says S_FALSE for the
// script's number of polls after each Issue.
#include "../D9Query.h"
#include "FakeObject.h"

namespace d9 {

class FakeQuery : public FakeObject<Query> {
public:
    explicit FakeQuery(std::shared_ptr<FakeScript> script) : FakeObject(std::move(script)) {}

    HRESULT Issue(DWORD) override
    {
        Script().Log("Issue");
        pending_ = Script().queryPolls;
        return D3D_OK;
    }
    HRESULT GetData(void*, unsigned, DWORD) override
    {
        Script().Log("GetData");
        if (pending_ == 0) return D3D_OK;
        --pending_;
        return S_FALSE;
    }

private:
    unsigned pending_ = 0;
};

} // namespace d9
