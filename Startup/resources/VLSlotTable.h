#pragma once
// Entries addressed by stable indices, with a use list (oldest use at the head)
// and a free list threaded through the slots. Walks register a cursor so that
// the entry a walk stands on, or the one after it, may be removed meanwhile.
// Entry needs the fields `s32 prev, next`.
#include <algorithm>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

template <class Entry>
class VLSlotTable {
public:
    struct Cursor {
        s32 current = -1;
        s32 prev = -1;
        s32 next = -1;
    };

    s32 Head() const { return useHead_; }
    s32 Tail() const { return useTail_; }
    u32 Count() const { return count_; }
    size_t SlotCount() const { return slots_.size(); }

    // True when index names a slot that holds an entry in use.
    bool IsLive(s32 index) const
    {
        return index >= 0 && static_cast<size_t>(index) < slots_.size() && live_[index];
    }
    Entry& At(s32 index) { return slots_[index]; }
    const Entry& At(s32 index) const { return slots_[index]; }

    // Takes the head of the free list, else a new slot; links the entry at the
    // tail of the use list.
    s32 Add(const Entry& entry)
    {
        s32 index = freeHead_;
        if (index != -1) {
            Unlink(index, &freeHead_, &freeTail_);
            slots_[index] = entry;
            live_[index] = true;
        } else {
            index = static_cast<s32>(slots_.size());
            slots_.push_back(entry);
            live_.push_back(true);
        }
        LinkTail(index, &useHead_, &useTail_);
        ++count_;
        return index;
    }

    // Moves the entry to the free list; its fields stay until the slot is reused.
    void Remove(s32 index)
    {
        if (!IsLive(index)) return;
        for (Cursor* cursor : cursors_) {
            if (cursor->next == index) cursor->next = slots_[index].next;
            if (cursor->prev == index) cursor->prev = slots_[index].prev;
        }
        Unlink(index, &useHead_, &useTail_);
        LinkTail(index, &freeHead_, &freeTail_);
        live_[index] = false;
        --count_;
    }

    // Records a use: the entry becomes the most recent one.
    void MoveToTail(s32 index)
    {
        if (!IsLive(index) || index == useTail_) return;
        for (Cursor* cursor : cursors_) {
            if (cursor->next == index) cursor->next = slots_[index].next;
            if (cursor->prev == index) cursor->prev = slots_[index].prev;
        }
        Unlink(index, &useHead_, &useTail_);
        LinkTail(index, &useHead_, &useTail_);
    }

    // Drops every entry and slot.
    void Clear()
    {
        slots_.clear();
        live_.clear();
        useHead_ = useTail_ = freeHead_ = freeTail_ = -1;
        count_ = 0;
        for (Cursor* cursor : cursors_) cursor->current = cursor->prev = cursor->next = -1;
    }

    // Calls visit(index) for every entry from the head of the use list until
    // it returns true; gives that index, or -1. visit may remove entries.
    template <class Visit>
    s32 Walk(Visit visit)
    {
        Cursor cursor;
        CursorScope scope(this, &cursor);
        cursor.current = useHead_;
        while (cursor.current != -1) {
            cursor.prev = slots_[cursor.current].prev;
            cursor.next = slots_[cursor.current].next;
            if (visit(cursor.current)) return cursor.current;
            cursor.current = cursor.next;
        }
        return -1;
    }

private:
    class CursorScope {
    public:
        CursorScope(VLSlotTable* table, Cursor* cursor) : table_(table), cursor_(cursor)
        {
            table_->cursors_.push_back(cursor_);
        }
        ~CursorScope()
        {
            auto& cursors = table_->cursors_;
            cursors.erase(std::find(cursors.begin(), cursors.end(), cursor_));
        }

    private:
        VLSlotTable* table_;
        Cursor* cursor_;
    };

    void Unlink(s32 index, s32* head, s32* tail)
    {
        Entry& entry = slots_[index];
        if (entry.prev != -1) slots_[entry.prev].next = entry.next; else *head = entry.next;
        if (entry.next != -1) slots_[entry.next].prev = entry.prev; else *tail = entry.prev;
        entry.prev = entry.next = -1;
    }

    void LinkTail(s32 index, s32* head, s32* tail)
    {
        Entry& entry = slots_[index];
        entry.prev = *tail;
        entry.next = -1;
        if (*tail != -1) slots_[*tail].next = index; else *head = index;
        *tail = index;
    }

    s32 useHead_ = -1;
    s32 useTail_ = -1;
    s32 freeHead_ = -1;
    s32 freeTail_ = -1;
    std::vector<Entry> slots_;
    std::vector<bool> live_;
    u32 count_ = 0;
    std::vector<Cursor*> cursors_;
};

} // namespace vlx
