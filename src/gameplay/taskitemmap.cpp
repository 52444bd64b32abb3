// own
#include "taskitemmap.h"
// std
#include <functional>
#include <stdexcept>
#include <string_view>

namespace {

size_t hashOf(const std::string &key)
{
    return std::hash<std::string_view>()(key);
}

} // namespace

const std::string &TTaskItemMap::Keys(int32_t index) const
{
    return m_slots[slotOf(index)].key;
}

const std::string &TTaskItemMap::Data(int32_t index) const
{
    return m_slots[slotOf(index)].value;
}

int32_t TTaskItemMap::IndexOf(const std::string &key) const
{
    const int64_t bucket = findBucket(key, hashOf(key));
    return bucket < 0 ? -1 : indexOfSlot(m_buckets[static_cast<size_t>(bucket)] - 1);
}

int64_t TTaskItemMap::findBucket(const std::string &key, size_t hash) const
{
    if (m_buckets.empty())
        return -1;
    const size_t mask = m_buckets.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t entry = m_buckets[i];
        if (entry == EmptyBucket)
            return -1;
        if (entry != DeletedBucket) {
            const Slot &slot = m_slots[entry - 1];
            if (slot.hash == hash && slot.key == key)
                return static_cast<int64_t>(i);
        }
    }
}

void TTaskItemMap::rehash(size_t buckets)
{
    size_t size = 16;
    while (size < buckets)
        size *= 2;
    m_buckets.assign(size, EmptyBucket);
    m_usedBuckets = 0;
    const size_t mask = size - 1;
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (!m_slots[slot].alive)
            continue;
        size_t i = m_slots[slot].hash & mask;
        while (m_buckets[i] != EmptyBucket)
            i = (i + 1) & mask;
        m_buckets[i] = static_cast<uint32_t>(slot + 1);
        ++m_usedBuckets;
    }
}

void TTaskItemMap::Reserve(int32_t count)
{
    if (count <= m_count)
        return;
    m_slots.reserve(static_cast<size_t>(count));
    // Load factor at most 0.7.
    if (static_cast<size_t>(count) * 10 > m_buckets.size() * 7)
        rehash(static_cast<size_t>(count) * 10 / 7 + 1);
    if (static_cast<size_t>(count) + 1 > m_tree.size())
        rebuildTree(static_cast<size_t>(count));
}

void TTaskItemMap::KeyData(const std::string &key, const std::string &value)
{
    const size_t hash = hashOf(key);
    const int64_t found = findBucket(key, hash);
    if (found >= 0) {
        m_slots[m_buckets[static_cast<size_t>(found)] - 1].value = value;
        return;
    }
    if ((m_usedBuckets + 1) * 10 > m_buckets.size() * 7)
        rehash((static_cast<size_t>(m_count) + 1) * 2 * 10 / 7 + 1);

    const size_t slot = m_slots.size();
    m_slots.push_back({key, value, hash, true});
    const size_t mask = m_buckets.size() - 1;
    size_t i = hash & mask;
    while (m_buckets[i] != EmptyBucket && m_buckets[i] != DeletedBucket)
        i = (i + 1) & mask;
    if (m_buckets[i] == EmptyBucket)
        ++m_usedBuckets;
    m_buckets[i] = static_cast<uint32_t>(slot + 1);

    if (m_slots.size() + 1 > m_tree.size())
        rebuildTree(m_slots.size() * 2);
    else
        treeAdd(slot, +1);
    ++m_count;
}

void TTaskItemMap::Remove(const std::string &key)
{
    const int64_t bucket = findBucket(key, hashOf(key));
    if (bucket >= 0)
        eraseSlot(m_buckets[static_cast<size_t>(bucket)] - 1);
}

void TTaskItemMap::Delete(int32_t index)
{
    eraseSlot(slotOf(index));
}

void TTaskItemMap::Clear()
{
    m_slots.clear();
    m_buckets.clear();
    m_usedBuckets = 0;
    m_tree.clear();
    m_count = 0;
}

void TTaskItemMap::eraseSlot(size_t slot)
{
    Slot &s = m_slots[slot];
    const int64_t bucket = findBucket(s.key, s.hash);
    m_buckets[static_cast<size_t>(bucket)] = DeletedBucket;
    s.alive = false;
    std::string().swap(s.key);
    std::string().swap(s.value);
    treeAdd(slot, -1);
    --m_count;
    // Gaps are dropped once they outnumber the entries; the cost spreads over the deletes.
    const size_t gaps = m_slots.size() - static_cast<size_t>(m_count);
    if (gaps > 32 && gaps > static_cast<size_t>(m_count))
        compact();
}

void TTaskItemMap::compact()
{
    std::vector<Slot> live;
    live.reserve(static_cast<size_t>(m_count) * 2);
    for (Slot &s : m_slots) {
        if (s.alive)
            live.push_back(std::move(s));
    }
    m_slots = std::move(live);
    rehash(m_slots.size() * 2 * 10 / 7 + 1);
    rebuildTree(m_slots.size() * 2);
}

void TTaskItemMap::treeAdd(size_t slot, int delta)
{
    for (size_t i = slot + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void TTaskItemMap::rebuildTree(size_t capacity)
{
    if (capacity < 16)
        capacity = 16;
    m_tree.assign(capacity + 1, 0);
    // Linear construction: each node passes its sum on to its parent.
    for (size_t i = 1; i <= capacity; ++i) {
        if (i <= m_slots.size() && m_slots[i - 1].alive)
            m_tree[i] += 1;
        const size_t parent = i + (i & (~i + 1));
        if (parent <= capacity)
            m_tree[parent] += m_tree[i];
    }
}

int32_t TTaskItemMap::indexOfSlot(size_t slot) const
{
    int32_t before = 0;
    for (size_t i = slot; i > 0; i -= i & (~i + 1))
        before += m_tree[i];
    return before;
}

size_t TTaskItemMap::slotOf(int32_t index) const
{
    if (index < 0 || index >= m_count)
        throw std::out_of_range("TTaskItemMap index " + std::to_string(index) + " out of range");
    // Binary lifting: the first slot at which the count of live slots reaches index + 1.
    const size_t capacity = m_tree.size() - 1;
    size_t step = 1;
    while (step * 2 <= capacity)
        step *= 2;
    size_t pos = 0;
    int32_t remaining = index + 1;
    for (; step > 0; step /= 2) {
        if (pos + step <= capacity && m_tree[pos + step] < remaining) {
            pos += step;
            remaining -= m_tree[pos];
        }
    }
    return pos; // tree position pos + 1 is slot pos
}
