// Slips in the units part of a project file that lose units, attributes or
// references: each is named with its file and place, in the log and on
// standard error, and what the file gives is read as it always was.
#include <cstdio>
#include "VLUnitFactory.h"
#include "VLUnitRef.h"
#include "files/VLSerialize.h"
#include "vlx/IVLLog.h"

namespace vlx {

namespace {

// As the file writes ids: 16 upper-case hexadecimal digits.
std::string FileId(u64 id)
{
    // Twenty-four bytes leave room for the 16 digits and the terminator.
    char text[24];
    // The cast gives %llX the unsigned long long it reads, and the 016 pads with zeros, so id 255
    // becomes 00000000000000FF.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
    return text;
}

// The unit's name as its element "Name" gives it; empty without one.
std::string UnitNameIn(VLSerialize* s, VLXmlElement* unit)
{
    std::string name;
    // The search stops at the first child named Name and reads its attribute v; any later Name
    // children are not looked at.
    for (VLXmlElement* e = s->FirstChildElement(unit); e; e = s->NextSiblingElement(e)) {
        if (s->ElementName(e) != "Name") continue;
        s->GetAttributeString(&name, e, "v");
        break;
    }
    return name;
}

// The element and those after it.
std::size_t SiblingsFrom(VLSerialize* s, VLXmlElement* element)
{
    std::size_t count = 0;
    // The count includes the element itself: a null element gives 0, and a last sibling gives 1.
    for (VLXmlElement* e = element; e; e = s->NextSiblingElement(e)) ++count;
    return count;
}

std::string Plural(std::size_t count, const std::string& one, const std::string& many)
{
    // Only a count of exactly 1 takes the singular, so (1, "class", "classes") gives "1 class"
    // while 0 and 3 give "0 classes" and "3 classes".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void VLUnitFactory::ReportUnknownClass(const FileClass& fc, VLXmlElement* unit)
{
    VLSerialize* s = VLSerialize::Instance();
    const std::string element = s->ElementName(unit);
    std::string what = "Unit " + element + " (" + UnitNameIn(s, unit) + ") is of class " + fc.name + ", whose ";
    // The cases are tried in order: a damaged parent link is named before a missing UID, and a
    // missing UID before an unknown one.
    if (fc.damaged) what += "row names a parent that does not precede it";
    else if (fc.uid == 0) what += "row gives no UID";
    else what += "UID " + FileId(fc.uid) + " no class of this program has";
    const int known = FindClassByName(fc.name.c_str());
    // When the program has a class of the same name, its UID is shown beside the file's so the
    // mismatch can be seen; a damaged row skips this because its UID was never looked up.
    if (known >= 0 && !fc.damaged) what += " (" + fc.name + " has UID " + FileId(classes_[known].uid) + ")";
    s->ReportSlip(unit, "class UID " + fc.name, what + ": the units of this class are not read");
}

void VLUnitFactory::ReportUnknownAttributeUid(const FileClass& fc, const FileAttribute& a)
{
    VLSerialize* s = VLSerialize::Instance();
    std::string what = "Attribute " + a.baseName + " in the table of class " + fc.name + " has UID " +
                       FileId(a.uid) + ", which the class does not have";
    // fc.match indexes classes_ here: IndexXmlAttributeNames, which calls this, passes over file
    // classes with no match.
    for (const SAttributeEntry& entry : classes_[fc.match].attributes) {
        // Only the first attribute with the same base name is cited, as the UID the file's entry
        // was expected to carry.
        if (BaseAttributeName(entry.name) != a.baseName) continue;
        what += " (its " + a.baseName + " has UID " + FileId(entry.uid) + ")";
        break;
    }
    s->ReportSlip(a.element, "attribute UID " + fc.name + " " + a.baseName,
                  what + ": it is not read, in this class and those derived from it");
}

void VLUnitFactory::ReportShortAttributeCount(const FileClass& fc, s32 nbAttrs, VLXmlElement* firstUnread)
{
    VLSerialize* s = VLSerialize::Instance();
    const std::size_t unread = SiblingsFrom(s, firstUnread);
    const std::string row = s->ElementName(fc.element);
    s->ReportSlip(fc.element, "NbAttrs " + row,
                  "Class row " + row + " (" + fc.name + ") has NbAttrs=\"" + std::to_string(nbAttrs) + "\" but lists " +
                      Plural(static_cast<std::size_t>(nbAttrs) + unread, "attribute", "attributes") + ": " +
                      s->ElementName(firstUnread) + (unread > 1 ? " and those after it are" : " is") +
                      " not read, in this class and those derived from it");
}

void VLUnitFactory::ReportUnitWithoutClass(VLXmlElement* unit, s32 classIndex)
{
    VLSerialize* s = VLSerialize::Instance();
    const std::string element = s->ElementName(unit);
    s->ReportSlip(unit, "cl " + element,
                  "Unit " + element + " (" + UnitNameIn(s, unit) + ") names class " + std::to_string(classIndex) +
                      ", which the class table does not have (it lists " +
                      Plural(fileClasses_.size(), "class", "classes") + "): the unit is not read");
}

void VLUnitFactory::ReportUnitsPastCount(VLXmlElement* firstUnread, s32 nbUnits)
{
    VLSerialize* s = VLSerialize::Instance();
    // The count covers firstUnread and every unit element after it.
    const std::size_t unread = SiblingsFrom(s, firstUnread);
    s->ReportSlip(firstUnread, "NbUnits",
                  "NbUnits=\"" + std::to_string(nbUnits) + "\" counts fewer units than follow it: " +
                      Plural(unread, "unit element is", "unit elements are") + " not read, from " +
                      s->ElementName(firstUnread) + " (" + UnitNameIn(s, firstUnread) + ") on");
}

void VLUnitFactory::ReportUnitRecordsPastCount(u32 nbUnits)
{
    VLSerialize* s = VLSerialize::Instance();
    u32 first = 0;
    const u32 unread = s->CountChunksAhead(2, &first);
    // No record lies past the count, so nothing is reported.
    if (unread == 0) return;
    s->ReportSlipAt(s->GetCurrentPath(), "byte " + std::to_string(first), "NbUnits",
                    "NbUnits " + std::to_string(nbUnits) + " counts fewer units than follow it: " +
                        Plural(unread, "unit record is", "unit records are") + " not read");
}

void VLUnitFactory::ReportUnknownTarget(VLUnitRef* ref, const RefPlace& place, const std::string& what)
{
    // The text is logged before any place is looked for, so a reference with no known place is
    // still reported.
    Log(what, VL_LOG_ERROR);
    VLSerialize* s = VLSerialize::Instance();
    // QueuePending stores file 0 when no XML element was being read, and 1-based positions in
    // placeFiles_ otherwise, hence the index file - 1 below.
    if (place.file == 0 || !s) return;
    s->EchoSlipAt(placeFiles_[place.file - 1], "line " + std::to_string(place.line),
                  "unit id " + FileId(*ref->GetTargetUid()), what);
}

} // namespace vlx
