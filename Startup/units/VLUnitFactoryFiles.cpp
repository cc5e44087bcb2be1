#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <utility>
#include "VLAttributeManipulator.h"
#include "VLLocalManipulator.h"
#include "VLMemoryOwnerScope.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"
#include "VLUnitLookahead.h"
#include "VLUnitRef.h"
#include "VLUnitTablePosition.h"
#include "core/HostCore.h"
#include "core/VLQuitRequest.h"
#include "files/VLSerialize.h"
#include "vlx/IVLLog.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

namespace vlx {

namespace {

constexpr u32 kUnitsChunkId = 1;
constexpr u32 kUnitsVersion = 0x20002;
constexpr u32 kUnitsXmlVersion = 0x20003;
// Attributes of former versions that a record may still hold.
constexpr u64 kFormerEmptyUid = 0x004C00E8D80DD0C8ull;
constexpr u64 kFormerTableUid = 0x00513AB3C1505DE0ull;
// Steps the walks after a load ask ahead: fewer where each unit takes more work.
constexpr int kImageLookahead = 4;
constexpr int kRelayoutLookahead = 16;
constexpr std::size_t kResolveLookahead = 8;

std::string HexId(u64 id)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
    return text;
}

// The smallest stored descriptor, to refuse counts that cannot fit before allocating.
constexpr u32 kMinDescriptor = 8;

// Whether an image holds one packed value for every saved attribute of the
// class and nothing more, which is what the reader walks.
bool ImageHoldsClass(const SUnitClassEntry& cls, const std::vector<u8>& image)
{
    VLByteReader in(image.data(), image.size());
    for (const SAttributeEntry& a : cls.attributes) {
        if (!a.saved) continue;
        u32 size = 0;
        if (!VLAttributeManipulator::PackedSizeOf(a.type, a.count, in, &size) || !in.Skip(size)) return false;
    }
    return in.Remaining() == 0;
}

// A single path is packed as a list of one path: an attribute that became a
// list of paths still reads the value files kept as a single path.
bool ReadsAs(s32 fileType, s32 classType)
{
    return fileType == classType || (fileType == ATTRIBUTE_PATH && classType == ATTRIBUTE_PATHS);
}

} // namespace

std::string VLUnitFactory::UnitLabel(VLUnit* unit) { return unit->ClassName() + "." + *unit->GetName(); }

void VLUnitFactory::ClearReaderState()
{
    fileClasses_.clear();
    classToFile_.clear();
    skippedUids_.clear();
}

bool VLUnitFactory::IsSavedInFile(VLUnit* unit, int fileIndex) const
{
    return !unit->IsHidden() && !unit->IsRunTime() && unit->VlxIndex() == fileIndex;
}

std::vector<const SAttributeEntry*> VLUnitFactory::OwnAttributes(const SUnitClassEntry& cls, bool savedOnly)
{
    std::size_t inherited = 0;
    if (const SUnitClassEntry* parent = GetClass(cls.parentIndex)) {
        while (inherited < parent->attributes.size() && inherited < cls.attributes.size() &&
               parent->attributes[inherited].uid == cls.attributes[inherited].uid) {
            ++inherited;
        }
    }
    std::vector<const SAttributeEntry*> own;
    for (std::size_t i = inherited; i < cls.attributes.size(); ++i) {
        if (!savedOnly || cls.attributes[i].saved) own.push_back(&cls.attributes[i]);
    }
    return own;
}

// ---------------------------------------------------------------- saving

int VLUnitFactory::SaveUnits(int fileIndex)
{
    VLSerialize* s = VLSerialize::Instance();
    if (!s) return VL_E_SERIALIZE;
    const bool binary = !s->IsXML();
    if (binary) s->BeginChunk();
    CheckHierarchy(units_.Head());
    std::vector<VLUnit*> units;
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) {
        if (IsSavedInFile(units_.At(slot), fileIndex)) units.push_back(units_.At(slot));
    }
    int result = 0;
    if (binary) {
        VLByteWriter out;
        VLChunkHeader{kUnitsChunkId, kUnitsVersion, 0, 0}.Encode(&out);
        out.WriteU32(static_cast<u32>(units.size()));
        out.WriteU32(0);
        out.WriteU32(static_cast<u32>(classes_.size()));
        out.WriteU32(0);
        for (const SUnitClassEntry& cls : classes_) {
            u32 saved = 0;
            for (const SAttributeEntry& a : cls.attributes) saved += a.saved ? 1 : 0;
            out.WriteU64(cls.uidNotSaved ? 0 : cls.uid);
            out.WriteU32(saved);
            out.WriteS32(cls.parentIndex);
            out.WriteString32(cls.name);
            out.WriteString32(cls.script);
            out.WriteU8(cls.shareLua ? 1 : 0);
            for (const SAttributeEntry* a : OwnAttributes(cls, true)) {
                out.WriteU64(a->uid);
                out.WriteS32(a->type);
                out.WriteU32(a->count);
            }
        }
        for (VLUnit* unit : units) out.WriteU32(static_cast<u32>(unit->GetClassIndex()));
        result = s->Write(out.Data(), out.Size());
        const int ended = s->EndChunk();
        if (result == 0) result = ended;
    } else {
        VLXmlElement* element = s->AddElement(s->GetXMLDocument(), "Units");
        saveUnitsElement_ = element;
        s->SetAttributeInt(element, "Version", kUnitsXmlVersion);
        s->SetAttributeInt(element, "NbUnits", static_cast<s32>(units.size()));
        s->SetAttributeInt(element, "NbClasses", static_cast<s32>(classes_.size()));
        VLXmlElement* table = s->AddElement(element, "Classes");
        for (const SUnitClassEntry& cls : classes_) {
            VLXmlElement* c = s->AddElementString(table, "C" + std::to_string(cls.index));
            const std::vector<const SAttributeEntry*> own = OwnAttributes(cls, false);
            const u64 uid = cls.uidNotSaved ? 0 : cls.uid;
            s->SetAttributeString(c, "Name", cls.name);
            s->SetAttributeId(c, "UID", &uid);
            s->SetAttributeInt(c, "NbAttrs", static_cast<s32>(own.size()));
            s->SetAttributeString(c, "Script", cls.script);
            s->SetAttributeInt(c, "ShareLua", cls.shareLua ? 1 : 0);
            s->SetAttributeInt(c, "Parent", cls.parentIndex);
            VLXmlElement* attrs = s->AddElement(c, "Attr");
            for (const SAttributeEntry* a : own) {
                VLXmlElement* e = s->AddElementString(attrs, BaseAttributeName(a->name));
                s->SetAttributeId(e, "UID", &a->uid);
            }
        }
    }
    for (VLUnit* unit : units) {
        VLMemoryOwnerScope owner(unit->GetIndex());
        const int saved = unit->Save();
        if (result == 0) result = saved;
    }
    saveUnitsElement_ = nullptr;
    return result;
}

