#pragma once
// Loads every record of one configuration list into memory, a step at a
// time, and answers lookups by id.
//
// Steps (Step, on the thread that owns the list):
// - the first step that finds the archive's index sizes the record slots,
//   marks each id the index lacks as done and every other id as pending;
// - every step then walks the ids in ascending order and fetches the
//   pending ones through the list. A file that is not there yet is asked
//   for again after the retry interval's countdown; a file that can never
//   be had (MISSING) counts as done without a record, with a warning, so
//   that loading ends. A fetched file is decoded into a new record; a
//   record that waits for another record (NOTLOADED) is dropped and the
//   step ends, to be tried again on the next step;
// - when every entry is done the list hears OnLoadComplete, the entry
//   states are freed and the loader answers READY for good.
//
// Lookups (Get) answer an empty pointer before the first step, the entry's
// slot while loading (empty until loaded) and the record once complete;
// they allocate nothing and take no reference. Another thread may look up
// once the loader is complete (the state is published with release and
// read with acquire); while it loads, only its own thread may.

#include "libs/game/kestrel5/config/ConfigTypeList.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <atomic>
#include <cstdint>

namespace zun::game {

template <class T>
class ConfigTypeListWithLoader;

// The empty record pointer of a type, which lookups that cannot answer
// return by reference. Constant-initialised: valid before main.
template <class T>
inline constinit const vmk::shared_ptr<T> g_emptyConfigRecord{};

// The type-independent half of the loader: the state machine.
class ConfigTypeListLoaderBase {
public:
    static constexpr int32_t STATE_NOT_STARTED = 0;
    static constexpr int32_t STATE_LOADING = 1;
    static constexpr int32_t STATE_COMPLETE = 2;

    ConfigTypeListLoaderBase(ConfigTypeList* pList, Xr4ResourceProvider* pProvider, const Xr4Archive* pArchive,
                             const ConfigTypeDescriptor* pDescriptor);
    virtual ~ConfigTypeListLoaderBase();
    ConfigTypeListLoaderBase(const ConfigTypeListLoaderBase&) = delete;
    ConfigTypeListLoaderBase& operator=(const ConfigTypeListLoaderBase&) = delete;

    // One step: READY once complete, otherwise the answer that held it up.
    const DataStatus* Step();
    bool IsDone() const { return GetState() == STATE_COMPLETE; }
    // Entries done: loaded, absent from the index, or missing for good.
    uint32_t GetLoadedCount() const { return m_doneCount; }
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    // The entry states while loading (null before the first step that found
    // the index, and after completion).
    const ConfigTypeLoadedFlags* GetLoadedFlags() const { return m_pFlags.get(); }
    const ConfigTypeDescriptor* GetDescriptor() const { return m_pDescriptor; }

protected:
    // Sizes the record slots to `count`, every one empty.
    virtual void ResetRecords(uint32_t count) = 0;
    // Creates the record of `id`, decodes it from `file` and keeps it:
    // READY; NOTLOADED when it cannot be kept yet (it is dropped).
    virtual const DataStatus* LoadRecord(uint32_t id, CheckedPacket& file) = 0;
    virtual void OnComplete() = 0;

    ConfigTypeList* const m_pList;

private:
    const DataStatus* Pass();

    Xr4ResourceProvider* const m_pProvider;
    const Xr4Archive* const m_pArchive;
    const ConfigTypeDescriptor* const m_pDescriptor;
    std::atomic<int32_t> m_state{STATE_NOT_STARTED};
    uint32_t m_doneCount = 0;
    uint32_t m_entryCount = 0;
    vmk::unique_ptr<ConfigTypeLoadedFlags> m_pFlags;
};

template <class T>
class ConfigTypeListLoader final : public ConfigTypeListLoaderBase {
public:
    // Makes a new, undecoded record of the list for an id (under a shared
    // pointer, its weak self-reference hooked up).
    using Factory = vmk::shared_ptr<T> (*)(ConfigTypeList* pList, int32_t id);

    ConfigTypeListLoader(ConfigTypeListWithLoader<T>* pList, Xr4ResourceProvider* pProvider,
                         const Xr4Archive* pArchive, const ConfigTypeDescriptor* pDescriptor, Factory factory)
        : ConfigTypeListLoaderBase(pList, pProvider, pArchive, pDescriptor)
        , m_pOwner(pList)
        , m_factory(factory)
    {
        ZUN_ASSERT(factory != nullptr);
    }

    // The record of an id (see the header comment). `pStatus`, when given,
    // receives READY once complete, NOTLOADED before and MISSING for an id
    // outside the list (ids come from content and messages: they are
    // answered, not trusted). Counts a lookup once complete.
    const vmk::shared_ptr<T>& Get(uint32_t id, const DataStatus** pStatus = nullptr) const
    {
        const int32_t state = GetState();
        if (state == STATE_NOT_STARTED) {
            SetStatus(pStatus, DataStatus::NOTLOADED);
            return g_emptyConfigRecord<T>;
        }
        if (id >= m_records.size()) {
            SetStatus(pStatus, DataStatus::MISSING);
            return g_emptyConfigRecord<T>;
        }
        if (state == STATE_COMPLETE) {
            m_pList->CountLookup();
            SetStatus(pStatus, DataStatus::READY);
        } else {
            SetStatus(pStatus, DataStatus::NOTLOADED);
        }
        return m_records.data()[id];
    }

    static vmk::shared_ptr<T> GetEmpty() { return g_emptyConfigRecord<T>; }

private:
    static void SetStatus(const DataStatus** pStatus, const DataStatus* status)
    {
        if (pStatus != nullptr) {
            *pStatus = status;
        }
    }

    void ResetRecords(uint32_t count) override
    {
        m_records.Resize(count, vmk::Array<vmk::shared_ptr<T>>::ALLOW_REALLOCATION);
    }

    const DataStatus* LoadRecord(uint32_t id, CheckedPacket& file) override
    {
        vmk::shared_ptr<T> record = m_factory(m_pList, int32_t(id));
        ZUN_ASSERT_MSG(record.get() != nullptr, "m_data != nullptr");
        if (record->Decode(file) == DataStatus::NOTLOADED) {
            return DataStatus::NOTLOADED;
        }
        record->PostDecode();
        if (m_pOwner->OnRecordLoaded(record) != DataStatus::READY) {
            return DataStatus::NOTLOADED;
        }
        m_records[id] = std::move(record);
        return DataStatus::READY;
    }

    void OnComplete() override { m_pOwner->OnLoadComplete(); }

    ConfigTypeListWithLoader<T>* const m_pOwner;
    const Factory m_factory;
    vmk::Array<vmk::shared_ptr<T>> m_records;
};

} // namespace zun::game
