/*
 * Moves attribute values between memory and the file the serialiser singleton has open, as bytes
 * of the binary form or as attributes "v", "v0", "v1" ... of an XML element. Binary writers
 * assemble a whole value, count first, in a VLByteWriter and pass it to the serialiser in one
 * Write. Binary readers pull raw bytes back and decode them with VLByteReader. XML readers keep
 * what they parse but report, through ReportSlip, text that is not a number, ids not written in
 * upper-case hexadecimal, and attributes they pass over. Unit references go through the link
 * installed with SetUnitRefLink; without one, references write as id 0 or as empty arrays, and
 * reads set nothing.
 */
#include "VLValueEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "VLSerialize.h"
#include "VLUnitRefLink.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLXmlLimits.h"

namespace vlx {

namespace {

// Null until SetUnitRefLink is called; each reference encoding checks it, or takes a count of 0,
// before any call through it.
VLUnitRefLink* g_refLink = nullptr;

// Looked up on every call, so each function works on whatever file the current instance has open.
VLSerialize* Serializer() { return VLSerialize::Instance(); }

// Returns VL_E_SERIALIZE when there is no serialiser; otherwise the result of its Write.
int WriteBytes(const VLByteWriter& out)
{
    VLSerialize* s = Serializer();
    return s ? s->Write(out.Data(), out.Size()) : VL_E_SERIALIZE;
}

int ReadBytes(void* buffer, u32 size)
{
    VLSerialize* s = Serializer();
    return s ? s->Read(buffer, size) : VL_E_SERIALIZE;
}

// The four bytes are decoded by VLByteReader, not copied into the integer, so their order is the
// one the reader defines.
int ReadU32(u32* value)
{
    u8 bytes[4];
    const int result = ReadBytes(bytes, sizeof bytes);
    if (result != 0) return result;
    VLByteReader in(bytes, sizeof bytes);
    *value = in.ReadU32();
    return 0;
}

// The byte count that starts a value, refused when the file does not hold that
// many bytes: the rest of the chunk is then stepped over.
int ReadCount(u32* count)
{
    const int result = ReadU32(count);
    if (result != 0) return result;
    VLSerialize* s = Serializer();
    // For example, a count of 12 with 40 bytes left is accepted; a count of 1000 with 40 left
    // steps over 1000 bytes and fails with VL_E_READ.
    if (*count <= s->GetReadRemaining()) return 0;
    s->SkipBytes(*count);
    return VL_E_READ;
}

// Which attributes a reader takes: "v" when readsV, and "v0" up to the one
// before "v" + indexed.
std::string ReadNames(bool readsV, u32 indexed)
{
    // For example, readsV with indexed 3 gives "v (the count) and v0 to v2"; readsV with indexed 0
    // gives "v"; neither gives "no attribute".
    std::string names = readsV ? (indexed > 0 ? "v (the count) and " : "v") : "";
    if (indexed == 1) names += "v0";
    if (indexed > 1) names += "v0 to " + VLValueEncoding::IndexedName(indexed - 1);
    return names.empty() ? "no attribute" : names;
}

// The index of a list attribute "v0", "v1" ... as the writer names them (no
// leading zeros). No element holds more attributes than the XML limit, so an
// index at or past it names no place a written list has.
bool ListIndex(const std::string& name, u32* index)
{
    // Refuses "v" alone, names not starting with 'v', and leading zeros such as "v01", so each
    // index has only one spelling; "v0" passes because it is two characters.
    if (name.size() < 2 || name[0] != 'v' || (name[1] == '0' && name.size() > 2)) return false;
    *index = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        *index = *index * 10 + static_cast<u32>(name[i] - '0');
        // The name is refused as soon as the digits read so far reach the limit, before any
        // further digit is taken.
        if (*index >= static_cast<u32>(VLXmlLimits::kMaxAttributes)) return false;
    }
    return true;
}

// True for "v0" up to "v" + (indexed - 1); with indexed 0, no name passes.
bool IsReadIndex(const std::string& name, u32 indexed)
{
    u32 index = 0;
    return ListIndex(name, &index) && index < indexed;
}

// The attributes of a value's element that its reader passes over: a single
// number written as "v" instead of "v0" would read as 0 without a word.
void ReportUnreadNames(VLSerialize* s, VLXmlElement* element, bool readsV, u32 indexed)
{
    std::vector<std::string> names;
    s->GetAttributeNames(element, &names);
    for (const std::string& name : names) {
        // "v" passes only when the reader takes it; any other name must be an index below indexed.
        // ReadIntegersXml with byteSize 8 passes readsV false and indexed 2, so "v", "v2" and "x"
        // are reported, while "v0" and "v1" are not.
        if (name == "v" ? readsV : IsReadIndex(name, indexed)) continue;
        const std::string attribute = s->ElementName(element);
        s->ReportSlip(element, "unread " + attribute + " " + name,
                      "Attribute " + attribute + ": " + name + " is not read, its value is read from " +
                          ReadNames(readsV, indexed));
    }
}

// Space and the characters '\t' to '\r', the set isspace takes in the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool OnlyBlanksFrom(const char* c)
{
    while (IsBlank(*c)) ++c;
    return *c == '\0';
}

// Optional blanks, one optional sign, at least one digit, then only blanks: " -12 " passes, while
// "12.5", "1e3" and "+" do not.
bool IsWholeNumber(const std::string& text)
{
    const char* c = text.c_str();
    while (IsBlank(*c)) ++c;
    if (*c == '+' || *c == '-') ++c;
    if (*c < '0' || *c > '9') return false;
    while (*c >= '0' && *c <= '9') ++c;
    return OnlyBlanksFrom(c);
}

// A number attribute whose text is not one reads as its leading digits, or 0;
// that value stays, and the text is reported.
void CheckNumberText(VLSerialize* s, VLXmlElement* element, const std::string& name, bool whole,
                     const std::string& readAs)
{
    std::string text;
    s->GetAttributeString(&text, element, name.c_str());
    // An empty text is let through without a report; so is any text that parses the way the check
    // asks.
    if (text.empty() || (whole ? IsWholeNumber(text) : VLValueEncoding::IsNumberText(text.c_str()))) return;
    const std::string attribute = s->ElementName(element);
    // A text such as "2.5" in a whole-number attribute is called "not a whole number"; a text such
    // as "abc" is called "not a number".
    const char* kind = whole && VLValueEncoding::IsNumberText(text.c_str()) ? "a whole number" : "a number";
    s->ReportSlip(element, "number " + attribute + " " + name,
                  "Attribute " + attribute + ": " + name + "=\"" + text + "\" is not " + kind + ", read as " + readAs);
}

// The value GetAttributeInt returned is kept even when the text is reported, and the report names
// that value.
s32 ReadInteger(VLSerialize* s, VLXmlElement* element, const std::string& name)
{
    const s32 value = s->GetAttributeInt(element, name.c_str());
    CheckNumberText(s, element, name, true, std::to_string(value));
    return value;
}

// "%g" gives at most six significant digits; the text only feeds report messages.
std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Ids and bytes are written with 0-9 and A-F: any other character reads as a
// digit of another value, a lower-case letter included.
void CheckHexText(VLSerialize* s, VLXmlElement* element, const std::string& name, const std::string& text,
                  const char* reads)
{
    // An empty text also passes.
    if (text.find_first_not_of("0123456789ABCDEF") == std::string::npos) return;
    const std::string attribute = s->ElementName(element);
    s->ReportSlip(element, "hexadecimal",
                  "Attribute " + attribute + ": " + name + "=\"" + text +
                      "\" is not written with 0-9 and A-F only (lower-case letters are no hexadecimal digits here), "
                      "it reads as another " +
                      reads);
}

// The text is checked first, for the report only; the id returned is whatever GetAttributeId
// parses.
u64 ReadId(VLSerialize* s, VLXmlElement* element, const std::string& name)
{
    std::string text;
    s->GetAttributeString(&text, element, name.c_str());
    CheckHexText(s, element, name, text, "id");
    return s->GetAttributeId(element, name.c_str());
}

// One more than the highest index among the element's attributes "v0", "v1" ...
u32 IndexedAttributeEnd(VLSerialize* s, VLXmlElement* element)
{
    std::vector<std::string> names;
    s->GetAttributeNames(element, &names);
    u32 end = 0;
    for (const std::string& name : names) {
        u32 index = 0;
        // For example, attributes "v", "v0" and "v4" give 5: the gap at v1 to v3 does not lower
        // the end.
        if (ListIndex(name, &index) && index >= end) end = index + 1;
    }
    return end;
}

// The count "v" announces, cut at the highest index present: a damaged count
// never makes more elements than the element names, while an element missing
// below that index reads as empty.
u32 AnnouncedCount(VLSerialize* s, VLXmlElement* element, u32 attributesPerElement)
{
    // A missing, zero or negative count gives 0. For pairs (attributesPerElement 2), "v0" to "v4"
    // give an end of 5 and (5 + 1) / 2 = 3 pairs, so an odd last index still counts a pair; with
    // "v"="10" the result is 3.
    const s32 count = ReadInteger(s, element, "v");
    if (count <= 0) return 0;
    const u32 present = (IndexedAttributeEnd(s, element) + attributesPerElement - 1) / attributesPerElement;
    return static_cast<u32>(count) < present ? static_cast<u32>(count) : present;
}

// Exact only for '0'-'9' and 'A'-'F'; any other character gives a value outside 0 to 15, which
// CheckHexText has already reported.
int HexDigit(char c) { return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : c - '0'; }

} // namespace

