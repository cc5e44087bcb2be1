#pragma once
#include <string>
#include <vector>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// An element of the XML form of a vlx file, or the document itself as the
// parent of the top-level elements. Opaque outside the serialiser.
class VLXmlElement;

// The vlx file being read or written: raw reads and writes (binary form),
// elements and attributes (XML form), and paths relative to a vlx file's
// directory. Unit index -1 stands for the main project file.
class IVLSerialize : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSerialize;

    virtual int GetAbsolutePath(int unitIndex, const std::string& path, std::string* out) = 0;
    virtual int GetRelativePath(int unitIndex, const std::string& path, std::string* out) = 0;
    virtual int Write(const void* data, u32 size) = 0;
    virtual int Read(void* buffer, u32 size) = 0;
    virtual int SplitList(const std::string& text, std::vector<std::string>* out) = 0;
    virtual int ExtractFileTitle(std::string* out, const std::string& path) = 0;
    virtual int GetMainDirectory(std::string* out) = 0;
    virtual bool HasFileChanged(const std::string& path) = 0;
    virtual bool IsXML() = 0;
    virtual VLXmlElement* GetCurrentElement() = 0;
    virtual int SetAttributeId(VLXmlElement* element, const char* name, const u64* id) = 0;
    virtual int SetAttributeBool(VLXmlElement* element, const char* name, bool value) = 0;
    virtual int SetAttributeString(VLXmlElement* element, const char* name, const std::string& value) = 0;
    virtual int SetAttributeFloat(VLXmlElement* element, const char* name, float value) = 0;
    virtual int SetAttributeUInt(VLXmlElement* element, const char* name, u32 value) = 0;
    virtual int SetAttributeInt(VLXmlElement* element, const char* name, s32 value) = 0;
    virtual VLXmlElement* AddElementById(VLXmlElement* parent, const u64* id) = 0;
    virtual VLXmlElement* AddElementString(VLXmlElement* parent, const std::string& name) = 0;
    virtual VLXmlElement* AddElement(VLXmlElement* parent, const char* name) = 0;
    virtual s32 GetAttributeInt(VLXmlElement* element, const char* name) = 0;
    virtual float GetAttributeFloat(VLXmlElement* element, const char* name) = 0;
    virtual int GetAttributeString(std::string* out, VLXmlElement* element, const char* name) = 0;
    virtual bool GetAttributeBool(VLXmlElement* element, const char* name) = 0;
    virtual u64 GetAttributeId(VLXmlElement* element, const char* name) = 0;
    virtual int GetElementName(std::string* out, VLXmlElement* element) = 0;
    virtual u64 GetElementId(VLXmlElement* element) = 0;
    virtual VLXmlElement* FirstChildElement(VLXmlElement* node) = 0;
    virtual VLXmlElement* NextSiblingElement(VLXmlElement* element) = 0;
    // The vlx file being read or written, for messages about its content;
    // empty when none is.
    virtual int GetCurrentFile(std::string* out) = 0;

protected:
    ~IVLSerialize() = default;
};

// Result codes of the vlx files beside VL_E_SERIALIZE (no vlx file open) and
// VL_E_SERIALIZE_SIZE (a stored value of another byte count).
enum VLSerializeResult : int {
    VL_E_NOTVLX = 0x40001, // magic or version of a binary file refused
    VL_E_CHUNK = 0x40002,  // a chunk of another id, of a newer version, or of a corrupt size
};

} // namespace vlx
