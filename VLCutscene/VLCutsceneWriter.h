#pragma once
// Writes a Timeline's stored data: binary fields gathered and handed to the
// serialiser in one write, or elements and attributes of the XML form.
#include <string>
#include "vlx/IVLSerialize.h"
#include "vlx/VLByteWriter.h"

namespace vlx {

class VLCutsceneWriter {
public:
    explicit VLCutsceneWriter(IVLSerialize* serialize) : serialize_(serialize), xml_(serialize->IsXML()) {}

    IVLSerialize* Serialize() const { return serialize_; }
    bool IsXml() const { return xml_; }

    void U32(u32 value) { bytes_.WriteU32(value); }
    void F32(float value);
    void U64(u64 value) { bytes_.WriteU64(value); }
    void String(const std::string& text) { bytes_.WriteString32(text); }
    // The gathered binary fields go to the serialiser.
    int Flush();

    // XML: the element of the event being written; kinds add theirs below it.
    VLXmlElement* Element() const { return element_; }
    void SetElement(VLXmlElement* element) { element_ = element; }
    // XML: a kind's own element below the event's, opened with its "Version" attribute.
    VLXmlElement* AddKindElement(const char* name, u32 version);

private:
    IVLSerialize* serialize_;
    bool xml_;
    VLByteWriter bytes_;
    VLXmlElement* element_ = nullptr;
};

} // namespace vlx
