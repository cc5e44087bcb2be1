#pragma once

namespace vlx {

// Told around a load: BeginLoad before the reader is chosen, EndLoad after the
// load ended, successful or not. The two always come in pairs.
class IVLResourceNotifier {
public:
    virtual void BeginLoad() = 0;
    virtual void EndLoad() = 0;

protected:
    ~IVLResourceNotifier() = default;
};

} // namespace vlx
