#pragma once
// The loader's queue of wanted groups: one request per key, found by key and
// kept in issue order. Urgent requests go to the front (the latest first),
// prefetches to the back (the oldest first).

#include "libs/tidemark/quorl3/xr4/Xr4Request.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

class Xr4RequestList {
public:
    using Order = vmk::list<Xr4Request>;

    Xr4Request* Find(const Xr4RequestKey& key);
    const Xr4Request* Find(const Xr4RequestKey& key) const;
    // False when the key is already queued.
    bool PushFront(const Xr4RequestKey& key, const Xr4RequestRecord& record);
    bool PushBack(const Xr4RequestKey& key, const Xr4RequestRecord& record);
    // False when the key is not queued.
    bool Remove(const Xr4RequestKey& key);
    void Clear();

    uint64_t Size() const { return m_order.size(); }
    bool IsEmpty() const { return m_order.empty(); }
    // Issue order.
    Order::iterator begin() { return m_order.begin(); }
    Order::iterator end() { return m_order.end(); }
    Order::const_iterator begin() const { return m_order.begin(); }
    Order::const_iterator end() const { return m_order.end(); }

private:
    bool Insert(const Xr4RequestKey& key, const Xr4RequestRecord& record, bool front);

    Order m_order;
    vmk::map<Xr4RequestKey, Order::iterator> m_byKey;
};

} // namespace zun::tidemark
