#pragma once
#include "vlx/Singleton.h"

namespace vlx {

// A module singleton kept for the module's fixed make and close order; it
// offers nothing that the rest of the system calls.
class VLMeshManipulator : public Singleton<VLMeshManipulator> {
public:
    virtual ~VLMeshManipulator() = default;
    virtual int Run() { return 0; }
};

} // namespace vlx
