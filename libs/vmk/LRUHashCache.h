#pragma once
// A cost-bounded cache of shared pointers under 64-bit keys, evicting the
// least recently used first: a fixed bucket table of chained nodes for the
// lookup and a doubly linked list from most to least recently used.
//
// Nodes come from a pool made when the cache is built (further ones from the
// heap), so lookups, touches, puts and evictions of a cache whose entries fit
// its pool allocate nothing. The configuration record caches size the pool
// to their capacity (every record costs 1); the engine's group cache bounds
// bytes and keeps a fixed pool with heap nodes beyond it.
//
// The bucket of a key is the key reduced modulo the bucket count as an
// unsigned number, so signed ids sign-extended into the key (id -1 is a key
// like any other) land in a bucket of the table. A power-of-two bucket count
// reduces with a mask instead of a division.
//
// Entries also carry a usage stamp: the cache's current stamp when they
// were last put or found. An owner that ages its entries advances the
// stamp (AdvanceStamp) and drops old ones with RemoveAged.
//
// One thread only; the values' reference counts are the only atomics.

#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <utility>

namespace vmk {

template <class T>
class LRUHashCache {
public:
    using Value = shared_ptr<T>;

    // `capacity` in cost units (0: no bound, nothing evicted); `nodePool`
    // nodes made up front; `bucketCount` chains (at least 1).
    LRUHashCache(uint32_t capacity, uint32_t nodePool, uint32_t bucketCount);
    // A cache of `capacity` unit-cost entries: a node each and a power of
    // two of buckets at least as many.
    explicit LRUHashCache(uint32_t capacity) : LRUHashCache(capacity, capacity, BucketsFor(capacity)) {}
    ~LRUHashCache() { Clear(); }
    LRUHashCache(const LRUHashCache&) = delete;
    LRUHashCache& operator=(const LRUHashCache&) = delete;

    // Replaces any entry of the key, then evicts least recently used
    // entries until `cost` fits. False, with nothing changed, when `cost`
    // exceeds the whole capacity.
    bool Put(uint64_t key, Value value, uint64_t cost);
    // The entry's value, made the most recently used; null when absent.
    const Value* Find(uint64_t key);
    bool Remove(uint64_t key);
    // Releases every entry and gives back all the space.
    void Clear();

    // Usage stamps (see the header comment).
    uint64_t GetStamp() const { return m_stamp; }
    void AdvanceStamp() { ++m_stamp; }
    // Walks from the least recently used entry while entries were last used
    // `age` or more stamps ago, removing those whose value `canRemove`
    // accepts (the others stay and the walk goes on past them); stops at
    // the first entry used more recently.
    template <class F>
    void RemoveAged(uint64_t age, F&& canRemove)
    {
        Node* pNode = m_list.m_pPrevious;
        while (pNode != &m_list && pNode->m_stamp + age <= m_stamp) {
            Node* pNewer = pNode->m_pPrevious;
            if (canRemove(pNode->m_value)) {
                RemoveNode(pNode);
            }
            pNode = pNewer;
        }
    }

