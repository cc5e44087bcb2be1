/*
 * Turns a table of property rows into descriptors, stamps each one with the caller's category, and
 * hands them one at a time to the property manager the host answers with.
 */
#include "VLPropertyRow.h"
#include "HostCore.h"
#include "vlx/IVLProperties.h"

namespace vlx {

void RegisterPropertyRows(const char* category, const VLPropertyRow* rows, std::size_t count)
{
    IVLProperties* properties = HostQuery<IVLProperties>();
    if (!properties) return;
    for (std::size_t i = 0; i < count; ++i) {
        VLPropertyDesc desc;
        desc.value = rows[i].value;
        desc.type = rows[i].type;
        desc.label = rows[i].label;
        desc.key = rows[i].key;
        desc.category = category;
        desc.id = rows[i].id;
        desc.editorHint = rows[i].editorHint;
        desc.fileFilter = rows[i].fileFilter;
        properties->RegisterProperty(&desc);
    }
}

} // namespace vlx
