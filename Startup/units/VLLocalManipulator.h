#pragma once
// A manipulator built on the caller's stack, for the paths that run every
// frame (scripts reading and writing attributes) and must not allocate.
#include <cstddef>
#include "VLAttributeManipulator.h"

namespace vlx {

class VLLocalManipulator {
public:
    VLLocalManipulator(s32 unitIndex, SAttributeEntry* entry)
        : manipulator_(VLAttributeManipulator::MakeAt(storage_, unitIndex, entry))
    {
    }
    ~VLLocalManipulator()
    {
        if (manipulator_) manipulator_->~VLAttributeManipulator();
    }
    VLLocalManipulator(const VLLocalManipulator&) = delete;
    VLLocalManipulator& operator=(const VLLocalManipulator&) = delete;

    VLAttributeManipulator* get() const { return manipulator_; }
    VLAttributeManipulator* operator->() const { return manipulator_; }
    explicit operator bool() const { return manipulator_ != nullptr; }

private:
    alignas(std::max_align_t) unsigned char storage_[VLAttributeManipulator::kLocalSize];
    VLAttributeManipulator* manipulator_;
};

} // namespace vlx