int VLUnitFactory::SaveUnitRecord(VLUnit* unit)
{
    VLSerialize* s = VLSerialize::Instance();
    int result = 0;
    if (!s->IsXML()) {
        // A unit whose image was never taken, or was taken before its class
        // changed, is written from its values: the reader must find them all.
        const std::vector<u8>* image = &unit->Image();
        std::vector<u8> fresh;
        if (!ImageHoldsClass(*GetClass(unit->GetClassIndex()), *image)) {
            TakeUnitImage(unit, true, &fresh);
            image = &fresh;
        }
        VLByteWriter out;
        out.WriteU32(static_cast<u32>(image->size()));
        out.WriteBytes(image->data(), image->size());
        result = s->Write(out.Data(), out.Size());
    } else if (saveUnitsElement_) {
        VLXmlElement* element = s->AddElementString(saveUnitsElement_, "U" + std::to_string(unit->GetIndex()));
        s->SetAttributeInt(element, "cl", unit->GetClassIndex());
        s->SetCurrentElement(element);
        SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
        for (std::size_t i = 0; i < cls->attributes.size(); ++i) {
            SAttributeEntry* entry = &cls->attributes[i];
            if (!entry->saved) continue;
            if (entry->beforeSave && entry->kind != ATTRIBUTE_DYNAMIC) entry->beforeSave(ChangeTarget(unit, entry));
            VLXmlElement* e = s->AddElementString(element, BaseAttributeName(entry->name));
            void* value = nullptr;
            if (GetValuePointer(entry, unit, &value) == 0 && value && entry->writeXml) {
                entry->writeXml(e, value, entry->valueSize);
            }
        }
    }
    unit->OnSaved();
    return result;
}

// ---------------------------------------------------------------- loading

int VLUnitFactory::LoadUnits(bool additional, int)
{
    VLSerialize* s = VLSerialize::Instance();
    if (!s) return VL_E_SERIALIZE;
    const bool wasLoading = loading_;
    const bool wasSuppressed = rootsSuppressed_;
    ++loadDepth_;
    loading_ = true;
    rootsSuppressed_ = true;
    ClearReaderState();
    const std::size_t firstPending = pending_.size();
    std::vector<s32> renumbering;
    const int result = s->IsXML() ? LoadUnitsXml(&renumbering) : LoadUnitsBinary(additional, &renumbering);
    // The units' entries go in as one batch, while the load is under way.
    uidIndex_.Settle();
    nameIndex_.Settle();
    int skipped = 0;
    for (s32 entry : renumbering) skipped += entry == -1 ? 1 : 0;
    if (skipped > 0) Reindex(renumbering, firstPending);
    ClearReaderState();
    loading_ = wasLoading;
    rootsSuppressed_ = wasSuppressed;
    // Files the starting units' scripts queued (an Include in OnInit) load
    // with the main file, a round at a time: the steps after the load run
    // again for the units each round brings.
    if (s->GetCurrentFileIndex() == 0) {
        AfterLoad(false);
        while (!pendingIncludes_.empty()) FinishLoad(false, true);
    }
    --loadDepth_;
    return result;
}

void VLUnitFactory::StartAttributeBudget()
{
    const VLSerialize* s = VLSerialize::Instance();
    attributeBudget_ = std::max<std::size_t>(kMinAttributeBudget, s ? s->GetReadSize() : 0);
}

bool VLUnitFactory::TakeAttributeBudget(std::size_t count)
{
    if (count <= attributeBudget_) {
        attributeBudget_ -= count;
        return true;
    }
    if (attributeBudget_ != 0) Log("Units: the classes declare more attributes than the file can hold", VL_LOG_ERROR);
    attributeBudget_ = 0;
    return false;
}

