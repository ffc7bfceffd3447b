#pragma once
// The abstract base of one configuration type's list of records (every
// variable type of one domain, every sequence type, ...), addressed by a
// record id from 0 upwards. It knows where the type's records lie (its
// descriptor and archive) and which resource provider serves the archive,
// maps a record id to its (group, file) by the type's bit split, sizes
// itself from the archive's index when it is constructed and fetches one
// record's file through the provider. Loading the records is the business
// of a derived class and its loader (ConfigTypeListWithLoader).
//
// Construction needs the archive's index: the provider's GetIndex must
// answer READY (a caller that builds lists earlier has a bug: fatal). The
// provider and the archive descriptor are not owned and must outlive the
// list. A list is built and loaded on one thread; see ConfigProvider for
// lookups from others.
//
// Sizing: a type without a split takes the slot count of its group. A split
// type walks every id below the id limit, the first id past the index's
// highest group, and the ids the index lacks are skipped by the loader, so
// a short group in the middle hides no later id. The index is content: an
// id limit beyond MAX_ENTRY_COUNT is cut there with a warning, which bounds
// what a few bytes of index can make a loader allocate.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zun {
class Language;
class ModeGame;
class Priority;
class Xr4ResourceProvider;
struct Xr4Archive;
} // namespace zun

namespace zun::game {

class ConfigProvider;
class VarDefaultValueSource;

// A loader's per-entry state, one byte per entry: the state in bits 7 and 6,
// a countdown of passes to skip in bits 5 to 0.
struct ConfigTypeLoadedFlags {
    static constexpr uint8_t STATE_ABSENT = 0;  // not in the index: done, never fetched
    static constexpr uint8_t STATE_PENDING = 1; // in the index, not asked for yet
    static constexpr uint8_t STATE_RETRY = 2;   // asked for and not available: counting down
    static constexpr uint8_t STATE_LOADED = 3;
    static constexpr uint8_t COUNTDOWN_MASK = 0x3F;

    static uint8_t StateOf(uint8_t entry) { return uint8_t(entry >> 6); }
    static uint8_t CountdownOf(uint8_t entry) { return uint8_t(entry & COUNTDOWN_MASK); }
    static uint8_t Make(uint8_t state, uint8_t countdown) { return uint8_t((state << 6) | (countdown & COUNTDOWN_MASK)); }

    vmk::vector<uint8_t> m_entries;
    // Passes between two fetches of an unavailable entry, at least 2; its
    // low 6 bits are the countdown.
    int32_t m_retryInterval = 2;
};

class ConfigTypeList {
public:
    using Clock = std::chrono::steady_clock;

    // The most entries a list walks and keeps (see the header comment).
    static constexpr uint32_t MAX_ENTRY_COUNT = uint32_t(1) << 20;

    ConfigTypeList(const ModeGame* pGameMode, const Language* pLanguage, Xr4ResourceProvider* pProvider,
                   const Xr4Archive* pArchive, const ConfigTypeDescriptor* pDescriptor);
    virtual ~ConfigTypeList();
    ConfigTypeList(const ConfigTypeList&) = delete;
    ConfigTypeList& operator=(const ConfigTypeList&) = delete;

    // Advances loading by one step: READY once every entry is done.
    virtual const DataStatus* Update() = 0;
    virtual bool IsLoaded() const = 0;
    // Entries done: loaded, or absent from the archive.
    virtual uint32_t GetLoadedCount() const = 0;

    // The record's file through the provider, with the descriptor given (not
    // the list's own), erase-after and wait clear; the provider's answer as
    // it stands.
    virtual const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& out, const Xr4Archive& archive, uint32_t id,
                                      const Priority* pPriority, bool urgent);

    // Split types: id >> bits; others: the descriptor's group.
    int32_t GetGroupOf(uint32_t id) const
    {
        const int32_t bits = m_pDescriptor->bits;
        return bits > 0 ? int32_t(id >> bits) : m_pDescriptor->group;
    }
    // Split types: the low bits of the id; others: the id.
    uint32_t GetFileOf(uint32_t id) const
    {
        const int32_t bits = m_pDescriptor->bits;
        return bits > 0 ? (id & ((uint32_t(1) << bits) - 1)) : id;
    }

    // A new entry-state record of `count` entries for a loader, with the
    // retry interval max(2, retry setting / 10).
    vmk::unique_ptr<ConfigTypeLoadedFlags> CreateLoadedFlags(uint32_t count) const;
    // The setting the retry interval is made from (0 until set): the
    // application's figure, read when a loader makes its entry states.
    void SetRetrySetting(int32_t setting) { m_retrySetting = setting; }
    int32_t GetRetrySetting() const { return m_retrySetting; }

    uint32_t GetEntryCount() const { return m_entryCount; }
    uint32_t GetIdLimit() const { return m_idLimit; }
    uint32_t GetGroupCount() const { return m_groupCount; }
    const ConfigTypeDescriptor* GetDescriptor() const { return m_pDescriptor; }
    const Xr4Archive* GetArchive() const { return m_pArchive; }
    Xr4ResourceProvider* GetProvider() const { return m_pProvider; }
    const ModeGame* GetGameMode() const { return m_pGameMode; }
    const Language* GetLanguage() const { return m_pLanguage; }

    // Lookups answered after loading finished; any thread may count.
    uint32_t GetLookupCount() const { return m_lookupCount.load(std::memory_order_relaxed); }
    void CountLookup() const { m_lookupCount.fetch_add(1, std::memory_order_relaxed); }
    Clock::time_point GetConstructionTime() const { return m_constructionTime; }
    Clock::time_point GetLoadCompleteTime() const { return m_loadCompleteTime; }
    void SetLoadCompleteTime(Clock::time_point time) { m_loadCompleteTime = time; }

    // The provider the list is registered with (null: none, as for the
    // client's lists); set by ConfigProvider's registration. Records that
    // need other records look them up there.
    ConfigProvider* GetConfigProvider() const { return m_pConfigProvider; }
    void SetConfigProvider(ConfigProvider* pConfigProvider) { m_pConfigProvider = pConfigProvider; }
    // What gives the list's variable types their default values: its
    // provider, or null.
    const VarDefaultValueSource* GetVarDefaultValueSource() const;

private:
    mutable std::atomic<uint32_t> m_lookupCount{0};
    Clock::time_point m_constructionTime{};
    Clock::time_point m_loadCompleteTime{};
    const ModeGame* m_pGameMode;
    const Language* m_pLanguage;
    Xr4ResourceProvider* m_pProvider;
    const Xr4Archive* m_pArchive;
    const ConfigTypeDescriptor* m_pDescriptor;
    uint32_t m_entryCount = 0;
    uint32_t m_idLimit = 0;
    uint32_t m_groupCount = 1;
    int32_t m_retrySetting = 0;
    ConfigProvider* m_pConfigProvider = nullptr;
};

} // namespace zun::game
