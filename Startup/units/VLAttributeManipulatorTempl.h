#pragma once
// The operations of a manipulator whose value is `count` elements of T. For
// trivially copyable T the packed form is the elements' bytes.
#include <cstring>
#include <type_traits>
#include <vector>
#include "VLAttributeManipulator.h"

namespace vlx {

template <class T>
class VLAttributeManipulatorTempl : public VLAttributeManipulator {
public:
    using VLAttributeManipulator::VLAttributeManipulator;

    void Init() override { entry_->valueSize = RawSize(); }

    u32 GetPackedSize(const void*) override { return RawSize(); }

    bool GetPackedSizeAt(const VLByteReader& in, u32* size) override
    {
        *size = RawSize();
        return in.Remaining() >= *size;
    }

    void Pack(const void* value, VLByteWriter* out) override
    {
        if constexpr (std::is_trivially_copyable_v<T>) out->WriteBytes(value, RawSize());
    }

    bool Unpack(void* value, VLByteReader* in, bool compareOnly) override
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            const u32 size = RawSize();
            const u8* stored = in->Peek(size);
            if (!in->Skip(size)) return false;
            if (size == 0) return true;
            // The stored bytes are made valid in a copy: on the stack for the
            // usual small values.
            u8 small[kSmallValue];
            std::vector<u8> large;
            u8* bytes = small;
            if (size > kSmallValue) {
                large.assign(stored, stored + size);
                bytes = large.data();
            } else {
                std::memcpy(small, stored, size);
            }
            Normalise(bytes, size);
            const bool equal = std::memcmp(value, bytes, size) == 0;
            if (!compareOnly && !equal) std::memcpy(value, bytes, size);
            return equal;
        } else {
            return false;
        }
    }

    void* GetElement(void* value, int element) override
    {
        if (element < 0 || static_cast<u32>(element) >= ElementCount()) return nullptr;
        return static_cast<T*>(value) + element;
    }

    void* CreateValue() override { return new T[ElementCount()](); }

    void* CloneValue(const void* value) override
    {
        const T* source = static_cast<const T*>(value);
        T* copy = new T[ElementCount()];
        for (u32 i = 0; i < ElementCount(); ++i) copy[i] = source[i];
        return copy;
    }

    void FreeClone(void* copy) override { delete[] static_cast<T*>(copy); }

    void SetElement(void* values, int element, const void* source) override
    {
        if (T* target = static_cast<T*>(GetElement(values, element))) *target = *static_cast<const T*>(source);
    }

protected:
    // Elements in memory: count, or one for types whose value is a single object.
    virtual u32 ElementCount() const { return Count(); }
    u32 RawSize() const { return ElementCount() * static_cast<u32>(sizeof(T)); }
    // Stored bytes made valid for T before they are compared or copied.
    virtual void Normalise(u8*, std::size_t) {}

private:
    static constexpr u32 kSmallValue = 64;
};

} // namespace vlx