bool VLUnitFactory::ReadClassRecord(VLByteReader* in, u32 version, int position)
{
    FileClass fc;
    fc.uid = in->ReadU64();
    fc.nbAttrs = in->ReadU32();
    if (version >= 0x20000) fc.parent = in->ReadS32();
    if (version >= 0x10002) in->ReadString32(&fc.name);
    in->ReadString32(&fc.script);
    fc.shareLua = version >= 0x10003 ? in->ReadU8() : 1;
    if (in->Failed()) return false;
    if (fc.parent < -1 || fc.parent >= position) {
        Log("Units: class " + std::to_string(position) + " names a parent that does not precede it", VL_LOG_ERROR);
        fc.parent = -1;
        fc.damaged = true;
    }
    if (fc.parent != -1) {
        if (!TakeAttributeBudget(fileClasses_[fc.parent].attributes.size())) return false;
        fc.attributes = fileClasses_[fc.parent].attributes;
    }
    // A count below the inherited attributes' wraps round to more own
    // descriptors than the chunk can hold, and is refused with them.
    const u32 own = fc.nbAttrs - static_cast<u32>(fc.attributes.size());
    if (own > in->Remaining() / kMinDescriptor || !TakeAttributeBudget(own)) return false;
    for (u32 i = 0; i < own; ++i) {
        FileAttribute a;
        a.uid = in->ReadU64();
        if (version >= 0x20000) {
            a.type = in->ReadS32();
            if (version == 0x20000) {
                a.stored = in->ReadU8() != 0;
                a.countRecorded = false;
            } else {
                a.count = in->ReadU32();
            }
        }
        fc.attributes.push_back(a);
    }
    if (in->Failed()) return false;
    fileClasses_.push_back(std::move(fc));
    return true;
}

void VLUnitFactory::MatchClasses()
{
    VLSerialize* s = VLSerialize::Instance();
    const bool mainFile = s && s->GetCurrentFileIndex() == 0;
    for (std::size_t i = 0; i < fileClasses_.size(); ++i) {
        FileClass& fc = fileClasses_[i];
        if (fc.uid == 0 || fc.damaged) continue;
        fc.match = FindClassByUid(&fc.uid);
        if (fc.match < 0) continue;
        classToFile_[fc.match] = static_cast<s32>(i);
        for (FileAttribute& a : fc.attributes) a.match = FindAttributeByUid(fc.match, a.uid);
        if (mainFile) {
            classes_[fc.match].script = fc.script;
            classes_[fc.match].shareLua = fc.shareLua;
        }
    }
}

void VLUnitFactory::LoadOneUnit(int fileClass, std::vector<s32>* renumbering)
{
    VLUnit* unit = nullptr;
    CreateUnitOfClass(fileClasses_[fileClass].match, &unit, kCreateForRecord, -1, 0);
    if (!unit) {
        renumbering->push_back(-1);
        return;
    }
    const s32 index = unit->GetIndex();
    {
        // A record that cannot be read has said so; its unit keeps what the
        // record did not give it.
        VLMemoryOwnerScope owner(index);
        unit->Load();
    }
    ListUnlistedUid();
    renumbering->push_back(index);
}

int VLUnitFactory::LoadUnitsBinary(bool additional, std::vector<s32>* renumbering)
{
    VLSerialize* s = VLSerialize::Instance();
    int result = s->NextChunk(additional, -1);
    u32 version = 0;
    if (result == 0) result = s->ReadChunkHeader(kUnitsChunkId, kUnitsVersion, &version);
    if (result != 0) return result;
    VLByteReader in = s->PeekReader();
    u32 nbUnits = in.ReadU32();
    in.ReadU32();
    const u32 nbClasses = in.ReadU32();
    in.ReadU32();
    if (in.Failed()) {
        s->ReportDamage("the units chunk ends inside its counts");
        return VL_E_CHUNK;
    }
    StartAttributeBudget();
    for (u32 i = 0; i < nbClasses; ++i) {
        if (ReadClassRecord(&in, version, static_cast<int>(i))) continue;
        // A refusal of the attribute budget has said why.
        if (attributeBudget_ != 0)
            s->ReportDamage("class record " + std::to_string(i) + " runs past the end of its chunk");
        return VL_E_CHUNK;
    }
    if (version == 0x20000 || version == 0x20001) {
        const u32 obsolete = in.ReadU32();
        in.Skip(obsolete);
    }
    // The units listed are read, and no more: the count cannot claim bytes
    // the chunk does not have.
    if (in.Failed() || nbUnits > in.Remaining() / 4) {
        s->ReportDamage("the units chunk lists " + std::to_string(nbUnits) + " units, more than it holds");
        nbUnits = in.Failed() ? 0 : static_cast<u32>(in.Remaining() / 4);
    }
    std::vector<u32> unitClasses(nbUnits);
    for (u32& c : unitClasses) c = in.ReadU32();
    // The lookup tables take the file's units at once instead of growing as
    // they come; the count is bounded by the bytes of the list just read.
    uidIndex_.Reserve(uidIndex_.Size() + nbUnits);
    nameIndex_.Reserve(nameIndex_.Size() + nbUnits);
    // Only what was read is consumed: bytes after the class index list are
    // the chunk check's to report.
    result = s->SkipBytes(static_cast<u32>(in.Position()));
    if (result != 0) return result;
    MatchClasses();
    u32 i = 0;
    for (; i < nbUnits; ++i) {
        if (StopsForQuit(i)) break;
        const u32 c = unitClasses[i];
        if (c >= fileClasses_.size()) {
            s->ReportSlipAt(s->GetCurrentPath(), "unit record " + std::to_string(i), "cl " + std::to_string(i),
                            "Units: unit " + std::to_string(i) + " names class " + std::to_string(c) +
                                ", not in the file");
        }
        if (c >= fileClasses_.size() || fileClasses_[c].match < 0) {
            renumbering->push_back(-1);
            if (s->SkipChunk() != 0) break;
            continue;
        }
        LoadOneUnit(static_cast<int>(c), renumbering);
    }
    if (i == nbUnits) ReportUnitRecordsPastCount(nbUnits);
    return 0;
}

