#include "libs/tidemark/quorl3/xr4/Xr4RequestList.h"

namespace zun::tidemark {

Xr4Request* Xr4RequestList::Find(const Xr4RequestKey& key)
{
    const auto found = m_byKey.find(key);
    return found != m_byKey.end() ? &*found->second : nullptr;
}

const Xr4Request* Xr4RequestList::Find(const Xr4RequestKey& key) const
{
    const auto found = m_byKey.find(key);
    return found != m_byKey.end() ? &*found->second : nullptr;
}

bool Xr4RequestList::PushFront(const Xr4RequestKey& key, const Xr4RequestRecord& record)
{
    return Insert(key, record, true);
}

bool Xr4RequestList::PushBack(const Xr4RequestKey& key, const Xr4RequestRecord& record)
{
    return Insert(key, record, false);
}

bool Xr4RequestList::Insert(const Xr4RequestKey& key, const Xr4RequestRecord& record, bool front)
{
    const auto [slot, inserted] = m_byKey.try_emplace(key);
    if (!inserted) {
        return false;
    }
    slot->second = m_order.insert(front ? m_order.begin() : m_order.end(), Xr4Request{key, record});
    return true;
}

bool Xr4RequestList::Remove(const Xr4RequestKey& key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end()) {
        return false;
    }
    m_order.erase(found->second);
    m_byKey.erase(found);
    return true;
}

void Xr4RequestList::Clear()
{
    m_byKey.clear();
    m_order.clear();
}

} // namespace zun::tidemark
