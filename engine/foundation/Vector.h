// An ordered container of Ref-derived pointers that owns one reference per
// stored pointer.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Ref.h"

namespace gx {

// `Vector<T>` (T a pointer to a Ref-derived class) keeps its elements in
// insertion order; duplicates are allowed and each stored copy holds one
// reference. Storing retains, removing releases, destruction releases every
// element from the first to the last. Reads never touch the counts.
//
// Elements are taken out of the array before they are released, so the
// destructor of a released element may safely look at this container.
//
// The iterators allow reordering in place (std::sort, std::stable_sort);
// never store a pointer through them.
template <class T>
class Vector {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(std::size_t capacity) { _data.reserve(capacity); }

    ~Vector()
    {
        static_assert(std::is_convertible<T, Ref*>::value, "gx::Vector holds pointers to Ref-derived objects");
        clear();
    }

    Vector(const Vector& other) : _data(other._data) { retainAll(_data); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            std::vector<T> copy(other._data);
            retainAll(copy);
            _data.swap(copy);
            releaseAll(copy);
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            std::vector<T> old(std::move(_data));
            _data = std::move(other._data);
            other._data.clear();
            releaseAll(old);
        }
        return *this;
    }

    // Capacity.
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    std::size_t capacity() const { return _data.capacity(); }
    void reserve(std::size_t n) { _data.reserve(n); }

    // Element access (no retain).
    T at(std::size_t index) const
    {
        assert(index < _data.size());
        return _data[index];
    }
    T front() const
    {
        assert(!_data.empty());
        return _data.front();
    }
    T back() const
    {
        assert(!_data.empty());
        return _data.back();
    }
    // The underlying array, for reading.
    const std::vector<T>& getData() const { return _data; }

    // Search.
    // Index of the first element equal to `object`, or -1.
    std::ptrdiff_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    // Iteration.
    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Adding (each stored pointer is retained).
    void pushBack(T object)
    {
        assert(object != nullptr);
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        // Copy first: `other` may be this vector.
        std::vector<T> added(other._data);
        _data.insert(_data.end(), added.begin(), added.end());
        retainAll(added);
    }
    void insert(std::size_t index, T object)
    {
        assert(object != nullptr);
        assert(index <= _data.size());
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index), object);
        object->retain();
    }

    // Removing (each removed pointer is released once it is out of the array).
    void popBack()
    {
        assert(!_data.empty());
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the element at `position`; returns the iterator to the element
    // that took its place.
    iterator erase(iterator position)
    {
        assert(position >= _data.begin() && position < _data.end());
        T object = *position;
        auto next = _data.erase(position);
        // Keep the returned position valid across the release: take the
        // index first, since a destructor may change the array.
        std::ptrdiff_t index = next - _data.begin();
        object->release();
        return _data.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(_data.size()));
    }
    iterator erase(iterator first, iterator last)
    {
        std::vector<T> removed(first, last);
        std::ptrdiff_t index = first - _data.begin();
        _data.erase(first, last);
        releaseAll(removed);
        return _data.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(_data.size()));
    }
    iterator erase(std::size_t index)
    {
        assert(index < _data.size());
        return erase(_data.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Removes the first element equal to `object` (every one when
    // `removeAll`); nothing when it is absent.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            std::ptrdiff_t count = std::count(_data.begin(), _data.end(), object);
            if (count == 0)
                return;
            _data.erase(std::remove(_data.begin(), _data.end(), object), _data.end());
            for (std::ptrdiff_t i = 0; i < count; ++i)
                object->release();
        } else {
            auto it = find(object);
            if (it != _data.end())
                erase(it);
        }
    }
    // Releases every element, first to last, and empties the vector.
    void clear()
    {
        std::vector<T> old(std::move(_data));
        _data.clear();
        releaseAll(old);
    }

    // Stores `object` at `index` in place of the element there. The new one
    // is retained before the old one is released, so replacing an element by
    // itself keeps it alive.
    void replace(std::size_t index, T object)
    {
        assert(index < _data.size());
        assert(object != nullptr);
        object->retain();
        T old = _data[index];
        _data[index] = object;
        old->release();
    }

    // Reordering (counts unchanged).
    void swap(std::size_t index1, std::size_t index2)
    {
        assert(index1 < _data.size() && index2 < _data.size());
        std::swap(_data[index1], _data[index2]);
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

private:
    static void retainAll(const std::vector<T>& objects)
    {
        for (T object : objects)
            object->retain();
    }
    static void releaseAll(const std::vector<T>& objects)
    {
        for (T object : objects)
            object->release();
    }

    std::vector<T> _data;
};

}  // namespace gx
