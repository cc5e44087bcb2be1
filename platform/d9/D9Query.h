#pragma once
#include "D9Unknown.h"

namespace d9 {

// An event query: GetData gives S_FALSE until the work before Issue is done.
class Query : public Unknown {
public:
    virtual HRESULT Issue(DWORD flags) = 0;
    virtual HRESULT GetData(void* data, unsigned size, DWORD flags) = 0;
};

} // namespace d9
