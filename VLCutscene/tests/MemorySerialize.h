/*
 * Serves reads from the bytes given at construction through a VLByteReader and appends every write
 * to a string that a test reads back through Written. IsXML answers false, so a VLCutsceneWriter
 * made on it takes the binary path; every XML method does nothing and returns 0, null or false.
 */
#pragma once
// The binary side of a serialiser over bytes in memory: what a Timeline reads
// and writes at its position in a unit's data. Reads stop at the end of the
// bytes as the host's stop at the end of a unit's chunk.
#include <string>
#include <vector>
#include "vlx/IVLSerialize.h"
#include "vlx/VLByteReader.h"

namespace cutscenetest {

class MemorySerialize final : public vlx::IVLSerialize {
public:
    MemorySerialize() = default;
    // bytes_ is declared before reader_, so the string is moved in first and the reader is built
    // over its buffer; swapping those two members would point the reader at a string not yet
    // built.
    explicit MemorySerialize(std::string bytes) : bytes_(std::move(bytes)), reader_(bytes_.data(), bytes_.size()) {}

    const std::string& Written() const { return written_; }

    // Only the IVLSerialize identifier is answered; any other gets a null pointer and 2.
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSerialize>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    // Paths come back unchanged in both directions; the comma expression stores the path and then
    // returns 0.
    int GetAbsolutePath(int, const std::string& path, std::string* out) override { return *out = path, 0; }
    int GetRelativePath(int, const std::string& path, std::string* out) override { return *out = path, 0; }
    int Write(const void* data, vlx::u32 size) override
    {
        // Every Write call adds to the same string, so the output of successive flushes is laid
        // end to end.
        written_.append(static_cast<const char*>(data), size);
        return 0;
    }
    // 0 when ReadBytes succeeds, 1 otherwise; the host-style failure is what stops a Timeline's
    // read at the end of the bytes.
    int Read(void* buffer, vlx::u32 size) override { return reader_.ReadBytes(buffer, size) ? 0 : 1; }
    int SplitList(const std::string&, std::vector<std::string>*) override { return 0; }
    int ExtractFileTitle(std::string*, const std::string&) override { return 0; }
    int GetMainDirectory(std::string*) override { return 0; }
    bool HasFileChanged(const std::string&) override { return false; }
    int GetCurrentFile(std::string* out) override { return out->clear(), 0; }
    // VLCutsceneWriter reads this once in its constructor to choose between binary and XML
    // writing.
    bool IsXML() override { return false; }
    // No XML tree exists here: each element call yields null and each attribute call is a no-op.
    vlx::VLXmlElement* GetCurrentElement() override { return nullptr; }
    int SetAttributeId(vlx::VLXmlElement*, const char*, const vlx::u64*) override { return 0; }
    int SetAttributeBool(vlx::VLXmlElement*, const char*, bool) override { return 0; }
    int SetAttributeString(vlx::VLXmlElement*, const char*, const std::string&) override { return 0; }
    int SetAttributeFloat(vlx::VLXmlElement*, const char*, float) override { return 0; }
    int SetAttributeUInt(vlx::VLXmlElement*, const char*, vlx::u32) override { return 0; }
    int SetAttributeInt(vlx::VLXmlElement*, const char*, vlx::s32) override { return 0; }
    vlx::VLXmlElement* AddElementById(vlx::VLXmlElement*, const vlx::u64*) override { return nullptr; }
    vlx::VLXmlElement* AddElementString(vlx::VLXmlElement*, const std::string&) override { return nullptr; }
    vlx::VLXmlElement* AddElement(vlx::VLXmlElement*, const char*) override { return nullptr; }
    vlx::s32 GetAttributeInt(vlx::VLXmlElement*, const char*) override { return 0; }
    float GetAttributeFloat(vlx::VLXmlElement*, const char*) override { return 0; }
    int GetAttributeString(std::string*, vlx::VLXmlElement*, const char*) override { return 0; }
    bool GetAttributeBool(vlx::VLXmlElement*, const char*) override { return false; }
    vlx::u64 GetAttributeId(vlx::VLXmlElement*, const char*) override { return 0; }
    int GetElementName(std::string*, vlx::VLXmlElement*) override { return 0; }
    vlx::u64 GetElementId(vlx::VLXmlElement*) override { return 0; }
    vlx::VLXmlElement* FirstChildElement(vlx::VLXmlElement*) override { return nullptr; }
    vlx::VLXmlElement* NextSiblingElement(vlx::VLXmlElement*) override { return nullptr; }

private:
    std::string bytes_;
    vlx::VLByteReader reader_;
    // Everything passed to Write, in order; reads never consume from it.
    std::string written_;
};

} // namespace cutscenetest