    uint32_t GetCapacity() const { return m_capacity; }
    // Capacity minus the costs held.
    int64_t GetFreeSpace() const { return m_freeSpace; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetBucketCount() const { return m_bucketCount; }
    // Keys from most to least recently used, for tests.
    vector<uint64_t> GetKeysByRecency() const;

    static uint32_t BucketsFor(uint32_t capacity)
    {
        uint32_t buckets = 16;
        while (buckets < capacity) {
            buckets *= 2;
        }
        return buckets;
    }

private:
    struct Node {
        uint64_t m_key = 0;
        Value m_value;
        uint64_t m_cost = 0;
        uint64_t m_stamp = 0;
        Node* m_pPrevious = nullptr;
        Node* m_pNext = nullptr;
        Node* m_pHashNext = nullptr;
        bool m_fromPool = false;
    };

    Node** BucketOf(uint64_t key)
    {
        return &m_buckets[m_bucketMask != 0 ? key & m_bucketMask : key % m_bucketCount];
    }
    Node* NewNode();
    void DeleteNode(Node* pNode);
    void Unlink(Node* pNode);
    void LinkFront(Node* pNode);
    void RemoveNode(Node* pNode);

    uint32_t m_capacity;
    int64_t m_freeSpace;
    uint32_t m_count = 0;
    uint32_t m_bucketCount;
    // bucketCount - 1 for a power of two above 1, else 0 (divide).
    uint64_t m_bucketMask;
    vector<Node*> m_buckets;
    vector<Node> m_pool;
    Node* m_pFreeNodes = nullptr;
    uint64_t m_stamp = 0;
    // The list's sentinel: m_pNext is the most recently used.
    Node m_list;
};

template <class T>
LRUHashCache<T>::LRUHashCache(uint32_t capacity, uint32_t nodePool, uint32_t bucketCount)
    : m_capacity(capacity)
    , m_freeSpace(capacity)
    , m_bucketCount(bucketCount)
    , m_bucketMask(bucketCount > 1 && (bucketCount & (bucketCount - 1)) == 0 ? bucketCount - 1 : 0)
    , m_buckets(bucketCount, nullptr)
    , m_pool(nodePool)
{
    ZUN_ASSERT(bucketCount != 0);
    m_list.m_pPrevious = &m_list;
    m_list.m_pNext = &m_list;
    // Pushed from the back so that the first nodes taken are the first in
    // memory.
    for (uint32_t i = nodePool; i-- > 0;) {
        Node& node = m_pool[i];
        node.m_fromPool = true;
        node.m_pHashNext = m_pFreeNodes;
        m_pFreeNodes = &node;
    }
}

template <class T>
typename LRUHashCache<T>::Node* LRUHashCache<T>::NewNode()
{
    if (m_pFreeNodes != nullptr) {
        Node* pNode = m_pFreeNodes;
        m_pFreeNodes = pNode->m_pHashNext;
        pNode->m_pHashNext = nullptr;
        return pNode;
    }
    return new Node();
}

template <class T>
void LRUHashCache<T>::DeleteNode(Node* pNode)
{
    if (!pNode->m_fromPool) {
        delete pNode;
        return;
    }
    pNode->m_value.reset();
    pNode->m_pPrevious = nullptr;
    pNode->m_pNext = nullptr;
    pNode->m_pHashNext = m_pFreeNodes;
    m_pFreeNodes = pNode;
}

template <class T>
void LRUHashCache<T>::Unlink(Node* pNode)
{
    pNode->m_pPrevious->m_pNext = pNode->m_pNext;
    pNode->m_pNext->m_pPrevious = pNode->m_pPrevious;
}

template <class T>
void LRUHashCache<T>::LinkFront(Node* pNode)
{
    pNode->m_pPrevious = &m_list;
    pNode->m_pNext = m_list.m_pNext;
    m_list.m_pNext->m_pPrevious = pNode;
    m_list.m_pNext = pNode;
}

template <class T>
void LRUHashCache<T>::RemoveNode(Node* pNode)
{
    Node** ppLink = BucketOf(pNode->m_key);
    while (*ppLink != pNode) {
        ppLink = &(*ppLink)->m_pHashNext;
    }
    *ppLink = pNode->m_pHashNext;
    Unlink(pNode);
    m_freeSpace += int64_t(pNode->m_cost);
    --m_count;
    DeleteNode(pNode);
}

template <class T>
bool LRUHashCache<T>::Put(uint64_t key, Value value, uint64_t cost)
{
    if (m_capacity != 0 && cost > m_capacity) {
        return false;
    }
    Remove(key);
    m_freeSpace -= int64_t(cost);
    if (m_capacity != 0) {
        // The list cannot run empty here: the cost fits the capacity, so
        // the entries held account for all the space missing.
        while (m_freeSpace < 0) {
            RemoveNode(m_list.m_pPrevious);
        }
    }
    Node* pNode = NewNode();
    pNode->m_key = key;
    pNode->m_value = std::move(value);
    pNode->m_cost = cost;
    pNode->m_stamp = m_stamp;
    Node** ppBucket = BucketOf(key);
    pNode->m_pHashNext = *ppBucket;
    *ppBucket = pNode;
    LinkFront(pNode);
    ++m_count;
    return true;
}

template <class T>
const typename LRUHashCache<T>::Value* LRUHashCache<T>::Find(uint64_t key)
{
    for (Node* pNode = *BucketOf(key); pNode != nullptr; pNode = pNode->m_pHashNext) {
        if (pNode->m_key == key) {
            if (m_list.m_pNext != pNode) {
                Unlink(pNode);
                LinkFront(pNode);
            }
            pNode->m_stamp = m_stamp;
            return &pNode->m_value;
        }
    }
    return nullptr;
}

template <class T>
bool LRUHashCache<T>::Remove(uint64_t key)
{
    for (Node* pNode = *BucketOf(key); pNode != nullptr; pNode = pNode->m_pHashNext) {
        if (pNode->m_key == key) {
            RemoveNode(pNode);
            return true;
        }
    }
    return false;
}

template <class T>
void LRUHashCache<T>::Clear()
{
    while (m_list.m_pNext != &m_list) {
        RemoveNode(m_list.m_pNext);
    }
}

template <class T>
vector<uint64_t> LRUHashCache<T>::GetKeysByRecency() const
{
    vector<uint64_t> keys;
    for (const Node* pNode = m_list.m_pNext; pNode != &m_list; pNode = pNode->m_pNext) {
        keys.push_back(pNode->m_key);
    }
    return keys;
}

} // namespace vmk
