#pragma once
// A working table of the triangulation: 1-based entries (0 means "none" in the
// links), zeroed at the start of every call and reused by the next one, every
// access checked so that links made from a crossing outline can never reach
// outside it. A table that fills up doubles, so a simple outline never runs
// out of room whatever order its segments come in.
#include <vector>
#include "VLTriangulationError.h"

namespace vlx {

template <class T>
class VLTriTable {
public:
    // Zeroes the table and makes room for entries 1 .. capacity - 1.
    void Reset(int capacity)
    {
        entries_.assign(static_cast<std::size_t>(capacity), T{});
        used_ = 0;
    }

    int Capacity() const { return static_cast<int>(entries_.size()); }
    // The highest entry handed out by Add.
    int Used() const { return used_; }

    // The next free entry. References into the table do not survive it.
    int Add()
    {
        if (used_ + 1 >= Capacity()) entries_.resize(entries_.size() * 2 + 2);
        return ++used_;
    }

    T& operator[](int index)
    {
        if (index <= 0 || index >= Capacity()) throw VLTriangulationError();
        return entries_[static_cast<std::size_t>(index)];
    }
    const T& operator[](int index) const
    {
        if (index <= 0 || index >= Capacity()) throw VLTriangulationError();
        return entries_[static_cast<std::size_t>(index)];
    }

private:
    std::vector<T> entries_;
    int used_ = 0;
};

} // namespace vlx
