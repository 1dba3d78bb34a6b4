/*
 * Keeps key-value pairs in one vector, so iteration follows the order in which keys were first
 * set. Lookups and changes by key go through the private find, which scans from the front and
 * gives end() on a miss; insert and operator[] append only after such a miss, which keeps keys
 * unique. Code that walks the mutable iterators must leave first unchanged, since that uniqueness
 * rests on it.
 */
#pragma once

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

// A small mapping that keeps its keys in insertion order. Setting an existing key replaces its
// value in place. Lookups are linear: the maps of this program hold a handful to a few dozen keys.
template <class Key, class Value> class OrderedMap {
public:
    using Item = std::pair<Key, Value>;
    using const_iterator = typename std::vector<Item>::const_iterator;
    using iterator = typename std::vector<Item>::iterator;

    OrderedMap() = default;
    // A repeated key keeps its first position and takes its last value: {a:1, b:2, a:3} becomes
    // a:3, b:2.
    OrderedMap(std::initializer_list<Item> items) {
        for (const auto& item : items)
            insert(item.first, item.second);
    }

    void insert(const Key& key, Value value) {
        if (auto it = find(key); it != items_.end())
            it->second = std::move(value);
        else
            items_.emplace_back(key, std::move(value));
    }
    bool contains(const Key& key) const { return find(key) != items_.end(); }
    const Value& at(const Key& key) const {
        auto it = find(key);
        if (it == items_.end())
            throw std::out_of_range("OrderedMap: no such key");
        return it->second;
    }
    Value& at(const Key& key) {
        auto it = find(key);
        if (it == items_.end())
            throw std::out_of_range("OrderedMap: no such key");
        return it->second;
    }
    // Inserts a default value at the end when the key is new.
    Value& operator[](const Key& key) {
        if (auto it = find(key); it != items_.end())
            return it->second;
        // Appending can reallocate the vector, so references and iterators taken earlier may
        // dangle once a new key is added.
        items_.emplace_back(key, Value{});
        return items_.back().second;
    }
    // Returns a copy and, unlike operator[], leaves the map unchanged when the key is missing.
    Value value(const Key& key, const Value& fallback = Value{}) const {
        auto it = find(key);
        return it == items_.end() ? fallback : it->second;
    }
    bool remove(const Key& key) {
        auto it = find(key);
        if (it == items_.end())
            return false;
        // Later items move up one place, which keeps their order but invalidates iterators from
        // here on.
        items_.erase(it);
        return true;
    }
    std::vector<Key> keys() const {
        std::vector<Key> out;
        out.reserve(items_.size());
        for (const auto& item : items_)
            out.push_back(item.first);
        return out;
    }
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }

    // Order counts: the same pairs inserted in another order compare unequal.
    bool operator==(const OrderedMap& other) const { return items_ == other.items_; }
    bool operator!=(const OrderedMap& other) const { return !(*this == other); }

private:
    const_iterator find(const Key& key) const {
        return std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.first == key; });
    }
    iterator find(const Key& key) {
        return std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.first == key; });
    }

    std::vector<Item> items_;
};
