#pragma once
// Reference counting of the recording backend's objects; the script counts
// the live ones, so tests see leaks, and gets back the video memory an object
// held when it goes.
#include <cstdint>
#include <memory>
#include "FakeScript.h"

namespace d9 {

template <class Interface>
class FakeObject : public Interface {
public:
    FakeObject(std::shared_ptr<FakeScript> script, std::uint64_t bytes = 0) : script_(std::move(script)), bytes_(bytes)
    {
        ++script_->liveObjects;
    }

    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override
    {
        const unsigned left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    FakeScript& Script() const { return *script_; }
    const std::shared_ptr<FakeScript>& SharedScript() const { return script_; }

protected:
    ~FakeObject() override
    {
        script_->Free(bytes_);
        --script_->liveObjects;
    }

private:
    std::shared_ptr<FakeScript> script_;
    std::uint64_t bytes_;
    unsigned refs_ = 1;
};

} // namespace d9
