#pragma once
// A configuration record type read whole at the loading stage (the floor
// underlays and overlays): one slot per file slot of the type's group, each
// holding a record built with the defaults and decoded from its file when
// there is one. Records are owned by the list and handed out as plain
// pointers that stay valid until the list is loaded again or destroyed.
//
// The list variant of the opcode loop also ends where the bytes run out at
// an opcode; a file cut inside a payload keeps the defaults, reported for
// the first such file. Every slot's record then runs its PostDecode (the
// floor types derive their colour components there), decoded or not.
//
// A group that the archive's index does not hold leaves the list empty.
// Logic thread only.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <memory>

namespace zun::tidemark {

template <class R>
class ConfigRecordList {
public:
    explicit ConfigRecordList(int32_t group) : m_group(group) {}
    ConfigRecordList(const ConfigRecordList&) = delete;
    ConfigRecordList& operator=(const ConfigRecordList&) = delete;

    // Stores the archive and reads every record of the group.
    void LoadAll(vmk::shared_ptr<Xr4> config)
    {
        m_pConfig = std::move(config);
        const int32_t count = m_pConfig ? CountConfigRecords(*m_pConfig, m_group) : -1;
        m_records.resize(count > 0 ? size_t(count) : 0);
        for (int32_t id = 0; id < count; ++id) {
            m_records[size_t(id)] = Load(id);
        }
    }

    // The record of the slot; null for a negative id or one not below the
    // list's length.
    const R* Get(int32_t id) const
    {
        if (id < 0 || uint64_t(id) >= m_records.size()) {
            return nullptr;
        }
        return m_records[size_t(id)].get();
    }

    int32_t GetCount() const { return int32_t(m_records.size()); }
    int32_t GetGroup() const { return m_group; }
    const vmk::shared_ptr<Xr4>& GetProvider() const { return m_pConfig; }
    uint32_t GetCutShortCount() const { return m_cutShort; }

private:
    std::unique_ptr<R> Load(int32_t id)
    {
        vmk::shared_ptr<CheckedPacket> file;
        const DataStatus* status = m_pConfig->GetFile(file, m_group, id);
        auto pRecord = std::make_unique<R>(id);
        if (status == DataStatus::READY && file) {
            const ConfigRecordDecodeResult result = DecodeConfigRecord(*pRecord, *file, true);
            if (!result.IsComplete()) {
                if (m_cutShort++ == 0) {
                    ReportCutShortRecord(m_group, id, result.m_opcodePos, result.m_opcode, file->GetSize());
                }
                pRecord = std::make_unique<R>(id);
            }
        }
        RunPostDecode(*pRecord);
        return pRecord;
    }

    int32_t m_group;
    vmk::shared_ptr<Xr4> m_pConfig;
    vmk::vector<std::unique_ptr<R>> m_records;
    uint32_t m_cutShort = 0;
};

} // namespace zun::tidemark
