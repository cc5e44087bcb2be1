#pragma once
// Knows how a value of one attribute type lies in memory and how it becomes
// text and the packed form of unit images and binary unit records. Made for
// one attribute (and one unit, or -1) by the factory function of its type,
// used for a few calls and deleted.
//
// Packed values are read through a bounded reader: a value that does not fit
// in what is left sets the reader's failure and leaves the attribute as it was.
#include <cstddef>
#include <memory>
#include <string>
#include "SAttributeEntry.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLByteWriter.h"

namespace vlx {

class VLAttributeManipulator {
public:
    VLAttributeManipulator(s32 unitIndex, SAttributeEntry* entry) : unitIndex_(unitIndex), entry_(entry) {}
    virtual ~VLAttributeManipulator() = default;

    // Sets the entry's valueSize and its four serialiser functions.
    virtual void Init() = 0;
    // The text of the element at the cursor; moves the cursor on for the
    // types made of fixed-size elements.
    virtual void ElementToText(std::string* out, const u8** cursor, int element) = 0;
    virtual void ElementFromText(void* value, const std::string& text, int element) = 0;
    virtual u32 GetPackedSize(const void* value) = 0;
    // The size of the packed value at the reader's position; false when it
    // cannot be read or does not fit in what is left.
    virtual bool GetPackedSizeAt(const VLByteReader& in, u32* size) = 0;
    virtual void Pack(const void* value, VLByteWriter* out) = 0;
    // True when the packed value equals the current one; unless compareOnly,
    // the value becomes the packed one. A value that does not fit fails the reader.
    virtual bool Unpack(void* value, VLByteReader* in, bool compareOnly) = 0;
    // Null for an element outside the value.
    virtual void* GetElement(void* value, int element) = 0;
    // A value of this attribute holding its defaults (dynamic attributes).
    virtual void* CreateValue() = 0;
    virtual void* CloneValue(const void* value) = 0;
    // Destroys a value made by CreateValue or CloneValue.
    virtual void FreeClone(void* copy) = 0;
    virtual void SetElement(void* values, int element, const void* source) = 0;

    // The factory function of each type code; null outside 0-15.
    static ManipulatorFactory FactoryFor(s32 type);
    static std::unique_ptr<VLAttributeManipulator> Make(s32 unitIndex, SAttributeEntry* entry);
    // Room a manipulator of any type takes.
    static constexpr std::size_t kLocalSize = 32;
    // A manipulator built in storage of kLocalSize bytes, aligned for any
    // object (VLLocalManipulator); null for an unknown type.
    static VLAttributeManipulator* MakeAt(void* storage, s32 unitIndex, SAttributeEntry* entry);
    // The packed size of a value of this type and element count, read at the
    // reader's position; how files step over values of attributes they hold
    // under another declaration.
    static bool PackedSizeOf(s32 type, u32 count, const VLByteReader& in, u32* size);

protected:
    u32 Count() const { return entry_->count; }
    void Install(const VLValueEncoding::Set& set)
    {
        entry_->writeBinary = set.writeBinary;
        entry_->readBinary = set.readBinary;
        entry_->writeXml = set.writeXml;
        entry_->readXml = set.readXml;
    }

    s32 unitIndex_;
    SAttributeEntry* entry_;
};

} // namespace vlx
