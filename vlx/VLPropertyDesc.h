#pragma once
#include <string>
#include "VLTypes.h"

namespace vlx {

class IVLPropertyUpdater;

enum VLPropertyType : int { VL_PROP_INT = 0, VL_PROP_STRING = 1, VL_PROP_BOOL = 2, VL_PROP_FLOAT = 3 };

// Describes one project property to IVLProperties::RegisterProperty.
struct VLPropertyDesc {
    void* value = nullptr; // the owner's variable: int, std::string, bool or float
    int type = VL_PROP_INT;
    std::string label;
    std::string key;
    std::string category;
    std::string reserved1;
    u64 id = 0;
    std::string reserved2;
    int editorHint = 0;    // 0 plain, 1 file name, 2 directory, 4 list
    std::string fileFilter;
    int reserved = 0;
    IVLPropertyUpdater* updater = nullptr;
};

} // namespace vlx
