#pragma once
// A test stand-in for an interface whose objects count their references and
// delete themselves at the last release; it answers no interface query.
#include "vlx/VLTypes.h"

namespace vlxtest {

template <class Interface>
class CountedTestObject : public Interface {
public:
    // Virtual, as not every interface's destructor is: the last release
    // deletes the whole stand-in.
    virtual ~CountedTestObject() = default;

    int count = 1;

    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++count; }
    int Release() override
    {
        if (--count > 0) return count;
        delete this;
        return 0;
    }
};

} // namespace vlxtest
