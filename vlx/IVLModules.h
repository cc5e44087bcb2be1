/*
 * Declares the module loader's service, which takes modules either as ready module objects or
 * through a directory path.
 */
#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLModuleExt;

// The module loader's service face.
class IVLModules : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLModules;

    virtual int AddModule(IVLModuleExt* module) = 0;
    virtual int AddModuleDirectory(const std::string& dir) = 0;

protected:
    ~IVLModules() = default;
};

} // namespace vlx