int VLUnitFactory::LoadUnitsXml(std::vector<s32>* renumbering)
{
    VLSerialize* s = VLSerialize::Instance();
    VLXmlElement* units = s->GetCurrentElement();
    std::string name;
    if (!units || s->GetElementName(&name, units) != 0 || name != "Units") return VL_FAILED;
    const s32 version = s->GetAttributeInt(units, "Version");
    if (version > static_cast<s32>(kUnitsXmlVersion)) return VL_FAILED;
    const s32 nbUnits = s->GetAttributeInt(units, "NbUnits");
    const s32 nbClasses = s->GetAttributeInt(units, "NbClasses");
    VLXmlElement* table = s->FirstChildElement(units);
    if (!table) return VL_FAILED;
    VLXmlElement* c = s->FirstChildElement(table);
    StartAttributeBudget();
    for (s32 i = 0; i < nbClasses && c; ++i, c = s->NextSiblingElement(c)) {
        FileClass fc;
        if (version >= 0x20003) {
            s->GetAttributeString(&fc.name, c, "Name");
        } else {
            s->GetElementName(&fc.name, c);
        }
        fc.uid = s->GetAttributeId(c, "UID");
        s->GetAttributeString(&fc.script, c, "Script");
        fc.shareLua = s->GetAttributeInt(c, "ShareLua") != 0 ? 1 : 0;
        fc.parent = s->GetAttributeInt(c, "Parent");
        if (fc.parent < -1 || fc.parent >= i) {
            Log("Units: class " + std::to_string(i) + " names a parent that does not precede it", VL_LOG_ERROR);
            fc.parent = -1;
            fc.damaged = true;
        }
        if (fc.parent != -1) {
            if (!TakeAttributeBudget(fileClasses_[fc.parent].attributes.size())) return VL_FAILED;
            fc.attributes = fileClasses_[fc.parent].attributes;
        }
        fc.element = c;
        fc.inherited = fc.attributes.size();
        const s32 own = s->GetAttributeInt(c, "NbAttrs");
        VLXmlElement* a = s->FirstChildElement(c);
        a = a ? s->FirstChildElement(a) : nullptr;
        for (s32 k = 0; k < own && a; ++k, a = s->NextSiblingElement(a)) {
            if (!TakeAttributeBudget(1)) return VL_FAILED;
            FileAttribute attribute;
            attribute.uid = s->GetAttributeId(a, "UID");
            s->GetElementName(&attribute.baseName, a);
            attribute.element = a;
            fc.attributes.push_back(attribute);
        }
        if (a && own >= 0) ReportShortAttributeCount(fc, own, a);
        fc.nbAttrs = static_cast<u32>(fc.attributes.size());
        fileClasses_.push_back(std::move(fc));
    }
    MatchClasses();
    IndexXmlAttributeNames();
    VLXmlElement* u = s->NextSiblingElement(table);
    for (s32 i = 0; i < nbUnits && u; ++i, u = s->NextSiblingElement(u)) {
        if (StopsForQuit(static_cast<u32>(i))) break;
        const s32 cl = s->GetAttributeInt(u, "cl");
        const bool listed = cl >= 0 && cl < static_cast<s32>(fileClasses_.size());
        if (!listed) ReportUnitWithoutClass(u, cl);
        if (listed && fileClasses_[cl].match < 0) ReportUnknownClass(fileClasses_[cl], u);
        if (!listed || fileClasses_[cl].match < 0) {
            renumbering->push_back(-1);
            if (const u64 uid = SkippedXmlUid(u, listed ? &fileClasses_[cl] : nullptr)) skippedUids_.push_back(uid);
            continue;
        }
        s->SetCurrentElement(s->FirstChildElement(u));
        LoadOneUnit(cl, renumbering);
    }
    if (u && !VLQuitRequest::IsPending()) ReportUnitsPastCount(u, nbUnits);
    s->SetCurrentElement(units);
    return 0;
}

// The UID of a unit record the reader skips: references in the XML form name
// their targets by UID alone, and one to this unit is then known to be dropped
// with it rather than to name no unit.
u64 VLUnitFactory::SkippedXmlUid(VLXmlElement* record, const FileClass* fc)
{
    VLSerialize* s = VLSerialize::Instance();
    std::string uidName = "Uid";
    if (fc) {
        for (const FileAttribute& a : fc->attributes)
            if (a.uid == VLUnit::kUidUid) uidName = a.baseName;
    }
    const SUnitClassEntry* base = GetClass(0);
    const int attribute = base ? FindAttributeByUid(0, VLUnit::kUidUid) : -1;
    if (attribute < 0) return 0;
    const SAttributeEntry& entry = base->attributes[static_cast<std::size_t>(attribute)];
    if (!entry.readXml || entry.valueSize != sizeof(u64)) return 0;
    std::string name;
    for (VLXmlElement* e = s->FirstChildElement(record); e; e = s->NextSiblingElement(e)) {
        s->GetElementName(&name, e);
        if (name != uidName) continue;
        u64 uid = 0;
        entry.readXml(e, &uid, entry.valueSize);
        return uid;
    }
    return 0;
}

