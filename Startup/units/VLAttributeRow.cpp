/*
 * Turns each declared row of a unit class into an SAttributeInfos record and hands it to the
 * factory, in the rows' order.
 */
#include "VLAttributeRow.h"
#include "units/VLUnitFactory.h"

namespace vlx {

void RegisterAttributeRows(VLUnitFactory* factory, int classIndex, const VLAttributeRow* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const VLAttributeRow& row = rows[i];
        SAttributeInfos infos;
        infos.classIndex = classIndex;
        infos.type = row.type;
        infos.name = row.name;
        infos.offset = row.offset;
        infos.onChanged = row.onChanged;
        infos.count = row.count;
        // The flag bytes map by position, so a row with the default flags is listed,
        // script-visible and saved, with all else off.
        infos.listed = row.flags[0];
        infos.scriptVisible = row.flags[1];
        infos.saved = row.flags[2];
        infos.activationGroup = row.flags[3];
        infos.skipUnchanged = row.flags[4];
        infos.hierarchyLink = row.flags[5];
        infos.reserved = row.flags[6];
        infos.readOnly = row.flags[7];
        infos.notCopied = row.flags[8];
        infos.readWhenUnsaved = row.flags[9];
        infos.uid = row.uid;
        infos.classFilter = row.classFilter;
        factory->RegisterAttribute(&infos);
    }
}

} // namespace vlx
