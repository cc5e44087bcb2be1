#pragma once
#include "VLAttributeManipulator_f32.h"

namespace vlx {

// An angle stored in radians and shown in degrees.
class VLAttributeManipulator_f32_rotation : public VLAttributeManipulator_f32 {
public:
    using VLAttributeManipulator_f32::VLAttributeManipulator_f32;

protected:
    float ToText(float stored) override { return stored * 57.295776f; }
    float FromText(float shown) override { return shown * 0.017453292f; }
};

} // namespace vlx