// A project of a great many units takes a while: a program asked to quit
// stops reading them, and what was read stays a whole project of fewer units.
bool VLUnitFactory::StopsForQuit(u32 unitNumber)
{
    if (!VLQuitRequest::IsPending()) return false;
    Log("Units: the program is quitting; the units from record " + std::to_string(unitNumber) + " on are not read",
        VL_LOG_WARN);
    return true;
}

int VLUnitFactory::LoadUnitRecord(VLUnit* unit, u32 version)
{
    auto it = classToFile_.find(unit->GetClassIndex());
    if (it == classToFile_.end()) return 0;
    FileClass& fc = fileClasses_[it->second];
    const u64 uid = unit->Uid();
    const std::string name = *unit->GetName();
    VLSerialize* s = VLSerialize::Instance();
    const int result = s->IsXML() ? LoadRecordXml(unit, fc) : LoadRecordBinary(unit, fc, version);
    // No unit bears UID 0, which references store for "no target": a record
    // that holds it leaves the unit the UID it drew.
    if (unit->Uid() == 0) unit->SetUid(uid);
    SyncUid(unit, uid);
    ListUnlistedUid();
    // A unit made for a load has no name yet, nor an entry to remove. It is
    // listed under the name read before it hears of its load, so that a
    // rename then (by its module object) moves its one entry.
    if (!name.empty()) NameMapRemove(name, unit->GetIndex());
    NameMapAdd(*unit->GetName(), unit->GetIndex());
    unit->OnLoaded();
    if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_UNIT_STATE, unit->GetIndex(), 0);
    return result;
}

// A value is read only where the file and the class agree on its type and
// element count; anything else is stepped over by the size the file gives it.
int VLUnitFactory::LoadRecordBinary(VLUnit* unit, FileClass& fc, u32 version)
{
    VLSerialize* s = VLSerialize::Instance();
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (version < 0x20000) {
        for (const FileAttribute& a : fc.attributes) {
            SAttributeEntry* entry = a.match >= 0 ? &cls->attributes[a.match] : nullptr;
            void* value = nullptr;
            int result = 0;
            if (entry && (entry->saved || entry->readWhenUnsaved) && GetValuePointer(entry, unit, &value) == 0 &&
                value && entry->readBinary) {
                result = entry->readBinary(value, entry->valueSize);
            } else if (!entry && a.uid == kFormerEmptyUid) {
                continue;
            } else if (!entry && a.uid == kFormerTableUid) {
                result = s->SkipClassTable();
            } else {
                result = s->SkipBlock();
            }
            // A value that does not read as stored leaves the stream inside
            // it: what follows would be read from the wrong bytes.
            if (result != 0) {
                s->ReportDamage("a value of unit " + UnitLabel(unit) +
                                " does not read as stored; the rest of its record is not read");
                s->SkipBytes(s->GetReadRemaining());
                return 0;
            }
        }
        return 0;
    }
    u8 countBytes[4];
    if (s->Read(countBytes, 4) != 0) return 0;
    VLByteReader countReader(countBytes, 4);
    const u32 n = countReader.ReadU32();
    // The buffer keeps the previous record's bytes: a record cut short would
    // read them as its own.
    if (n > s->GetReadRemaining()) {
        s->ReportDamage("the record of unit " + UnitLabel(unit) + " runs past the end of its chunk");
        s->SkipBytes(s->GetReadRemaining());
        return 0;
    }
    recordBytes_.resize(n);
    s->Read(recordBytes_.data(), n);
    // The unit's image, taken once the load is done, is about the record's size.
    unit->Image().reserve(n);
    VLByteReader in(recordBytes_.data(), n);
    const s32 index = unit->GetIndexValue();
    for (const FileAttribute& a : fc.attributes) {
        SAttributeEntry* entry = a.match >= 0 ? &cls->attributes[a.match] : nullptr;
        const bool sameType = entry && ReadsAs(a.type, entry->type);
        // Where the file recorded no count, the value was packed with the
        // count the class had then, which is the class's count now.
        const u32 count = a.countRecorded ? a.count : (sameType ? entry->count : 1u);
        const bool agrees = sameType && entry->count == count;
        void* value = nullptr;
        if (agrees && (entry->saved || entry->readWhenUnsaved) && GetValuePointer(entry, unit, &value) == 0 && value) {
            VLLocalManipulator m(index, entry);
            m->Unpack(value, &in, false);
        } else if (a.stored || version > 0x20000) {
            u32 size = 0;
            if (!VLAttributeManipulator::PackedSizeOf(a.type, count, in, &size) || !in.Skip(size)) {
                in.Skip(in.Remaining() + 1);
            }
        }
    }
    if (in.Failed()) s->ReportDamage("the values of unit " + UnitLabel(unit) + " run past the end of their record");
    return 0;
}

