#pragma once

namespace vlx {

// An object the scene manager draws before or after the units of each camera.
class IVLCustomDrawObject {
public:
    virtual int Draw() = 0;
    virtual ~IVLCustomDrawObject() = default;
};

} // namespace vlx