// Only the pointer is kept, and it is not deleted here; passing null turns reference encoding off
// for later calls.
void VLValueEncoding::SetUnitRefLink(VLUnitRefLink* link) { g_refLink = link; }

std::string VLValueEncoding::IndexedName(u32 index) { return "v" + std::to_string(index); }

// strtod must take at least one character, and only blanks may follow: " 1e3 " passes, "12abc" and
// "" do not.
bool VLValueEncoding::IsNumberText(const char* text)
{
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && OnlyBlanksFrom(end);
}

// Each set is a function-local static built on the first call, so every caller receives the same
// object.
const VLValueEncoding::Set& VLValueEncoding::Integers()
{
    static const Set set = {&WriteFixed, &ReadFixed, &WriteIntegersXml, &ReadIntegersXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::Floats()
{
    static const Set set = {&WriteFixed, &ReadFixed, &WriteFloatsXml, &ReadFloatsXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::Booleans()
{
    static const Set set = {&WriteFixed, &ReadFixed, &WriteBooleansXml, &ReadBooleansXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::Data()
{
    static const Set set = {&WriteFixed, &ReadFixed, &WriteHexXml, &ReadHexXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::String()
{
    static const Set set = {&WriteString, &ReadString, &WriteStringXml, &ReadStringXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::UnitRef()
{
    static const Set set = {&WriteUnitRef, &ReadUnitRef, &WriteUnitRefXml, &ReadUnitRefXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::UnitRefArray()
{
    static const Set set = {&WriteUnitRefArray, &ReadUnitRefArray, &WriteUnitRefArrayXml, &ReadUnitRefArrayXml};
    return set;
}

const VLValueEncoding::Set& VLValueEncoding::StringArray()
{
    static const Set set = {&WriteStringArray, &ReadStringArray, &WriteStringArrayXml, &ReadStringArrayXml};
    return set;
}

// ---------------------------------------------------------------- binary

int VLValueEncoding::WriteFixed(const void* value, u32 byteSize)
{
    VLByteWriter out;
    out.WriteU32(byteSize);
    out.WriteBytes(value, byteSize);
    return WriteBytes(out);
}

// A failing ReadBytes passes its result through; the value may then be partly filled.
int VLValueEncoding::ReadFixed(void* value, u32 byteSize)
{
    u32 count = 0;
    const int result = ReadU32(&count);
    if (result != 0) return result;
    if (count != byteSize) return VL_E_SERIALIZE_SIZE;
    return ReadBytes(value, byteSize);
}

// WriteString32 frames the string; ReadString hands the same framing to the serialiser's own
// ReadString.
int VLValueEncoding::WriteString(const void* value, u32)
{
    VLByteWriter out;
    out.WriteString32(*static_cast<const std::string*>(value));
    return WriteBytes(out);
}

int VLValueEncoding::ReadString(void* value, u32)
{
    VLSerialize* s = Serializer();
    return s ? s->ReadString(static_cast<std::string*>(value)) : VL_E_SERIALIZE;
}

// The count is always 8; without a link the id written is 0, which ReadUnitRef treats as no
// target.
int VLValueEncoding::WriteUnitRef(const void* value, u32)
{
    VLByteWriter out;
    out.WriteU32(8);
    out.WriteU64(g_refLink ? g_refLink->GetTargetUid(value) : 0);
    return WriteBytes(out);
}

// The stored count is read and passed over: eight id bytes are taken whatever it says.
int VLValueEncoding::ReadUnitRef(void* value, u32)
{
    u32 count = 0;
    int result = ReadU32(&count);
    if (result != 0) return result;
    u8 bytes[8];
    result = ReadBytes(bytes, sizeof bytes);
    if (result != 0) return result;
    VLByteReader in(bytes, sizeof bytes);
    const u64 uid = in.ReadU64();
    // An id of 0 leaves the reference as it was instead of making it pending.
    if (uid != 0 && g_refLink) g_refLink->SetPending(value, uid);
    return 0;
}

// Run-time targets are dropped before the count is taken, so the count covers only the saved ids:
// three references, one of them run-time, give 16.
int VLValueEncoding::WriteUnitRefArray(const void* value, u32)
{
    VLByteWriter uids;
    const std::size_t count = g_refLink ? g_refLink->GetCount(value) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!g_refLink->IsRunTimeTarget(value, i)) uids.WriteU64(g_refLink->GetElementUid(value, i));
    }
    VLByteWriter out;
    out.WriteU32(uids.Size());
    out.WriteBytes(uids.Data(), uids.Size());
    WriteBytes(out);
    return 0;
}

int VLValueEncoding::ReadUnitRefArray(void* value, u32)
{
    // Emptied before reading, so the array never keeps earlier references in front of the file's;
    // without a link the bytes are still read, then dropped.
    if (g_refLink) g_refLink->Clear(value);
    u32 count = 0;
    int result = ReadCount(&count);
    if (result != 0) return result;
    // A count of 20 reads 16 bytes, appends two ids, and steps over the remaining 4.
    std::vector<u8> bytes(count / 8 * 8);
    result = ReadBytes(bytes.data(), static_cast<u32>(bytes.size()));
    if (result != 0) return result;
    VLByteReader in(bytes.data(), bytes.size());
    while (g_refLink && in.Remaining() >= 8) g_refLink->AppendPending(value, in.ReadU64());
    return Serializer()->SkipBytes(count % 8);
}

int VLValueEncoding::WriteStringArray(const void* value, u32)
{
    const auto& strings = *static_cast<const std::vector<std::string>*>(value);
    VLByteWriter body;
    for (const std::string& text : strings) body.WriteString32(text);
    VLByteWriter out;
    out.WriteU32(body.Size());
    out.WriteBytes(body.Data(), body.Size());
    WriteBytes(out);
    return 0;
}

// Emptied first, as the XML form does, so that a default never accumulates
// in front of the stored strings across saves.
int VLValueEncoding::ReadStringArray(void* value, u32)
{
    auto& strings = *static_cast<std::vector<std::string>*>(value);
    strings.clear();
    u32 total = 0;
    int result = ReadCount(&total);
    if (result != 0) return result;
    std::vector<u8> bytes(total);
    result = ReadBytes(bytes.data(), total);
    if (result != 0) return result;
    VLByteReader in(bytes.data(), bytes.size());
    // Strings are taken until the buffer is used up; one running past its end stops the read with
    // VL_E_READ, keeping the strings already read.
    while (in.Remaining() > 0) {
        std::string text;
        if (!in.ReadString32(&text)) {
            Serializer()->ReportDamage("a string list does not add up to its byte count");
            return VL_E_READ;
        }
        strings.push_back(text);
    }
    return 0;
}

int VLValueEncoding::WritePositionPairs(const std::vector<s32>& xy)
{
    VLByteWriter out;
    // The count covers only whole pairs: five values give 16, and the fifth is not written.
    out.WriteU32(static_cast<u32>(xy.size() / 2 * 8));
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        out.WriteS32(xy[i]);
        out.WriteS32(xy[i + 1]);
    }
    return WriteBytes(out);
}

// A count that is not a multiple of 8 holds count / 8 pairs; the bytes over
// are stepped over so that the next value is read from its own start.
int VLValueEncoding::ReadPositionPairs(std::vector<s32>* xy)
{
    xy->clear();
    u32 count = 0;
    int result = ReadCount(&count);
    if (result != 0) return result;
    // A count of 20 reads 16 bytes as two pairs and steps over 4; an empty buffer skips ReadBytes.
    std::vector<u8> bytes(count / 8 * 8);
    if (!bytes.empty()) {
        result = ReadBytes(bytes.data(), static_cast<u32>(bytes.size()));
        if (result != 0) return result;
    }
    VLByteReader in(bytes.data(), bytes.size());
    while (in.Remaining() >= 8) {
        xy->push_back(in.ReadS32());
        xy->push_back(in.ReadS32());
    }
    return Serializer()->SkipBytes(count % 8);
}

// ---------------------------------------------------------------- XML

int VLValueEncoding::WriteIntegersXml(VLXmlElement* element, const void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // One attribute per four bytes: 12 bytes give v0 to v2; any bytes past a multiple of four are
    // not written.
    for (u32 i = 0; i < byteSize / 4; ++i) {
        s32 v;
        // memcpy reads the value whatever the alignment of the storage.
        std::memcpy(&v, static_cast<const u8*>(value) + 4 * i, 4);
        s->SetAttributeInt(element, IndexedName(i).c_str(), v);
    }
    return 0;
}

int VLValueEncoding::ReadIntegersXml(VLXmlElement* element, void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    for (u32 i = 0; i < byteSize / 4; ++i) {
        const s32 v = ReadInteger(s, element, IndexedName(i));
        std::memcpy(static_cast<u8*>(value) + 4 * i, &v, 4);
    }
    // readsV is false, so a "v" written by another encoding is reported.
    ReportUnreadNames(s, element, false, byteSize / 4);
    return 0;
}

int VLValueEncoding::WriteFloatsXml(VLXmlElement* element, const void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    for (u32 i = 0; i < byteSize / 4; ++i) {
        float v;
        std::memcpy(&v, static_cast<const u8*>(value) + 4 * i, 4);
        s->SetAttributeFloat(element, IndexedName(i).c_str(), v);
    }
    return 0;
}

int VLValueEncoding::ReadFloatsXml(VLXmlElement* element, void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    for (u32 i = 0; i < byteSize / 4; ++i) {
        const std::string name = IndexedName(i);
        const float v = s->GetAttributeFloat(element, name.c_str());
        CheckNumberText(s, element, name, false, FloatText(v));
        std::memcpy(static_cast<u8*>(value) + 4 * i, &v, 4);
    }
    ReportUnreadNames(s, element, false, byteSize / 4);
    return 0;
}

int VLValueEncoding::WriteBooleansXml(VLXmlElement* element, const void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    const u8* bytes = static_cast<const u8*>(value);
    // One attribute per byte; any nonzero byte is written as true.
    for (u32 i = 0; i < byteSize; ++i) s->SetAttributeBool(element, IndexedName(i).c_str(), bytes[i] != 0);
    return 0;
}

int VLValueEncoding::ReadBooleansXml(VLXmlElement* element, void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    u8* bytes = static_cast<u8*>(value);
    // Each attribute is parsed as an integer, and any nonzero value is stored as 1.
    for (u32 i = 0; i < byteSize; ++i) bytes[i] = ReadInteger(s, element, IndexedName(i)) != 0 ? 1 : 0;
    ReportUnreadNames(s, element, false, byteSize);
    return 0;
}

// The last byte first, so that a little-endian number reads as plain hexadecimal.
int VLValueEncoding::WriteHexXml(VLXmlElement* element, const void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    const u8* bytes = static_cast<const u8*>(value);
    std::string text;
    // Bytes {0x34, 0x12} give "1234".
    for (u32 i = byteSize; i-- > 0;) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    return s->SetAttributeString(element, "v", text);
}

// A text shorter than two digits per byte reads as if padded with '0'.
int VLValueEncoding::ReadHexXml(VLXmlElement* element, void* value, u32 byteSize)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    std::string text;
    s->GetAttributeString(&text, element, "v");
    CheckHexText(s, element, "v", text, "value");
    ReportUnreadNames(s, element, true, 0);
    u8* bytes = static_cast<u8*>(value);
    std::size_t at = 0;
    // The text is walked from its start while the bytes fill from the last: with byteSize 2, "12"
    // gives bytes[1] = 0x12 and bytes[0] = 0. Digits beyond two per byte are ignored.
    for (u32 i = byteSize; i-- > 0;) {
        const char high = at < text.size() ? text[at] : '0';
        const char low = at + 1 < text.size() ? text[at + 1] : '0';
        at += 2;
        bytes[i] = static_cast<u8>(HexDigit(high) * 16 + HexDigit(low));
    }
    return 0;
}

int VLValueEncoding::WriteStringXml(VLXmlElement* element, const void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    return s->SetAttributeString(element, "v", *static_cast<const std::string*>(value));
}

int VLValueEncoding::ReadStringXml(VLXmlElement* element, void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // Reported before reading; the returned result is that of GetAttributeString.
    ReportUnreadNames(s, element, true, 0);
    return s->GetAttributeString(static_cast<std::string*>(value), element, "v");
}

int VLValueEncoding::WriteUnitRefXml(VLXmlElement* element, const void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // Without a link, id 0 is written.
    const u64 uid = g_refLink ? g_refLink->GetTargetUid(value) : 0;
    return s->SetAttributeId(element, "v", &uid);
}

int VLValueEncoding::ReadUnitRefXml(VLXmlElement* element, void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // An id of 0 leaves the reference untouched, as in the binary read.
    const u64 uid = ReadId(s, element, "v");
    ReportUnreadNames(s, element, true, 0);
    if (uid != 0 && g_refLink) g_refLink->SetPending(value, uid);
    return 0;
}

int VLValueEncoding::WriteUnitRefArrayXml(VLXmlElement* element, const void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    std::vector<u64> uids;
    const std::size_t count = g_refLink ? g_refLink->GetCount(value) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!g_refLink->IsRunTimeTarget(value, i)) uids.push_back(g_refLink->GetElementUid(value, i));
    }
    // The count is of saved ids only, so v0 onward run without gaps.
    s->SetAttributeInt(element, "v", static_cast<s32>(uids.size()));
    for (u32 i = 0; i < uids.size(); ++i) s->SetAttributeId(element, IndexedName(i).c_str(), &uids[i]);
    return 0;
}

int VLValueEncoding::ReadUnitRefArrayXml(VLXmlElement* element, void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // Without a link, nothing is read or reported and the array keeps its content.
    if (!g_refLink) return 0;
    g_refLink->Clear(value);
    // The announced count is cut at the highest index present, so a damaged "v" cannot append more
    // references than the element names.
    const u32 count = AnnouncedCount(s, element, 1);
    for (u32 i = 0; i < count; ++i) g_refLink->AppendPending(value, ReadId(s, element, IndexedName(i)));
    ReportUnreadNames(s, element, true, count);
    return 0;
}

int VLValueEncoding::WriteStringArrayXml(VLXmlElement* element, const void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    const auto& strings = *static_cast<const std::vector<std::string>*>(value);
    s->SetAttributeInt(element, "v", static_cast<s32>(strings.size()));
    for (u32 i = 0; i < strings.size(); ++i) s->SetAttributeString(element, IndexedName(i).c_str(), strings[i]);
    return 0;
}

int VLValueEncoding::ReadStringArrayXml(VLXmlElement* element, void* value, u32)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    auto& strings = *static_cast<std::vector<std::string>*>(value);
    // Strings past the count are dropped; the others are overwritten from v0 onward.
    strings.resize(AnnouncedCount(s, element, 1));
    for (u32 i = 0; i < strings.size(); ++i) s->GetAttributeString(&strings[i], element, IndexedName(i).c_str());
    ReportUnreadNames(s, element, true, static_cast<u32>(strings.size()));
    return 0;
}

int VLValueEncoding::WritePositionPairsXml(VLXmlElement* element, const std::vector<s32>& xy)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // "v" counts pairs, while the indices count single values: pair k sits at v(2k) and v(2k+1),
    // so two points give "v"="2" and v0 to v3.
    s->SetAttributeInt(element, "v", static_cast<s32>(xy.size() / 2));
    for (u32 i = 0; i + 1 < xy.size(); i += 2) {
        s->SetAttributeInt(element, IndexedName(i).c_str(), xy[i]);
        s->SetAttributeInt(element, IndexedName(i + 1).c_str(), xy[i + 1]);
    }
    return 0;
}

int VLValueEncoding::ReadPositionPairsXml(VLXmlElement* element, std::vector<s32>* xy)
{
    VLSerialize* s = Serializer();
    if (!s) return VL_E_SERIALIZE;
    // Two attributes per pair, so the cut uses the highest single index rounded up to a whole
    // pair.
    const u32 pairs = AnnouncedCount(s, element, 2);
    xy->resize(static_cast<std::size_t>(pairs) * 2);
    for (u32 i = 0; i < xy->size(); ++i) (*xy)[i] = ReadInteger(s, element, IndexedName(i));
    // Every x and y index is read, so the unread check takes twice the pair count.
    ReportUnreadNames(s, element, true, static_cast<u32>(xy->size()));
    return 0;
}

} // namespace vlx
