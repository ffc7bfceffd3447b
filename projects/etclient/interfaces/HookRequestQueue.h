#pragma once
// One first-in first-out list of hook requests over a vector: taking the
// front moves a read index instead of freeing a node, and the storage is
// kept when the list empties, so a steady tick queues without allocating.
// A drain may queue more while it runs (the runs' scripts do), and a run
// may drain, purge or clear the same list: callers hold no reference or
// iterator across a run. Logic thread only.

#include "projects/etclient/script/HookRequest.h"

#include <cstddef>
#include <utility>

namespace zun {

class HookRequestQueue {
public:
    using Storage = vmk::vector<HookRequest>;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    size_t size() const { return m_items.size() - m_head; }
    bool empty() const { return m_head == m_items.size(); }
    iterator begin() { return m_items.begin() + ptrdiff_t(m_head); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin() + ptrdiff_t(m_head); }
    const_iterator end() const { return m_items.end(); }

    void push_back(HookRequest&& request) { m_items.push_back(std::move(request)); }
    HookRequest& emplace_back() { return m_items.emplace_back(); }

    // The front request, moved out; the list must not be empty.
    HookRequest TakeFront()
    {
        HookRequest request = std::move(m_items[m_head]);
        ++m_head;
        if (m_head == m_items.size()) {
            clear();
        }
        return request;
    }

    // Drops the requests already taken (the list keeps its storage).
    void Compact()
    {
        if (m_head != 0) {
            m_items.erase(m_items.begin(), m_items.begin() + ptrdiff_t(m_head));
            m_head = 0;
        }
    }

    void clear()
    {
        m_items.clear();
        m_head = 0;
    }

    // Removes the requests `remove` picks (it may change them first); the
    // others keep their order.
    template <typename Remove>
    void RemoveIf(Remove remove)
    {
        Compact();
        size_t kept = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (remove(m_items[i])) {
                continue;
            }
            if (kept != i) {
                m_items[kept] = std::move(m_items[i]);
            }
            ++kept;
        }
        m_items.erase(m_items.begin() + ptrdiff_t(kept), m_items.end());
    }

private:
    Storage m_items;
    // Requests before it have been taken.
    size_t m_head = 0;
};

} // namespace zun
