#pragma once
// The client's variables area: the player variables (the values scripts and
// the record types read, and what the server last sent), the stats, the two
// miscellaneous values, the server's typed variables, and the rings through
// which scripts learn of changes to each. The server's variable, inventory
// and stat messages change them; inventories themselves live in the
// inventory cache and the interface components, which the messages reach
// through the area's host. It also keeps the store of client variables
// (the values scripts keep on the device, state/ClientVarValues.h) and the
// stamp of the last change of the miscellaneous values.
//
// Owned by the client for its whole life, on the logic thread only: the
// server message dispatch calls the handlers, scripts and the record types
// read the values, and the login empties the player variables. The loading
// stage makes the store of client variables; the login loads it for the
// player, the in-game tick saves it when due, and logout and quit save it
// when it holds unsaved values. The miscellaneous-value and reboot messages
// stamp the change (through the host and the client), and the components'
// transmit hooks read the stamp.

#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/state/ClientVarValues.h"

#include <array>
#include <cstdint>
#include <utility>

namespace zun {

class VariablesHost;

class ClientVariables {
public:
    static constexpr int32_t STAT_COUNT = 25;
    static constexpr int32_t EXPERIENCE_LEVELS = 98;
    // A component below this in an inventory message names none, and its
    // inventory id is one of the upper 32768.
    static constexpr int32_t UPPER_INVENTORY_COMPONENT = -70000;
    static constexpr int32_t UPPER_INVENTORY_OFFSET = 32768;
    static constexpr int32_t INVENTORY_ID_MASK = 0x7FFF;

    // Changes that scripts must learn of: the last 32 ids, and a running
    // count that tells a reader how many were written since it looked.
    struct ChangeRing {
        static constexpr int32_t SIZE = 32;
        int32_t m_ids[SIZE] = {};
        int32_t m_count = 0;
        void Add(int32_t id)
        {
            m_ids[static_cast<uint32_t>(m_count) % SIZE] = id;
            Skip(1);
        }
        // Moves the count on without writing: readers more than 32 behind
        // look at nothing and run their hook.
        void Skip(int32_t count) { m_count = static_cast<int32_t>(static_cast<uint32_t>(m_count) + count); }
    };
    // The server's typed variables by id.
    using VarValueTable = vmk::unordered_map<int32_t, game::VarValue>;

    explicit ClientVariables(VariablesHost& host) : m_host(host) {}
    ClientVariables(const ClientVariables&) = delete;
    ClientVariables& operator=(const ClientVariables&) = delete;

    // Entry i is the experience of level i + 2.
    static const std::array<int32_t, EXPERIENCE_LEVELS>& GetExperienceTable();
    // The base level (1 to 99) of an experience value.
    static int32_t GetLevelForExperience(int32_t experience);

    // The server's messages of these subjects. Each reads its whole payload
    // before it changes anything; the result is null, or why the message
    // was dropped (bad data: a short payload, an id outside its table, a
    // missing component).
    const char* HandleResetVarps();
    const char* HandleVarpLarge(tidemark::CheckedPacket& p);
    const char* HandleVarpSmall(tidemark::CheckedPacket& p);
    const char* HandleSyncVarps();
    const char* HandleUpdateInvFull(tidemark::CheckedPacket& p);
    const char* HandleUpdateInvPartial(tidemark::CheckedPacket& p);
    const char* HandleDeleteInv(tidemark::CheckedPacket& p);
    const char* HandleUpdateStat(tidemark::CheckedPacket& p);
    const char* HandleUpdateMiscShort(tidemark::CheckedPacket& p);
    const char* HandleUpdateMiscByte(tidemark::CheckedPacket& p);
    const char* HandleClearVarValues();
    const char* HandleInitVarValues();
    const char* HandleSetVarValue(tidemark::CheckedPacket& p);

    // The player variables' current values, all 0 at start; the server's
    // variable messages write them, the record types read them.
    tidemark::VarpValueArray& GetVarpValues() { return m_varpValues; }
    const tidemark::VarpValueArray& GetVarpValues() const { return m_varpValues; }
    // What the server last sent for each player variable; scripts and the
    // record types use GetVarpValues, which kind 66 brings back to these.
    tidemark::VarpValueArray& GetVarpServerValues() { return m_varpServerValues; }
    const tidemark::VarpValueArray& GetVarpServerValues() const { return m_varpServerValues; }
    ChangeRing& GetVarpChanges() { return m_varpChanges; }
    const ChangeRing& GetInventoryChanges() const { return m_inventoryChanges; }
    const ChangeRing& GetStatChanges() const { return m_statChanges; }
    const ChangeRing& GetVarValueChanges() const { return m_varValueChanges; }
    // Stats 0 to STAT_COUNT - 1.
    int32_t GetStatLevel(int32_t stat) const { return m_statLevels[static_cast<size_t>(stat)]; }
    int32_t GetStatBaseLevel(int32_t stat) const { return m_statBaseLevels[static_cast<size_t>(stat)]; }
    int32_t GetStatExperience(int32_t stat) const { return m_statExperience[static_cast<size_t>(stat)]; }
    // The two values scripts read with operations 3321 and 3322.
    int32_t GetMiscByte() const { return m_miscByte; }
    int32_t GetMiscShort() const { return m_miscShort; }
    // Absent until kind 80 or 84 creates it; kind 69 drops it.
    const VarValueTable* GetVarValues() const { return m_varValues.get(); }

    // The store of client variables, built by the loading stage (null
    // before, and after the client let it go).
    ClientVarValues* GetClientVars() const { return m_pClientVars.get(); }
    void SetClientVars(vmk::unique_ptr<ClientVarValues> pClientVars) { m_pClientVars = std::move(pClientVars); }
    // The tick count at the last change of the miscellaneous values (or of
    // the reboot countdown, which shares the stamp).
    int32_t GetMiscStamp() const { return m_miscStamp; }
    void SetMiscStamp(int32_t stamp) { m_miscStamp = stamp; }

    // The server's values back to their state at construction (a harness
    // that reuses one client between inputs); the store of client variables
    // and the miscellaneous stamp stay.
    void Reset();

private:
    const char* SetVarp(tidemark::CheckedPacket& p, int32_t id, int32_t value);

    VariablesHost& m_host;
    tidemark::VarpValueArray m_varpValues{};
    tidemark::VarpValueArray m_varpServerValues{};
    ChangeRing m_varpChanges;
    ChangeRing m_inventoryChanges;
    ChangeRing m_statChanges;
    ChangeRing m_varValueChanges;
    std::array<int32_t, STAT_COUNT> m_statLevels{};
    std::array<int32_t, STAT_COUNT> m_statBaseLevels{};
    std::array<int32_t, STAT_COUNT> m_statExperience{};
    int32_t m_miscByte = 0;
    int32_t m_miscShort = 0;
    vmk::shared_ptr<VarValueTable> m_varValues;
    vmk::unique_ptr<ClientVarValues> m_pClientVars;
    int32_t m_miscStamp = 0;
};

} // namespace zun
