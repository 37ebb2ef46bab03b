// A hash map from keys to Ref-derived pointers that owns one reference per
// entry.
#pragma once

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Ref.h"

namespace gx {

// `Map<K, V>` (V a pointer to a Ref-derived class): inserting retains the
// element (before any element it replaces is released), erasing releases,
// destruction releases every element. Lookups never touch the counts.
// Iteration order is unspecified.
template <class K, class V>
class Map {
    using Table = std::unordered_map<K, V>;

public:
    using iterator = typename Table::iterator;
    using const_iterator = typename Table::const_iterator;

    Map() = default;
    explicit Map(std::size_t capacity) { _data.reserve(capacity); }

    ~Map()
    {
        static_assert(std::is_convertible<V, Ref*>::value, "gx::Map holds pointers to Ref-derived objects");
        clear();
    }

    Map(const Map& other) : _data(other._data) { retainAll(_data); }
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Map& operator=(const Map& other)
    {
        if (this != &other) {
            Table copy(other._data);
            retainAll(copy);
            _data.swap(copy);
            releaseAll(copy);
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            Table old(std::move(_data));
            _data = std::move(other._data);
            other._data.clear();
            releaseAll(old);
        }
        return *this;
    }

    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    void reserve(std::size_t n) { _data.reserve(n); }

    // The element stored under `key`, or null.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }

    // Every key, in iteration order.
    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data)
            result.push_back(entry.first);
        return result;
    }
    // The keys under which `object` is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& entry : _data)
            if (entry.second == object)
                result.push_back(entry.first);
        return result;
    }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    // Stores `object` under `key`, replacing (and releasing) any element
    // stored there. Storing the element already under the key leaves its
    // count unchanged.
    void insert(const K& key, V object)
    {
        object->retain();
        V old = nullptr;
        auto it = _data.find(key);
        if (it != _data.end()) {
            old = it->second;
            it->second = object;
        } else {
            _data.emplace(key, object);
        }
        if (old)
            old->release();
    }

    // Removes the entry of `key`; 1 when there was one, else 0.
    std::size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return 0;
        V object = it->second;
        _data.erase(it);
        object->release();
        return 1;
    }
    // Removes the entry at `position`; returns the iterator after it.
    iterator erase(const_iterator position)
    {
        V object = position->second;
        // A destructor run by the release could change the table, so the
        // returned iterator is taken from a key-stable step: find the next
        // key before releasing.
        auto next = _data.erase(position);
        if (next == _data.end()) {
            object->release();
            return _data.end();
        }
        K nextKey = next->first;
        object->release();
        return _data.find(nextKey);
    }

    // Releases every element and removes all entries.
    void clear()
    {
        Table old(std::move(_data));
        _data.clear();
        releaseAll(old);
    }

private:
    static void retainAll(const Table& table)
    {
        for (const auto& entry : table)
            entry.second->retain();
    }
    static void releaseAll(const Table& table)
    {
        for (const auto& entry : table)
            entry.second->release();
    }

    Table _data;
};

}  // namespace gx
