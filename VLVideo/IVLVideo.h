#pragma once
#include <string>

namespace vlx {

// What a "Video" unit's module object does for its script methods. Reached by
// casting the unit's module object; no id is answered for it. Each call does
// nothing while the unit's movie is not built.
class IVLVideo {
public:
    virtual int Play() = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int SetPosition(double seconds) = 0;
    virtual int SetFile(const std::string& path) = 0;

protected:
    ~IVLVideo() = default;
};

} // namespace vlx
