#include "libs/xr4/LRUHashCache.h"

#include "libs/xr4/Xr4MemoryCache.h"

namespace zun {

LRUHashCache::LRUHashCache(uint32_t capacity)
    : m_capacity(capacity)
    , m_freeSpace(capacity)
    , m_buckets(BUCKET_COUNT, nullptr)
    , m_pool(NODE_POOL_SIZE)
{
    m_list.m_pPrevious = &m_list;
    m_list.m_pNext = &m_list;
    for (Node& node : m_pool) {
        node.m_fromPool = true;
        node.m_pHashNext = m_pFreeNodes;
        m_pFreeNodes = &node;
    }
}

LRUHashCache::~LRUHashCache()
{
    Clear();
}

LRUHashCache::Node* LRUHashCache::NewNode()
{
    if (m_pFreeNodes != nullptr) {
        Node* pNode = m_pFreeNodes;
        m_pFreeNodes = pNode->m_pHashNext;
        pNode->m_pHashNext = nullptr;
        return pNode;
    }
    return new Node();
}

void LRUHashCache::DeleteNode(Node* pNode)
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

void LRUHashCache::Unlink(Node* pNode)
{
    pNode->m_pPrevious->m_pNext = pNode->m_pNext;
    pNode->m_pNext->m_pPrevious = pNode->m_pPrevious;
}

void LRUHashCache::LinkFront(Node* pNode)
{
    pNode->m_pPrevious = &m_list;
    pNode->m_pNext = m_list.m_pNext;
    m_list.m_pNext->m_pPrevious = pNode;
    m_list.m_pNext = pNode;
}

void LRUHashCache::RemoveNode(Node* pNode)
{
    Node** ppLink = BucketOf(pNode->m_key);
    while (*ppLink != pNode) {
        ppLink = &(*ppLink)->m_pHashNext;
    }
    *ppLink = pNode->m_pHashNext;
    Unlink(pNode);
    m_freeSpace += int64_t(pNode->m_size);
    --m_count;
    DeleteNode(pNode);
}

bool LRUHashCache::Put(uint64_t key, Value value, uint64_t size)
{
    if (m_capacity != 0 && size > m_capacity) {
        return false;
    }
    Remove(key);
    if (m_capacity != 0) {
        m_freeSpace -= int64_t(size);
        // The list cannot run empty here: size fits the capacity, so the
        // entries held account for all the space missing.
        while (m_freeSpace < 0) {
            RemoveNode(m_list.m_pPrevious);
        }
    } else {
        m_freeSpace -= int64_t(size);
    }
    Node* pNode = NewNode();
    pNode->m_key = key;
    pNode->m_value = std::move(value);
    pNode->m_size = size;
    Node** ppBucket = BucketOf(key);
    pNode->m_pHashNext = *ppBucket;
    *ppBucket = pNode;
    LinkFront(pNode);
    ++m_count;
    return true;
}

const LRUHashCache::Value* LRUHashCache::Find(uint64_t key)
{
    for (Node* pNode = *BucketOf(key); pNode != nullptr; pNode = pNode->m_pHashNext) {
        if (pNode->m_key == key) {
            Unlink(pNode);
            LinkFront(pNode);
            return &pNode->m_value;
        }
    }
    return nullptr;
}

bool LRUHashCache::Remove(uint64_t key)
{
    for (Node* pNode = *BucketOf(key); pNode != nullptr; pNode = pNode->m_pHashNext) {
        if (pNode->m_key == key) {
            RemoveNode(pNode);
            return true;
        }
    }
    return false;
}

void LRUHashCache::Clear()
{
    while (m_list.m_pNext != &m_list) {
        RemoveNode(m_list.m_pNext);
    }
}

vmk::vector<uint64_t> LRUHashCache::GetKeysByRecency() const
{
    vmk::vector<uint64_t> keys;
    for (const Node* pNode = m_list.m_pNext; pNode != &m_list; pNode = pNode->m_pNext) {
        keys.push_back(pNode->m_key);
    }
    return keys;
}

} // namespace zun
