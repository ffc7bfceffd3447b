#pragma once
// A byte-bounded cache of memory-cache entries under 64-bit keys, evicting
// the least recently used first: a fixed bucket table of chained nodes for
// the lookup and a doubly linked list from most to least recently used.
// Nodes come from a fixed pool of NODE_POOL_SIZE (further ones from the
// heap), so the common put and remove allocate nothing. One thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

struct Xr4MemoryCacheWrapper;

class LRUHashCache {
public:
    using Value = vmk::shared_ptr<Xr4MemoryCacheWrapper>;

    static constexpr uint32_t BUCKET_COUNT = 4099; // a prime above 4097
    static constexpr uint32_t NODE_POOL_SIZE = 4096;

    // `capacity` bytes; 0 means no bound.
    explicit LRUHashCache(uint32_t capacity);
    ~LRUHashCache();
    LRUHashCache(const LRUHashCache&) = delete;
    LRUHashCache& operator=(const LRUHashCache&) = delete;

    // Replaces any entry of the key, then evicts least recently used
    // entries until `size` fits. False, with nothing changed, when `size`
    // exceeds the whole capacity.
    bool Put(uint64_t key, Value value, uint64_t size);
    // The entry's value, made the most recently used; null when absent.
    const Value* Find(uint64_t key);
    bool Remove(uint64_t key);
    void Clear();

    uint32_t GetCapacity() const { return m_capacity; }
    // Capacity minus the sizes held.
    int64_t GetFreeSpace() const { return m_freeSpace; }
    uint32_t GetCount() const { return m_count; }
    // Keys from most to least recently used, for tests.
    vmk::vector<uint64_t> GetKeysByRecency() const;

private:
    struct Node {
        uint64_t m_key = 0;
        Value m_value;
        uint64_t m_size = 0;
        Node* m_pPrevious = nullptr;
        Node* m_pNext = nullptr;
        Node* m_pHashNext = nullptr;
        bool m_fromPool = false;
    };

    Node** BucketOf(uint64_t key) { return &m_buckets[key % BUCKET_COUNT]; }
    Node* NewNode();
    void DeleteNode(Node* pNode);
    void Unlink(Node* pNode);
    void LinkFront(Node* pNode);
    void RemoveNode(Node* pNode);

    uint32_t m_capacity;
    int64_t m_freeSpace;
    uint32_t m_count = 0;
    vmk::vector<Node*> m_buckets;
    vmk::vector<Node> m_pool;
    Node* m_pFreeNodes = nullptr;
    // The list's sentinel: m_pNext is the most recently used.
    Node m_list;
};

} // namespace zun
