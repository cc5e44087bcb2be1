#pragma once

namespace vlx {

struct VLPropertyDesc;

// Told when a property's value came from config.ini.
class IVLPropertyUpdater {
public:
    virtual void OnPropertyChanged(const VLPropertyDesc* desc) = 0;

protected:
    ~IVLPropertyUpdater() = default;
};

} // namespace vlx
