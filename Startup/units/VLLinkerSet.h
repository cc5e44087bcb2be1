#pragma once
// The linkers of one unit: each reference that targets it. Most units have
// one or two, kept in place without touching the heap; a unit many units
// point at (a parent, a layer) keeps them in an open-addressing table, which
// shrinks again as they leave.
#include <cstddef>
#include <cstdint>

namespace vlx {

class IVLLinker;

class VLLinkerSet {
public:
    VLLinkerSet() = default;
    VLLinkerSet(const VLLinkerSet&) = delete;
    VLLinkerSet& operator=(const VLLinkerSet&) = delete;
    ~VLLinkerSet();

    // False when the linker was already in the set, or is null: a null
    // linker is never held, so that Take's null always means empty.
    bool Insert(IVLLinker* linker);
    // False when the linker was not in the set.
    bool Erase(IVLLinker* linker);
    bool Contains(IVLLinker* linker) const;
    // Removes one linker and hands it out; null when the set is empty.
    IVLLinker* Take();
    bool Empty() const { return size_ == 0; }
    // Calls f with each linker, in no order; f must not change the set.
    template <class F>
    void ForEach(F f) const
    {
        if (!InTable()) {
            for (std::uint32_t i = 0; i < size_; ++i) f(inline_[i]);
            return;
        }
        for (std::uint32_t i = 0; i < capacity_; ++i) {
            if (table_[i]) f(table_[i]);
        }
    }
    std::size_t Size() const { return size_; }
    // The places that hold the linkers, for a walk that stops and goes on
    // later: each holds a linker or null. Valid while the set is unchanged.
    std::size_t SlotCount() const { return InTable() ? capacity_ : size_; }
    IVLLinker* SlotAt(std::size_t slot) const { return InTable() ? table_[slot] : inline_[slot]; }
    // The slots of the table; 0 while the linkers are kept in place.
    std::size_t TableCapacity() const { return capacity_; }

private:
    static constexpr std::uint32_t kInline = 4;
    static constexpr std::uint32_t kFirstTable = 16;

    bool InTable() const { return capacity_ != 0; }
    // Where the linker sits among those kept in place; size_ when it is not there.
    std::uint32_t InlinePosition(const IVLLinker* linker) const;
    std::uint32_t Home(const IVLLinker* linker) const;
    std::uint32_t Find(const IVLLinker* linker) const;
    void EraseSlot(std::uint32_t slot);
    void Rehash(std::uint32_t capacity);
    void Place(IVLLinker* linker);

    union {
        IVLLinker* inline_[kInline] = {};
        IVLLinker** table_;
    };
    std::uint32_t capacity_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t scan_ = 0;
};

} // namespace vlx
