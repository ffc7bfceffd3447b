#pragma once
// A configuration record type read whole at the loading stage (the floor
// underlays and overlays, the map elements): one slot per file slot of the
// type's group, each holding a record built with the defaults and decoded
// from its file when there is one. Records are owned by the list and handed
// out as plain pointers that stay valid until the list is loaded again or
// destroyed.
//
// The list variant of the opcode loop (the floor types) also ends where the
// bytes run out at an opcode; the map elements use the plain loop. A file
// cut inside a payload keeps the defaults, reported for the first such
// file. Every slot's record then runs its PostDecode (the floor types
// derive their colour components there), decoded or not.
//
// A group that the archive's index does not hold leaves the list empty
// (count -1), as does a null archive. No uint16 reference names a record
// beyond 65535, so a group of more file slots is read up to that many,
// with a warning. Logic thread only.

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
    // Records a list reads at most: every reference to a list record is a
    // uint16 (a tile's floor ids, a location's map element).
    static constexpr int32_t MAX_RECORDS = 65536;

    enum class Loop : uint8_t {
        LIST,  // a file may also end where an opcode is due
        PLAIN, // every file ends with its 0
    };

    explicit ConfigRecordList(int32_t group, Loop loop = Loop::LIST)
        : m_group(group)
        , m_loop(loop)
    {
    }
    ConfigRecordList(const ConfigRecordList&) = delete;
    ConfigRecordList& operator=(const ConfigRecordList&) = delete;

    // Stores the archive and reads every record of the group.
    void LoadAll(vmk::shared_ptr<Xr4> config)
    {
        m_pConfig = std::move(config);
        int32_t count = m_pConfig ? CountConfigRecords(*m_pConfig, m_group) : -1;
        if (count > MAX_RECORDS) {
            ReportListCapped(m_group, count, MAX_RECORDS);
            count = MAX_RECORDS;
        }
        m_count = count;
        m_records.clear();
        m_records.resize(count > 0 ? size_t(count) : 0);
        for (int32_t id = 0; id < count; ++id) {
            m_records[size_t(id)] = Load(id);
        }
    }

    // Lets the archive go (the client drops its archives before their
    // loader); the records stay.
    void DropProvider() { m_pConfig = nullptr; }

    // The record of the slot; null for a negative id or one not below the
    // list's length.
    const R* Get(int32_t id) const
    {
        if (id < 0 || uint64_t(id) >= m_records.size()) {
            return nullptr;
        }
        return m_records[size_t(id)].get();
    }

    // The number of slots (0 when the group is absent).
    int32_t GetCount() const { return int32_t(m_records.size()); }
    // The group's file slots as the load took them: -1 when the group is
    // absent, at most MAX_RECORDS.
    int32_t GetGroupCount() const { return m_count; }
    int32_t GetGroup() const { return m_group; }
    const vmk::shared_ptr<Xr4>& GetProvider() const { return m_pConfig; }
    uint32_t GetCutShortCount() const { return m_cutShort; }

private:
    std::unique_ptr<R> Load(int32_t id)
    {
        vmk::shared_ptr<zun::CheckedPacket> file;
        const DataStatus* status = m_pConfig->GetFile(file, m_group, id);
        auto pRecord = std::make_unique<R>(id);
        if (status == DataStatus::READY && file) {
            const ConfigRecordDecodeResult result = DecodeConfigRecord(*pRecord, *file, m_loop == Loop::LIST);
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
    Loop m_loop;
    int32_t m_count = -1;
    vmk::shared_ptr<Xr4> m_pConfig;
    vmk::vector<std::unique_ptr<R>> m_records;
    uint32_t m_cutShort = 0;
};

} // namespace zun::tidemark