// A class table entry whose UID names an attribute of the class under another
// base name is reported; unit elements of either name read the attribute.
void VLUnitFactory::IndexXmlAttributeNames()
{
    VLSerialize* s = VLSerialize::Instance();
    for (FileClass& fc : fileClasses_) {
        if (fc.match < 0) continue;
        const SUnitClassEntry& cls = classes_[fc.match];
        for (std::size_t k = 0; k < fc.attributes.size(); ++k) {
            const FileAttribute& a = fc.attributes[k];
            fc.byName[a.baseName].push_back(k);
            if (a.match < 0 && k >= fc.inherited) ReportUnknownAttributeUid(fc, a);
            if (a.match < 0) continue;
            const std::string own = BaseAttributeName(cls.attributes[a.match].name);
            if (own == a.baseName) continue;
            fc.byName[own].push_back(k);
            s->ReportSlip(a.element, a.baseName,
                          "Unknown attribute name " + a.baseName + " in the table of class " + fc.name +
                              ", its UID " + HexId(a.uid) + " reads it as " + own);
        }
    }
}

std::size_t VLUnitFactory::FindXmlAttribute(const FileClass& fc, const std::string& name, std::size_t next)
{
    const auto it = fc.byName.find(name);
    if (it == fc.byName.end()) return fc.attributes.size();
    for (const std::size_t k : it->second)
        if (k >= next) return k;
    return it->second.front();
}

void VLUnitFactory::ReadXmlValue(VLUnit* unit, SUnitClassEntry* cls, const FileAttribute& a, VLXmlElement* element)
{
    SAttributeEntry* entry = a.match >= 0 ? &cls->attributes[a.match] : nullptr;
    void* value = nullptr;
    if (entry && (entry->saved || entry->readWhenUnsaved) && entry->readXml &&
        GetValuePointer(entry, unit, &value) == 0 && value) {
        valueElement_ = element;
        entry->readXml(element, value, entry->valueSize);
        valueElement_ = nullptr;
    }
}

// Each element is read as the next listed attribute of its name. An element of
// no listed name is reported and passed over, and the ones after it are still
// read; only after the last known element may it be the unit's module object's
// own data, read by that object.
int VLUnitFactory::LoadRecordXml(VLUnit* unit, FileClass& fc)
{
    VLSerialize* s = VLSerialize::Instance();
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    std::vector<std::pair<VLXmlElement*, std::string>> unknown;
    auto reportUnknown = [&] {
        for (const auto& [element, name] : unknown)
            s->ReportSlip(element, name, "Unknown element " + name + " in a unit of class " + fc.name + ", passed over");
        unknown.clear();
    };
    std::string name;
    std::size_t next = 0;
    for (VLXmlElement* e = s->GetCurrentElement(); e; e = s->NextSiblingElement(e)) {
        s->GetElementName(&name, e);
        const std::size_t k = FindXmlAttribute(fc, name, next);
        if (k == fc.attributes.size()) {
            unknown.emplace_back(e, name);
            continue;
        }
        reportUnknown();
        ReadXmlValue(unit, cls, fc.attributes[k], e);
        next = k + 1;
    }
    if (!unit->UnitExternal()) reportUnknown();
    return 0;
}

// A reference read by this load names its target by the target's record in
// the file; once records were skipped, that record's place among the units
// loaded is the target's number. A reference to a skipped unit, by its number
// or by its UID, is dropped
// (from its array, or left without target). Only this load's references are
// renumbered: the units of files loaded before keep theirs.
void VLUnitFactory::Reindex(const std::vector<s32>& list, std::size_t firstPending)
{
    std::vector<s32> place(list.size(), -1);
    s32 remaining = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != -1) place[i] = remaining++;
    }
    // A value read twice in one load queues its references twice; each is
    // renumbered once.
    std::unordered_set<VLUnitRef*> renumbered;
    std::sort(skippedUids_.begin(), skippedUids_.end());
    for (std::size_t i = firstPending; i < pending_.size(); ++i) {
        VLUnitRef* ref = pending_[i];
        const s32 target = ref->GetTargetIndex();
        if (target == -1) {
            // Named by UID alone: a skipped target goes without a target, as
            // by index.
            if (std::binary_search(skippedUids_.begin(), skippedUids_.end(), *ref->GetTargetUid()))
                ref->SetTargetUid(0);
            continue;
        }
        if (!renumbered.insert(ref).second) continue;
        if (target < 0 || static_cast<std::size_t>(target) >= list.size()) {
            // No record of the file: only the UID can name the target.
            ref->Renumber(-1);
        } else if (place[static_cast<std::size_t>(target)] == -1) {
            ref->SetTargetIndex(-1);
        } else {
            ref->Renumber(place[static_cast<std::size_t>(target)]);
        }
    }
    const int total = static_cast<int>(list.size());
    Log("Units reindexed (Total:" + std::to_string(total) + " remaining:" + std::to_string(remaining) +
            " eliminated:" + std::to_string(total - remaining) + ")",
        VL_LOG_WARN);
}

void VLUnitFactory::QueuePending(VLUnitRef* ref)
{
    ref->AddRef();
    pending_.push_back(ref);
    const VLSerialize* s = VLSerialize::Instance();
    if (!valueElement_ || !s) {
        pendingPlaces_.push_back(RefPlace{0, 0});
        return;
    }
    if (placeFiles_.empty() || placeFiles_.back() != s->GetCurrentPath()) placeFiles_.push_back(s->GetCurrentPath());
    pendingPlaces_.push_back(RefPlace{static_cast<u32>(placeFiles_.size()), s->LineOf(valueElement_)});
}

