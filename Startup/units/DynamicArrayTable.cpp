/*
 * Keeps the attributes in a vector whose positions are their handles. Add takes the oldest freed
 * position or appends one, then links the entry at the tail of a doubly linked chain of in-use
 * entries through their prev and next positions. Remove unlinks an entry and queues its position
 * for reuse. First and Next walk that chain in insertion order, and so does Find. Add may grow the
 * vector, which invalidates pointers earlier returned by At.
 */
#include "DynamicArrayTable.h"

namespace vlx {

int DynamicArrayTable::Add(const std::string& name, s32 type, s32 count, DynamicArrayChanged onChange, void* user)
{
    int index;
    if (!free_.empty()) {
        // Freed positions are reused oldest first: removing 2 and then 0 makes the next two Adds
        // return 2 and then 0.
        index = free_.front();
        free_.erase(free_.begin());
    } else {
        index = static_cast<int>(entries_.size());
        entries_.emplace_back();
    }
    DynamicArrayAttribute& entry = entries_[index];
    entry.name = name;
    entry.type = type;
    entry.elements.assign(static_cast<size_t>(count), 0);
    entry.onChange = onChange;
    entry.user = user;
    entry.prev = usedTail_;
    entry.next = -1;
    entry.inUse = true;
    if (usedTail_ != -1)
        entries_[usedTail_].next = index;
    else
        usedHead_ = index;
    usedTail_ = index;
    ++count_;
    return index;
}

void DynamicArrayTable::Remove(int index)
{
    DynamicArrayAttribute* entry = At(index);
    // A position already removed fails At's inUse check, so removing it twice neither unlinks
    // twice nor queues it twice.
    if (!entry) return;
    if (entry->prev != -1)
        entries_[entry->prev].next = entry->next;
    else
        usedHead_ = entry->next;
    if (entry->next != -1)
        entries_[entry->next].prev = entry->prev;
    else
        usedTail_ = entry->prev;
    entry->elements.clear();
    entry->name.clear();
    // After this, At returns null for the old position until Add hands it out again.
    entry->inUse = false;
    entry->prev = entry->next = -1;
    free_.push_back(index);
    --count_;
}

DynamicArrayAttribute* DynamicArrayTable::At(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()) || !entries_[index].inUse) return nullptr;
    return &entries_[index];
}

int DynamicArrayTable::Find(const std::string& name) const
{
    for (int i = usedHead_; i != -1; i = entries_[i].next)
        if (entries_[i].name == name) return i;
    return -1;
}

int DynamicArrayTable::Next(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries_.size())) return -1;
    // A removed position has next reset to -1, so a walk that reaches it stops there.
    return entries_[index].next;
}

} // namespace vlx
