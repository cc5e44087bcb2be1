#pragma once
// Reads a Timeline's stored data: binary fields at the serialiser's position,
// or attributes of the current XML element. Binary reads never trust a
// stored count or length: texts are taken in pieces as the data delivers
// them, so a damaged length costs no more memory than the data holds, and
// the first read that fails makes every later one fail (loops over stored
// counts then stop).
#include <string>
#include "vlx/IVLSerialize.h"
#include "vlx/VLTypes.h"

namespace vlx {

class VLCutsceneReader {
public:
    explicit VLCutsceneReader(IVLSerialize* serialize);

    IVLSerialize* Serialize() const { return serialize_; }
    bool IsXml() const { return xml_; }
    bool Failed() const { return failed_; }

    u32 U32();
    s32 S32() { return static_cast<s32>(U32()); }
    float F32();
    u64 U64();
    // A u32 byte count and the bytes.
    bool String(std::string* out);
    bool Skip(u32 count);
    bool SkipString();

    // XML: the element the event or kind being read takes its attributes from.
    VLXmlElement* Element() const { return element_; }
    void SetElement(VLXmlElement* element) { element_ = element; }

private:
    bool Fill(void* buffer, u32 size);

    IVLSerialize* serialize_;
    bool xml_;
    bool failed_ = false;
    VLXmlElement* element_ = nullptr;
};

} // namespace vlx
