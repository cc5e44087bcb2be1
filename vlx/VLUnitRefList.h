#pragma once
// The elements of a unit array, in order. A removal moves the shorter side
// of the list, so that elements taken from the front, one after another,
// cost no more than those taken from the back: a list of thousands of
// children emptied first to last is not moved along once per child.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace vlx {

class IVLUnitRef;

class VLUnitRefList {
public:
    using iterator = IVLUnitRef**;
    using const_iterator = IVLUnitRef* const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    iterator begin() { return items_.data() + front_; }
    iterator end() { return items_.data() + items_.size(); }
    const_iterator begin() const { return items_.data() + front_; }
    const_iterator end() const { return items_.data() + items_.size(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    std::size_t size() const { return items_.size() - front_; }
    bool empty() const { return items_.size() == front_; }
    IVLUnitRef*& operator[](std::size_t index) { return items_[front_ + index]; }
    IVLUnitRef* const& operator[](std::size_t index) const { return items_[front_ + index]; }

    // The room freed at the front is given back once it is as long as the
    // list, so that it costs one move per element it held.
    void push_back(IVLUnitRef* ref)
    {
        if (front_ > 0 && front_ >= size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(front_));
            front_ = 0;
        }
        items_.push_back(ref);
    }

    void erase(std::size_t index)
    {
        if (index < size() / 2) {
            std::move_backward(begin(), begin() + index, begin() + index + 1);
            ++front_;
        } else {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(front_ + index));
        }
        if (empty()) clear();
    }

    void clear()
    {
        items_.clear();
        front_ = 0;
    }

    void swap(VLUnitRefList& other)
    {
        items_.swap(other.items_);
        std::swap(front_, other.front_);
    }

private:
    std::vector<IVLUnitRef*> items_;
    std::size_t front_ = 0;
};

} // namespace vlx
