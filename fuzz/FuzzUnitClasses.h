#pragma once
// The unit classes the project fuzz targets declare: the base class and a
// class with one attribute of every type (the classes of their seeds), and a
// class whose units are not saved.
#include <string>
#include "units/VLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"

namespace fuzzsupport {

inline void DeclareFuzzClasses(vlx::VLUnitFactory& factory)
{
    vlx::SUnitClassInfos infos;
    infos.name = "AllTypes";
    infos.uid = 0xB001;
    infos.parentIndex = factory.FindClassByName("Unit");
    int allTypes = -1;
    factory.RegisterClass(&infos, &allTypes);
    const vlx::u32 counts[vlx::ATTRIBUTE_TYPE_COUNT] = {2, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 8, 3, 1};
    for (int type = 0; type < vlx::ATTRIBUTE_TYPE_COUNT; ++type) {
        vlx::SAttributeInfos a;
        a.classIndex = allTypes;
        a.type = static_cast<vlx::AttributeType>(type);
        a.name = "A" + std::to_string(type);
        a.count = counts[type];
        a.kind = vlx::ATTRIBUTE_DYNAMIC;
        a.uid = 0xB101 + static_cast<vlx::u64>(type);
        factory.RegisterAttribute(&a);
    }
    infos.name = "Unsaved";
    infos.uid = 0xB002;
    infos.uidNotSaved = 1;
    factory.RegisterClass(&infos, &allTypes);
}

} // namespace fuzzsupport
