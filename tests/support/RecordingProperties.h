/*
 * A test double for the properties interface that stores a copy of each registered descriptor and
 * each forgotten owner id, in call order, for a test to inspect. GetProperty answers every lookup
 * with 2 and leaves its output untouched.
 */
#pragma once
// A properties manager that keeps a copy of every property registered with it.
#include <vector>
#include "vlx/IVLProperties.h"

namespace vlxtest {

class RecordingProperties : public vlx::IVLProperties {
public:
    std::vector<vlx::VLPropertyDesc> registered;
    std::vector<vlx::u64> forgotten;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLProperties>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int RegisterProperty(const vlx::VLPropertyDesc* desc) override
    {
        // The descriptor is copied by value, so the caller's may go out of scope.
        registered.push_back(*desc);
        return 0;
    }
    int GetProperty(const vlx::u64*, vlx::VLPropertyRef*) override { return 2; }
    int ForgetOwner(const vlx::u64* id) override
    {
        forgotten.push_back(*id);
        return 0;
    }
};

} // namespace vlxtest