// The references are taken in order of UID, so that each UID is looked up
// once however many references seek it: a round of the main load's includes
// costs what its own references need, whatever the size of the table.
std::vector<s32> VLUnitFactory::FindTargetsByUid(const std::vector<VLUnitRef*>& refs)
{
    std::vector<s32> found(refs.size(), -1);
    std::vector<std::pair<u64, std::size_t>> sought;
    sought.reserve(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) sought.emplace_back(*refs[i]->GetTargetUid(), i);
    std::sort(sought.begin(), sought.end());
    s32 target = -1;
    for (std::size_t i = 0; i < sought.size(); ++i) {
        if (i == 0 || sought[i].first != sought[i - 1].first) {
            VLUnit* unit = FirstWithUid(sought[i].first);
            target = unit ? unit->GetIndex() : -1;
        }
        found[sought[i].second] = target;
    }
    return found;
}

void VLUnitFactory::ResolveReferences()
{
    if (pending_.empty()) return;
    std::vector<VLUnitRef*> pending;
    pending.swap(pending_);
    std::vector<RefPlace> places;
    places.swap(pendingPlaces_);
    // What the reference's own index and UID settle; true when its UID must
    // be looked up. It is asked again of a waiting reference, which may have
    // been queued twice and resolved at its first entry meanwhile.
    const auto settle = [this](VLUnitRef* ref) {
        const u64 uid = *ref->GetTargetUid();
        VLUnit* target = units_.At(ref->GetTargetIndex());
        if (uid == 0 && target) ref->SetTargetUid(target->Uid());
        return uid != 0 && (!target || target->Uid() != uid);
    };
    // One walk links and lets go of the references settled at hand; those
    // whose UID must be looked up wait and are looked up together. Linking
    // touches only the reference, its target and its array, so the order
    // between the two kinds changes nothing.
    std::vector<VLUnitRef*> sought;
    std::vector<RefPlace> soughtPlaces;
    // A reference leads to its target: the reference is asked for first, its
    // target once the reference has arrived.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (i + 2 * kResolveLookahead < pending.size()) {
            PrefetchBytes(pending[i + 2 * kResolveLookahead], sizeof(VLUnitRef));
        }
        if (i + kResolveLookahead < pending.size()) {
            if (const VLUnit* target = units_.At(pending[i + kResolveLookahead]->GetTargetIndex())) {
                target->PrefetchLinks();
            }
        }
        VLUnitRef* ref = pending[i];
        if (settle(ref)) {
            sought.push_back(ref);
            soughtPlaces.push_back(places[i]);
            continue;
        }
        ref->LinkTarget();
        ref->Release();
    }
    const std::vector<s32> found = FindTargetsByUid(sought);
    for (std::size_t i = 0; i < sought.size(); ++i) {
        VLUnitRef* ref = sought[i];
        if (settle(ref)) {
            if (found[i] != -1) {
                ref->ClearTarget();
                ref->SetTargetIndex(found[i]);
            } else {
                std::string text = "Unknown unit with id 0x" + HexId(*ref->GetTargetUid());
                if (IVLUnit* owner = ref->GetOwner()) text += " referenced by unit " + *owner->GetName();
                ReportUnknownTarget(ref, soughtPlaces[i], text);
                ref->ClearTarget();
            }
        }
        ref->LinkTarget();
        ref->Release();
    }
    placeFiles_.clear();
}

void VLUnitFactory::CheckHierarchy(int fromIndex) { CheckHierarchyFrom(fromIndex, false); }

// A round of the main load's includes checks the units it appended as a check
// of the whole table would: the units before them were checked by the rounds
// before, and each of those that has a parent is claimed by it.
void VLUnitFactory::CheckAppendedHierarchy(s32 first) { CheckHierarchyFrom(first, true); }

void VLUnitFactory::CheckHierarchyFrom(s32 fromIndex, bool earlierClaimed)
{
    IVLCore* core = HostCore();
    if (!check_ && !(core && core->IsEditorMode())) return;
    if (!units_.IsUsed(fromIndex)) return;
    std::unordered_set<s32> walked;
    if (earlierClaimed) {
        for (s32 slot = fromIndex; slot != -1; slot = units_.NextOf(slot)) walked.insert(slot);
    }
    const auto before = [&](s32 target) { return earlierClaimed && walked.count(target) == 0; };
    std::unordered_set<s32> claimed;
    std::unordered_set<s32> severalParents;
    // The units before the walk that a walked unit lists in vain, in the order met.
    std::vector<s32> severalBefore;
    for (s32 slot = fromIndex; slot != -1; slot = units_.NextOf(slot)) {
        VLUnit* unit = units_.At(slot);
        VLUnitRefArray& children = *unit->GetChildren();
        bool corrupted = false;
        for (int i = 0; i < children.Count();) {
            const s32 target = children.At(i)->GetTargetIndex();
            const bool valid = IsUnitIndexValid(target);
            const bool taken = valid && before(target) && units_.At(target)->GetParent() != -1;
            if (valid && !taken && claimed.insert(target).second) {
                ++i;
                continue;
            }
            if (!valid) {
                corrupted = true;
            } else if (severalParents.insert(target).second && before(target)) {
                severalBefore.push_back(target);
            }
            children.RemoveAt(i);
            unit->SetModified();
        }
        if (corrupted) {
            Log("Unit " + UnitLabel(unit) +
                    " is corrupted, but has recovered from this error. Consider saving the project to fix this problem.",
                VL_LOG_ERROR);
        }
    }
    const auto logSeveral = [this](VLUnit* unit) {
        Log("Unit " + UnitLabel(unit) +
                " has more than one parent, but has recovered from this error. Consider saving the project to fix "
                "this problem.",
            VL_LOG_ERROR);
    };
    for (s32 slot : severalBefore) logSeveral(units_.At(slot));
    if (severalParents.size() == severalBefore.size()) return;
    for (s32 slot = fromIndex; slot != -1; slot = units_.NextOf(slot)) {
        if (severalParents.count(slot) != 0) logSeveral(units_.At(slot));
    }
}

