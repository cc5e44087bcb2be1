/*
 * Registered property descriptors are kept by id, alongside the values loaded from a project's
 * Properties block in binary or XML form. A load parses the block into a map and keeps, per id,
 * the first value seen across loads. RegisterProperty fills the variable from config.ini when the
 * key is there, and otherwise from the loaded value. A project's values therefore reach a variable
 * only if loading comes before registration. Saving writes every registered descriptor, using the
 * kept loaded value when there is one and the live variable otherwise. Release at stage 2 drops
 * both maps.
 */
#include "VLProperties.h"

#include <cstring>
#include <vector>
#include "HostCore.h"
#include "files/VLFile.h"
#include "VLIniFileFactory.h"
#include "VLLog.h"
#include "files/VLSerialize.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLIniFile.h"
#include "vlx/IVLIniFileFactory.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLPropertyUpdater.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

namespace vlx {

namespace {

constexpr u32 kChunkId = 0;
// Binary blocks with a header version below this are read in the older layout, which has three
// extra texts per record.
constexpr u32 kBlockVersion = 0x00010001;
constexpr s32 kXmlVersion = 65537;
const char* const kXmlName = "Properties";

// Smallest stored property: id (4 + 8 bytes) and type (4 + 4 bytes) before a
// value that may take no bytes; older blocks add three texts of 4 bytes at least.
constexpr u32 kSmallestRecord = 20;
constexpr u32 kSmallestOldRecord = 32;

// The 32-bit byte count in front of a fixed-size field.
int ReadFixedCount(VLByteReader* in, u32 expected, std::string* problem)
{
    const u32 count = in->ReadU32();
    if (in->Failed()) {
        *problem = "truncated";
        return VL_E_CHUNK;
    }
    // A wrong count is a size error rather than truncation, and either one ends the parse.
    if (count != expected) {
        *problem = "a field of " + std::to_string(count) + " bytes where " + std::to_string(expected) + " belong";
        return VL_E_SERIALIZE_SIZE;
    }
    return VL_OK;
}

// A text keeps its bytes up to the first zero byte among them, as every
// reader of stored strings does.
std::string UpToZero(const std::string& text)
{
    // strlen stops at the first zero. A text with no zero is kept whole, since c_str adds one
    // after the last byte.
    return text.substr(0, std::strlen(text.c_str()));
}

} // namespace

int VLProperties::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLProperties>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLProperties::Init(int stage)
{
    return VL_OK;
}

VLProperties::~VLProperties()
{
    ForgetConfig();
}

int VLProperties::Release(int stage)
{
    // Stage 2 empties descriptors and loaded values so the next load starts with none. Stage 3
    // only closes config.ini.
    if (stage == 2) {
        descriptors_.clear();
        loadedValues_.clear();
    }
    // config.ini is read again for the next project load, so that edits made
    // while the program runs reach it.
    if (stage == 2 || stage == 3) ForgetConfig();
    return VL_OK;
}

int VLProperties::Update(float dt)
{
    return VL_OK;
}

const std::string& VLProperties::ConfigPath()
{
    // The path is cached once found. An empty result means no file service or no start directory,
    // and it is tried again on the next call. The host's file service is asked before VLFile's
    // instance.
    if (!configPath_.empty()) return configPath_;
    IVLFile* file = HostQuery<IVLFile>();
    if (!file) file = VLFile::Instance();
    std::string start;
    if (file && file->GetStartDirectory(&start) == VL_OK) configPath_ = start + "config.ini";
    return configPath_;
}

IVLIniFile* VLProperties::Config()
{
    // Opened on first use and kept until ForgetConfig. A null result from OpenIniFile is not
    // cached, so the next call tries again.
    if (config_) return config_;
    IVLIniFileFactory* factory = HostQuery<IVLIniFileFactory>();
    if (!factory) factory = VLIniFileFactory::Instance();
    if (!factory) return nullptr;
    const std::string& path = ConfigPath();
    // Without a start directory there is no config.ini to read.
    if (path.empty()) return nullptr;
    config_ = factory->OpenIniFile(path);
    return config_;
}

void VLProperties::ForgetConfig()
{
    // Nulling after the release keeps the destructor and Release from releasing the same file
    // twice.
    if (config_) config_->Release();
    config_ = nullptr;
}

bool VLProperties::ReadFromConfig(IVLIniFile* ini, const VLPropertyDesc& desc)
{
    // Returns false for a null file or variable, a missing key or an unknown type, which sends the
    // caller to the loaded value instead. A bool is true for any nonzero integer.
    if (!ini || !desc.value || !ini->HasKey(desc.category, desc.key)) return false;
    switch (desc.type) {
    case VL_PROP_INT:
        *static_cast<s32*>(desc.value) = ini->GetInt(desc.category, desc.key);
        return true;
    case VL_PROP_STRING:
        ini->GetString(static_cast<std::string*>(desc.value), desc.category, desc.key);
        return true;
    case VL_PROP_BOOL:
        *static_cast<bool*>(desc.value) = ini->GetInt(desc.category, desc.key) != 0;
        return true;
    case VL_PROP_FLOAT:
        *static_cast<float*>(desc.value) = ini->GetFloat(desc.category, desc.key);
        return true;
    default:
        return false;
    }
}

int VLProperties::RegisterProperty(const VLPropertyDesc* desc)
{
    if (!desc) return VL_BADARGUMENT;
    Entry entry;
    entry.desc = *desc;

    // config.ini is read once for all the registrations of a load: a large
    // file read at each of them made the start-up quadratic.
    if (ReadFromConfig(Config(), *desc)) {
        if (desc->updater) desc->updater->OnPropertyChanged(desc);
    } else {
        auto loaded = loadedValues_.find(desc->id);
        if (loaded != loadedValues_.end()) {
            loaded->second.WriteTo(desc->value, desc->type);
            entry.stored = loaded->second;
            entry.loaded = true;
        }
    }

    // emplace leaves an existing entry with the same id in place, so the first registration of an
    // id stays.
    descriptors_.emplace(desc->id, std::move(entry));
    return VL_OK;
}

std::vector<VLPropertyDesc> VLProperties::GetDescriptors() const
{
    std::vector<VLPropertyDesc> out;
    for (const auto& entry : descriptors_) out.push_back(entry.second.desc);
    return out;
}

int VLProperties::GetProperty(const u64* id, VLPropertyRef* out)
{
    if (!id) return VL_FAILED;
    auto found = descriptors_.find(*id);
    if (found == descriptors_.end()) return VL_FAILED;
    // out may be null to test only whether the id is registered. After ForgetOwner the value given
    // back is null.
    if (out) {
        out->value = found->second.desc.value;
        out->type = found->second.desc.type;
    }
    return VL_OK;
}

int VLProperties::ForgetOwner(const u64* id)
{
    if (!id) return VL_FAILED;
    auto found = descriptors_.find(*id);
    if (found == descriptors_.end()) return VL_FAILED;
    Entry& entry = found->second;
    // When nothing was loaded, the variable's current value is captured before it is let go, so a
    // later save still writes it. An entry that was loaded keeps its loaded value.
    if (!entry.loaded && entry.desc.value) {
        entry.stored = VLPropertyValue::FromVariable(entry.desc.value, entry.desc.type);
        entry.loaded = true;
    }
    entry.desc.value = nullptr;
    entry.desc.updater = nullptr;
    return VL_OK;
}

int VLProperties::LoadProperties()
{
    VLSerialize* file = VLSerialize::Instance();
    if (!file) return VL_E_SERIALIZE;
    return file->IsXML() ? LoadXml(file) : LoadBinary(file);
}

int VLProperties::SaveProperties()
{
    VLSerialize* file = VLSerialize::Instance();
    if (!file) return VL_E_SERIALIZE;
    return file->IsXML() ? SaveXml(file) : SaveBinary(file);
}

int VLProperties::LoadBinary(VLSerialize* file)
{
    int result = file->NextChunk(false, -1);
    if (result != VL_OK) return result;
    u32 version = 0;
    result = file->ReadChunkHeader(kChunkId, kBlockVersion, &version);
    if (result != VL_OK) return result;

    // The serialiser bounds what remains by the chunk's end, so the payload
    // is parsed from a copy; only the bytes the records used are consumed, and
    // the chunk check sees any that follow them.
    std::vector<u8> payload;
    result = file->PeekRemaining(&payload);
    if (result != VL_OK) return result;
    VLByteReader in(payload.data(), payload.size());
    ValueMap values;
    std::string problem;
    // When parsing fails the whole remainder is consumed, so the serialiser moves to the chunk's
    // end.
    u32 consumed = static_cast<u32>(payload.size());
    if (ParseBinaryBlock(&in, version, &values, &problem) == VL_OK) {
        consumed = static_cast<u32>(in.Position());
    } else {
        // Reading stops at the damage, since nothing after it can be found in
        // step; what was read before it is the project's all the same.
        LogProblem("Properties block damaged, " + std::to_string(values.size()) + " properties kept: " + problem);
    }
    // Values read before a failure are kept as well.
    KeepFirstValues(values);
    return file->SkipBytes(consumed);
}

int VLProperties::ParseBinaryBlock(VLByteReader* in, u32 version, ValueMap* out, std::string* problem)
{
    const u32 count = in->ReadU32();
    in->Skip(4);
    if (in->Failed()) {
        *problem = "no property count";
        return VL_E_CHUNK;
    }
    const bool current = version >= kBlockVersion;
    const u32 smallest = current ? kSmallestRecord : kSmallestOldRecord;
    // Example: a current block with 100 bytes left allows at most 100 / 20 = 5 records. With a
    // count of 6, each pass checks for bytes left and stops once they run out.
    const bool countFits = count <= in->Remaining() / smallest;
    // Every record takes bytes or ends the reading, so even a count far
    // beyond the block ends with the block.
    for (u32 i = 0; i < count; ++i) {
        if (!countFits && in->Remaining() == 0) {
            *problem = "a count of " + std::to_string(count) + " properties, " + std::to_string(i) + " present";
            return VL_E_CHUNK;
        }
        std::string unused;
        // The older layout puts a label and a category before the id and a third text after the
        // type, and none of them is kept.
        if (!current) {
            in->ReadString32(&unused); // label
            in->ReadString32(&unused); // category
        }
        int result = ReadFixedCount(in, 8, problem);
        if (result != VL_OK) return result;
        const u64 id = in->ReadU64();
        result = ReadFixedCount(in, 4, problem);
        if (result != VL_OK) return result;
        const s32 type = in->ReadS32();
        if (!current) in->ReadString32(&unused);
        if (in->Failed()) {
            *problem = "truncated";
            return VL_E_CHUNK;
        }

        VLPropertyValue value;
        // An unknown type reads no value bytes and stores a default value, so the next record is
        // taken to start right after the type.
        switch (type) {
        case VL_PROP_INT:
            result = ReadFixedCount(in, 4, problem);
            value = VLPropertyValue::FromInt(in->ReadS32());
            break;
        case VL_PROP_STRING: {
            std::string text;
            in->ReadString32(&text);
            value = VLPropertyValue::FromString(UpToZero(text));
            break;
        }
        case VL_PROP_BOOL:
            result = ReadFixedCount(in, 1, problem);
            value = VLPropertyValue::FromBool(in->ReadU8() != 0);
            break;
        case VL_PROP_FLOAT:
            result = ReadFixedCount(in, 4, problem);
            value = VLPropertyValue::FromFloat(in->ReadFloat());
            break;
        default:
            break;
        }
        // A wrong value count is only acted on here, after the value bytes were already read into
        // a value that is then discarded.
        if (result != VL_OK) return result;
        if (in->Failed()) {
            *problem = "truncated";
            return VL_E_CHUNK;
        }
        // Within one block the first record of a duplicated id wins.
        out->emplace(id, value);
    }
    return VL_OK;
}

int VLProperties::LoadXml(VLSerialize* file)
{
    VLXmlElement* block = file->GetCurrentElement();
    if (!block) return VL_FAILED;
    std::string name;
    file->GetElementName(&name, block);
    if (name != kXmlName || file->GetAttributeInt(block, "Version") > kXmlVersion) return VL_FAILED;

    const s32 count = file->GetAttributeInt(block, "Number");
    ValueMap values;
    VLXmlElement* child = file->FirstChildElement(block);
    // Stops at the Number count or the last child, whichever comes first.
    for (s32 i = 0; i < count && child; ++i, child = file->NextSiblingElement(child)) {
        const u64 id = file->GetAttributeId(child, "UID");
        VLPropertyValue value;
        switch (file->GetAttributeInt(child, "Type")) {
        case VL_PROP_INT: value = VLPropertyValue::FromInt(file->GetAttributeInt(child, "Value")); break;
        case VL_PROP_STRING: {
            std::string text;
            file->GetAttributeString(&text, child, "Value");
            // Unlike the binary reader, the XML text is not cut at a zero byte.
            value = VLPropertyValue::FromString(text);
            break;
        }
        case VL_PROP_BOOL: value = VLPropertyValue::FromBool(file->GetAttributeBool(child, "Value")); break;
        case VL_PROP_FLOAT: value = VLPropertyValue::FromFloat(file->GetAttributeFloat(child, "Value")); break;
        default: break;
        }
        values.emplace(id, value);
    }
    KeepFirstValues(values);
    // Moves past the block so the next reader starts at the element after it.
    file->SetCurrentElement(file->NextSiblingElement(block));
    return VL_OK;
}

int VLProperties::SaveBinary(VLSerialize* file)
{
    int result = file->BeginChunk();
    if (result != VL_OK) return result;

    VLByteWriter out;
    VLChunkHeader header;
    header.id = kChunkId;
    header.version = kBlockVersion;
    header.Encode(&out);
    out.WriteU32(static_cast<u32>(descriptors_.size()));
    // The zero word matches the 4 bytes ParseBinaryBlock skips after the count.
    out.WriteU32(0);
    for (const auto& [id, entry] : descriptors_) {
        // Each record is written in the current layout with a byte count before every fixed field,
        // as ReadFixedCount expects on reading.
        out.WriteU32(8);
        out.WriteU64(id);
        out.WriteU32(4);
        out.WriteS32(entry.desc.type);
        const VLPropertyValue value = ValueToSave(entry);
        switch (entry.desc.type) {
        case VL_PROP_INT:
            out.WriteU32(4);
            out.WriteS32(value.AsInt());
            break;
        case VL_PROP_STRING: out.WriteString32(value.AsString()); break;
        case VL_PROP_BOOL:
            out.WriteU32(1);
            out.WriteU8(value.AsBool() ? 1 : 0);
            break;
        case VL_PROP_FLOAT: {
            const float f = value.AsFloat();
            u32 bits;
            // The float's bits are copied unchanged into a 32-bit word.
            std::memcpy(&bits, &f, sizeof bits);
            out.WriteU32(4);
            out.WriteU32(bits);
            break;
        }
        default: break;
        }
    }
    result = file->Write(out.Data(), out.Size());
    // EndChunk runs even when Write failed, and the write error takes precedence in the result.
    const int ended = file->EndChunk();
    return result != VL_OK ? result : ended;
}

int VLProperties::SaveXml(VLSerialize* file)
{
    VLXmlElement* block = file->AddElement(file->GetXMLDocument(), kXmlName);
    if (!block) return VL_E_SERIALIZE;
    file->SetAttributeInt(block, "Version", kXmlVersion);
    file->SetAttributeInt(block, "Number", static_cast<s32>(descriptors_.size()));
    for (const auto& [id, entry] : descriptors_) {
        // The element is named by the descriptor's key. LoadXml ignores the name and identifies
        // each property by its UID.
        VLXmlElement* child = file->AddElement(block, entry.desc.key.c_str());
        if (!child) return VL_E_SERIALIZE;
        file->SetAttributeId(child, "UID", &id);
        file->SetAttributeInt(child, "Type", entry.desc.type);
        const VLPropertyValue value = ValueToSave(entry);
        switch (entry.desc.type) {
        case VL_PROP_INT: file->SetAttributeInt(child, "Value", value.AsInt()); break;
        case VL_PROP_STRING: file->SetAttributeString(child, "Value", value.AsString()); break;
        case VL_PROP_BOOL: file->SetAttributeBool(child, "Value", value.AsBool()); break;
        case VL_PROP_FLOAT: file->SetAttributeFloat(child, "Value", value.AsFloat()); break;
        default: break;
        }
    }
    return VL_OK;
}

void VLProperties::KeepFirstValues(const ValueMap& values)
{
    // emplace never overwrites, so a value from an earlier load, not yet cleared by Release at
    // stage 2, wins over a later one for the same id.
    for (const auto& [id, value] : values) loadedValues_.emplace(id, value);
}

void VLProperties::LogProblem(const std::string& text)
{
    IVLLog* log = VLLog::Instance();
    // VLLog's instance is tried before the host's log. Without either, the message is dropped.
    if (!log) log = HostQuery<IVLLog>();
    if (log) log->Error(text.c_str(), 0);
}

VLPropertyValue VLProperties::ValueToSave(const Entry& entry) const
{
    // A loaded value is converted to the descriptor's registered type. Without one, the value is
    // read from the live variable.
    if (entry.loaded) return entry.stored.ConvertedTo(entry.desc.type);
    return VLPropertyValue::FromVariable(entry.desc.value, entry.desc.type);
}

} // namespace vlx
