#pragma once
#include <string>
#include "files/VLValueEncoding.h"
#include "vlx/SAttributeInfos.h"

namespace vlx {

class VLAttributeManipulator;
struct SAttributeEntry;

typedef VLAttributeManipulator* (*ManipulatorFactory)(s32 unitIndex, SAttributeEntry* entry);

// One attribute of a class's list: the declaration, with its name normalised,
// and what the registry derived from it.
struct SAttributeEntry : SAttributeInfos {
    VLValueEncoding::WriteBinaryFunction writeBinary = nullptr;
    VLValueEncoding::ReadBinaryFunction readBinary = nullptr;
    VLValueEncoding::WriteXmlFunction writeXml = nullptr;
    VLValueEncoding::ReadXmlFunction readXml = nullptr;
    ManipulatorFactory manipulatorFactory = nullptr;
    u32 valueSize = 0;
    u32 imageOffset = 0;
    s32 listedMap = -1;
    s32 index = -1;
    // The class filter's text, kept here: the declaration's pointer may not outlive it.
    std::string classFilterName;
};

} // namespace vlx