// The files queued by Include or LoadVLX load first, so that the steps below
// start their units with the rest of what the load brought: for an added
// load, the units appended from here on.
int VLUnitFactory::AfterLoad(bool additional) { return FinishLoad(additional, false); }

// A round of the main load's includes, or a load a script asked for, goes
// over the units it appends only: the units before them were started by the
// loads before, and a load that took their images and reset them again would
// cost the square of a chain of includes, and would reset units that are
// running. So would a rebuild of their roots, or a start of them, for a
// script that loads many small files one after another.
int VLUnitFactory::FinishLoad(bool additional, bool includeRound)
{
    const bool appending = additional || includeRound;
    const s32 last = appending ? units_.Tail() : -1;
    const bool rootsWereInOrder = rootsInTableOrder_;
    const std::vector<IncludedFile> included = LoadIncludes();
    const s32 start = last == -1 ? units_.Head() : units_.NextOf(last);
    ResolveReferences();
    // After a script's load, a unit before the appended ones that one of
    // them lists stays in that list: the roots are then rebuilt whole, which
    // gives the unit to the first unit that lists it.
    if (includeRound) {
        CheckAppendedHierarchy(start);
    } else {
        CheckHierarchy(start);
    }
    if (appending) {
        RebuildRootsOfAppended(start, rootsWereInOrder);
    } else {
        RebuildRoots();
    }
    {
        // One walk takes each unit's image and resets its run-time state,
        // while the unit is at hand.
        VLUnitTablePosition p(&units_);
        VLUnitLookahead unitAhead(units_, start, kImageLookahead);
        VLUnitLookahead refAhead(units_, start, kImageLookahead / 2);
        for (p.MoveTo(start); !p.IsEnd() && !VLQuitRequest::IsPending(); p.Next()) {
            if (const VLUnit* next = unitAhead.Step()) next->PrefetchState();
            if (const VLUnit* next = refAhead.Step()) next->PrefetchOwnRefs();
            VLUnit* unit = units_.At(p.Current());
            if (!unit->IsHidden()) TakeUnitImage(unit, true, nullptr);
            unit->Reset();
        }
    }
    // A program asked to quit starts none of what it read: the units stay
    // loaded and inactive until the unload releases them.
    if (VLQuitRequest::IsPending()) return 0;
    if (!additional) CreateAllClassSharedStates();
    // The units of an included file have their parents only from the rebuild
    // above: put under the named unit before it, every one of them would
    // leave its own parent. Under a running unit they start as they join it,
    // with their references resolved, their images taken and their state reset.
    ParentIncludes(included);
    if (appending) {
        EnableAppendedRoots(start);
    } else {
        EnableRoots();
    }
    {
        VLUnitTablePosition p(&units_);
        VLUnitLookahead ahead(units_, start, kRelayoutLookahead);
        for (p.MoveTo(start); !p.IsEnd(); p.Next()) {
            if (const VLUnit* next = ahead.Step()) __builtin_prefetch(next);
            units_.At(p.Current())->Relayout();
        }
    }
    if (additional) {
        if (IVLCore* core = HostCore()) {
            core->NotifyHost(VL_HOST_UNITS_CHANGED, 10, 0);
            core->NotifyHost(VL_HOST_UNITS_CHANGED, 1, 0);
        }
    }
    return 0;
}

void VLUnitFactory::RebaseUnitPaths(const std::string& oldDirectory, int fileIndex)
{
    IVLCore* core = HostCore();
    VLSerialize* s = VLSerialize::Instance();
    if (!core || !core->IsEditorMode() || !s) return;
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) {
        VLUnit* unit = units_.At(slot);
        if (unit->VlxIndex() != fileIndex) continue;
        SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
        for (std::size_t i = 0; i < cls->attributes.size(); ++i) {
            SAttributeEntry* entry = &cls->attributes[i];
            if (entry->type != ATTRIBUTE_PATH && entry->type != ATTRIBUTE_PATHS) continue;
            void* value = nullptr;
            if (GetValuePointer(entry, unit, &value) != 0 || !value) continue;
            std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(slot, entry);
            for (u32 j = 0; j < entry->count; ++j) {
                const u8* cursor = static_cast<const u8*>(m->GetElement(value, static_cast<int>(j)));
                if (!cursor) continue;
                std::string text;
                m->ElementToText(&text, &cursor, static_cast<int>(j));
                if (text.empty()) continue;
                const std::string absolute = (text.size() > 1 && text[1] == ':') ? text : oldDirectory + text;
                std::string relative;
                s->GetRelativePath(slot, absolute, &relative);
                m->ElementFromText(value, relative, static_cast<int>(j));
            }
            CommitAttribute(unit, entry->uid);
        }
    }
}

} // namespace vlx
