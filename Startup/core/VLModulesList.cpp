// The module list of a project file, read in editor mode and written with every save.
#include <cctype>
#include <vector>
#include "HostCore.h"
#include "VLModules.h"
#include "files/VLSerialize.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

namespace vlx {

namespace {

// Passed to ReadChunkHeader when reading and written into the chunk header when saving. The XML
// reader turns away a Version attribute above kModuleListVersion, compared as unsigned.
const u32 kModuleListChunkId = 3;
const u32 kModuleListVersion = 0x10000;
const char kModuleListElement[] = "Modules";

// False when there is no host core, so the list is then skipped rather than read.
bool EditorMode()
{
    IVLCore* core = HostCore();
    return core && core->IsEditorMode();
}

} // namespace

// With no serialiser this returns 0 and reads nothing.
int VLModules::ReadModuleList()
{
    VLSerialize* file = VLSerialize::Instance();
    if (!file) return 0;
    // Outside editor mode the list is passed over so the next reader starts on the following
    // block. In XML the current element moves only if it is the list, and in binary the next chunk
    // is skipped only when NextChunk succeeds.
    if (!EditorMode()) {
        if (file->IsXML()) {
            // A hand-written file may leave the list out: the element after
            // the properties is then the units, which must still be read.
            VLXmlElement* current = file->GetCurrentElement();
            std::string name;
            if (current) file->GetElementName(&name, current);
            if (current && name == kModuleListElement) file->SetCurrentElement(file->NextSiblingElement(current));
        } else if (file->NextChunk(false, -1) == 0) {
            file->SkipChunk();
        }
        return 0;
    }
    return file->IsXML() ? ReadModuleListXML() : ReadModuleListBinary();
}

int VLModules::ReadModuleListBinary()
{
    VLSerialize* file = VLSerialize::Instance();
    int result = file->NextChunk(false, -1);
    if (result != 0) return result;
    result = file->ReadChunkHeader(kModuleListChunkId, kModuleListVersion, nullptr);
    if (result != 0) return result;
    // Only the records the count gives are taken, so that bytes after them
    // reach the chunk check.
    VLByteReader in = file->PeekReader();
    // The record count is followed by a 32-bit word that is read and ignored.
    const u32 count = in.ReadU32();
    in.ReadU32();
    referencedModules_.clear();
    // Every record takes at least 16 bytes: a count beyond what remains is damage.
    if (in.Failed() || count > in.Remaining() / 16) {
        file->ReportDamage("module list count out of range");
        return VL_E_SERIALIZE_SIZE;
    }
    for (u32 i = 0; i < count; ++i) {
        ReferencedModule module;
        // Each record holds a 64-bit id, a 32-bit name size, an ignored 32-bit word, then that
        // many name bytes.
        module.id = in.ReadU64();
        const u32 nameBytes = in.ReadU32();
        in.ReadU32();
        if (in.Failed() || nameBytes > in.Remaining()) {
            file->ReportDamage("module list record cut short");
            return VL_E_SERIALIZE_SIZE;
        }
        std::string name(nameBytes, '\0');
        in.ReadBytes(name.data(), nameBytes);
        // Only the bytes before the first zero are kept, which drops the padding that
        // WriteModuleList adds.
        name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
        module.name = name;
        referencedModules_.push_back(module);
    }
    // Consumes only the bytes the reader used: the count, the ignored word and the records.
    return file->SkipBytes(static_cast<u32>(in.Position()));
}

int VLModules::ReadModuleListXML()
{
    VLSerialize* file = VLSerialize::Instance();
    VLXmlElement* block = file->GetCurrentElement();
    std::string name;
    if (block) file->GetElementName(&name, block);
    // Returns 1 and leaves the current element in place when it is not the list or its version is
    // newer.
    if (!block || name != kModuleListElement) return 1;
    if (static_cast<u32>(file->GetAttributeInt(block, "Version")) > kModuleListVersion) return 1;
    const s32 count = file->GetAttributeInt(block, "NbModules");
    referencedModules_.clear();
    VLXmlElement* child = file->FirstChildElement(block);
    // Stops at the NbModules count or the last child, whichever comes first. A count of zero or
    // below reads nothing.
    for (s32 i = 0; i < count && child; ++i, child = file->NextSiblingElement(child)) {
        ReferencedModule module;
        module.id = file->GetAttributeId(child, "UID");
        file->GetElementName(&module.name, child);
        referencedModules_.push_back(module);
    }
    // Moves past the list so the next reader starts at the element after it.
    file->SetCurrentElement(file->NextSiblingElement(block));
    return 0;
}

int VLModules::WriteModuleList()
{
    VLSerialize* file = VLSerialize::Instance();
    if (!file) return VL_E_SERIALIZE;
    if (file->IsXML()) {
        // Each module becomes a child element named by its file name and carrying its id as UID.
        // The reader takes that element name back as the module name.
        VLXmlElement* block = file->AddElement(file->GetXMLDocument(), kModuleListElement);
        if (!block) return VL_E_SERIALIZE;
        file->SetAttributeInt(block, "Version", static_cast<s32>(kModuleListVersion));
        file->SetAttributeInt(block, "NbModules", static_cast<s32>(modules_.size()));
        for (const ModuleEntry& entry : modules_) {
            VLXmlElement* child = file->AddElement(block, entry.fileName.c_str());
            if (!child) return VL_E_SERIALIZE;
            file->SetAttributeId(child, "UID", &entry.moduleId);
        }
        return 0;
    }
    int result = file->BeginChunk();
    if (result != 0) return result;
    VLByteWriter out;
    VLChunkHeader header;
    header.id = kModuleListChunkId;
    header.version = kModuleListVersion;
    header.Encode(&out);
    out.WriteU32(static_cast<u32>(modules_.size()));
    out.WriteU32(0);
    for (const ModuleEntry& entry : modules_) {
        // The length is rounded down to a multiple of 4 and then 4 is added, which leaves at least
        // one zero byte. Example: "abc" (3) gives 0 + 4 = 4 bytes, and "abcd" (4) gives 4 + 4 = 8.
        const u32 nameBytes = (static_cast<u32>(entry.fileName.size()) & ~3u) + 4;
        out.WriteU64(entry.moduleId);
        out.WriteU32(nameBytes);
        out.WriteU32(0);
        std::string field = entry.fileName;
        field.resize(nameBytes, '\0');
        out.WriteBytes(field.data(), nameBytes);
    }
    result = file->Write(out.Data(), out.Size());
    // EndChunk runs even when Write failed, and the write error takes precedence in the result.
    const int ended = file->EndChunk();
    return result != 0 ? result : ended;
}

} // namespace vlx
