#pragma once

// std
#include <cstdint>
#include <string>
#include <vector>

// A resizable array of 32-bit signed integers, indexed from 0.
using TIntegerArray = std::vector<int32_t>;

// An ordered map from string to string: unique keys compared byte for byte, entries in
// insertion order, indexes from 0 to Count() - 1.
//
// Entries live in slots in insertion order; deleted slots stay as gaps until they outnumber
// the entries. Keys are found through an open-addressing hash table of slot numbers, and
// indexes are counted on a Fenwick tree over the live slots, so that loading a large task
// and moving many items between maps grows linearly rather than quadratically.
class TTaskItemMap
{
public:
    int32_t Count() const { return m_count; }
    // The key and the value at an index (0 to Count() - 1); throws std::out_of_range.
    const std::string &Keys(int32_t index) const;
    const std::string &Data(int32_t index) const;
    // The index of a key, or -1.
    int32_t IndexOf(const std::string &key) const;
    // Sets the value of a key: replaced in place when present, otherwise appended at the end.
    void KeyData(const std::string &key, const std::string &value);
    // Deletes the entry of a key if present; later entries move up by one.
    void Remove(const std::string &key);
    // Deletes the entry at an index; throws std::out_of_range.
    void Delete(int32_t index);
    void Clear();
    // Makes room for count entries in all.
    void Reserve(int32_t count);

private:
    struct Slot {
        std::string key;
        std::string value;
        size_t hash = 0;
        bool alive = false;
    };

    static constexpr uint32_t EmptyBucket = 0;
    static constexpr uint32_t DeletedBucket = UINT32_MAX;

    // The bucket holding key, or -1.
    int64_t findBucket(const std::string &key, size_t hash) const;
    void rehash(size_t buckets);
    size_t slotOf(int32_t index) const;
    int32_t indexOfSlot(size_t slot) const;
    void eraseSlot(size_t slot);
    void treeAdd(size_t slot, int delta);
    void rebuildTree(size_t capacity);
    void compact();

    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_buckets; // slot + 1, or EmptyBucket / DeletedBucket; power-of-two size
    size_t m_usedBuckets = 0; // live and deleted
    std::vector<int32_t> m_tree; // Fenwick tree over alive flags, 1-based, size capacity + 1
    int32_t m_count = 0;
};
