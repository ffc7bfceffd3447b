#pragma once
// The configuration record getter a user would otherwise write, the
// baseline of the record cache benchmarks: an LRU of `capacity` records as a
// std::unordered_map from id to a std::list iterator, the list in recency
// order holding std::shared_ptr records, decoded with the client's opcode
// loop from the same archive.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

namespace zun::benchsupport {

template <class R>
class StdRecordCache {
public:
    StdRecordCache(vmk::shared_ptr<tidemark::Xr4> config, int32_t group, uint32_t capacity)
        : m_config(std::move(config))
        , m_group(group)
        , m_capacity(capacity)
    {
        m_map.reserve(capacity);
    }

    std::shared_ptr<R> Get(int32_t id)
    {
        auto found = m_map.find(id);
        if (found != m_map.end()) {
            m_list.splice(m_list.begin(), m_list, found->second);
            return found->second->second;
        }
        vmk::shared_ptr<CheckedPacket> file;
        const DataStatus* status = m_config->GetFile(file, m_group, id);
        auto record = std::make_shared<R>(id);
        if (status == DataStatus::READY && file && tidemark::DecodeConfigRecord(*record, *file).IsComplete()) {
            // The type's step after the loop, as the store runs it (objects
            // apply their templates there).
            tidemark::RunPostDecode(*record);
        }
        if (m_list.size() >= m_capacity) {
            m_map.erase(m_list.back().first);
            m_list.pop_back();
        }
        m_list.emplace_front(id, record);
        m_map.emplace(id, m_list.begin());
        return record;
    }

private:
    using Entry = std::pair<int64_t, std::shared_ptr<R>>;
    vmk::shared_ptr<tidemark::Xr4> m_config;
    int32_t m_group;
    uint32_t m_capacity;
    std::list<Entry> m_list;
    std::unordered_map<int64_t, typename std::list<Entry>::iterator> m_map;
};

} // namespace zun::benchsupport
