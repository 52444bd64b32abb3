// own
#include "taskitemmap.h"
// std
#include <stdexcept>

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
    const auto it = m_slotByKey.find(key);
    return it == m_slotByKey.end() ? -1 : indexOfSlot(it->second);
}

void TTaskItemMap::KeyData(const std::string &key, const std::string &value)
{
    const auto it = m_slotByKey.find(key);
    if (it != m_slotByKey.end()) {
        m_slots[it->second].value = value;
        return;
    }
    const size_t slot = m_slots.size();
    m_slots.push_back({key, value, true});
    m_slotByKey.emplace(key, slot);
    if (m_slots.size() + 1 > m_tree.size())
        rebuildTree(m_slots.size() * 2);
    else
        treeAdd(slot, +1);
    ++m_count;
}

void TTaskItemMap::Remove(const std::string &key)
{
    const auto it = m_slotByKey.find(key);
    if (it != m_slotByKey.end())
        eraseSlot(it->second);
}

void TTaskItemMap::Delete(int32_t index)
{
    eraseSlot(slotOf(index));
}

void TTaskItemMap::Clear()
{
    m_slots.clear();
    m_slotByKey.clear();
    m_tree.clear();
    m_count = 0;
}

void TTaskItemMap::eraseSlot(size_t slot)
{
    Slot &s = m_slots[slot];
    m_slotByKey.erase(s.key);
    s.alive = false;
    std::string().swap(s.key);
    std::string().swap(s.value);
    treeAdd(slot, -1);
    --m_count;
    // Dead slots are dropped once they outnumber the live ones; the cost spreads over the deletes.
    const size_t dead = m_slots.size() - static_cast<size_t>(m_count);
    if (dead > 32 && dead > static_cast<size_t>(m_count))
        compact();
}

void TTaskItemMap::compact()
{
    std::vector<Slot> live;
    live.reserve(static_cast<size_t>(m_count));
    for (Slot &s : m_slots) {
        if (s.alive) {
            m_slotByKey[s.key] = live.size();
            live.push_back(std::move(s));
        }
    }
    m_slots = std::move(live);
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
    // Binary lifting: the smallest slot whose prefix of live slots exceeds index.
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
    return pos; // 1-based position pos + 1 is slot pos
}
