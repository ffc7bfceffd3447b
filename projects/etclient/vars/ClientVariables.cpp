// The server's messages that keep the player's numeric state: player
// variables, inventories (with the components that show them), stats and
// their experience, the two miscellaneous values, and the server's typed
// variables. Each handler reads its whole payload before it changes
// anything, so a message that ends early, or names an id outside its
// table, changes nothing.

#include "projects/etclient/vars/ClientVariables.h"

#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "projects/etclient/interfaces/InterfaceService.h"
#include "projects/etclient/vars/InventoryCacheService.h"
#include "projects/etclient/vars/VariablesHost.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zun {

namespace {

constexpr const char* SHORT_PAYLOAD = "payload ends early";
constexpr const char* VARP_OUT_OF_RANGE = "player variable id outside the variables";
constexpr const char* MISSING_COMPONENT = "no such component";

// One slot of an inventory message: where, object id + 1 (0 empty), count.
struct InventorySlot {
    int32_t m_slot = 0;
    int32_t m_objectValue = 0;
    int32_t m_count = 0;
};

// The component and inventory of an inventory message. A negative component
// names none; below -70000 the inventory is one of the upper ones.
struct InventoryTarget {
    int32_t m_component = -1;
    int32_t m_inventory = 0;
};

InventoryTarget ReadInventoryTarget(tidemark::CheckedPacket& p)
{
    InventoryTarget target;
    target.m_component = p.GetInt32();
    target.m_inventory = p.GetUInt16();
    if (target.m_component < ClientVariables::UPPER_INVENTORY_COMPONENT) {
        target.m_inventory += ClientVariables::UPPER_INVENTORY_OFFSET;
    }
    return target;
}

// Puts read slots into the component (when the message names one) and the
// inventory cache; a full update (`replace`) first empties both. A missing
// component changes nothing.
const char* ApplyInventorySlots(VariablesHost& host, const InventoryTarget& target,
                                const vmk::vector<InventorySlot>& slots, bool replace)
{
    InterfaceService& interfaces = host.GetInterfaces();
    const bool withComponent = target.m_component >= 0;
    const int32_t componentSlots = withComponent ? interfaces.GetInventorySlotCount(target.m_component) : 0;
    if (componentSlots < 0) {
        return MISSING_COMPONENT;
    }
    InventoryCacheService& cache = host.GetInventoryCache();
    if (replace) {
        if (withComponent) {
            interfaces.ClearInventorySlots(target.m_component);
        }
        cache.EmptyInventory(target.m_inventory);
    }
    for (const InventorySlot& slot : slots) {
        if (withComponent && slot.m_slot < componentSlots) {
            interfaces.SetInventorySlot(target.m_component, slot.m_slot, slot.m_objectValue, slot.m_count);
        }
        cache.SetSlot(target.m_inventory, slot.m_slot, slot.m_objectValue - 1, slot.m_count);
    }
    if (withComponent) {
        interfaces.MarkForRedraw(target.m_component);
    }
    return nullptr;
}

} // namespace

const std::array<int32_t, ClientVariables::EXPERIENCE_LEVELS>& ClientVariables::GetExperienceTable()
{
    static const std::array<int32_t, EXPERIENCE_LEVELS> table = [] {
        std::array<int32_t, EXPERIENCE_LEVELS> values{};
        int64_t points = 0;
        for (int32_t level = 1; level <= EXPERIENCE_LEVELS; ++level) {
            points += static_cast<int64_t>(std::floor(level + 300.0 * std::pow(2.0, level / 7.0)));
            values[static_cast<size_t>(level - 1)] = static_cast<int32_t>(points / 4);
        }
        return values;
    }();
    return table;
}

int32_t ClientVariables::GetLevelForExperience(int32_t experience)
{
    int32_t level = 1;
    const auto& table = GetExperienceTable();
    for (int32_t i = 0; i < EXPERIENCE_LEVELS; ++i) {
        if (experience >= table[static_cast<size_t>(i)]) {
            level = i + 2;
        }
    }
    return level;
}

const char* ClientVariables::HandleResetVarps()
{
    const int32_t count = tidemark::VarPlayerType::CountWithin(tidemark::VARP_VALUE_COUNT);
    for (int32_t id = 0; id < count; ++id) {
        if (tidemark::VarPlayerType::Get(id) != nullptr) {
            m_varpServerValues[static_cast<size_t>(id)] = 0;
            m_varpValues[static_cast<size_t>(id)] = 0;
        }
    }
    m_host.InvalidateLegacySubInterfaces();
    // Every reader is now more than a ring behind and looks again at all.
    m_varpChanges.Skip(ChangeRing::SIZE);
    return nullptr;
}

// The part of kinds 47 and 57 after the read.
const char* ClientVariables::SetVarp(tidemark::CheckedPacket& p, int32_t id, int32_t value)
{
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (id < 0 || id >= tidemark::VARP_VALUE_COUNT) {
        return VARP_OUT_OF_RANGE;
    }
    const auto index = static_cast<size_t>(id);
    m_varpServerValues[index] = value;
    if (m_varpValues[index] != value) {
        m_varpValues[index] = value;
    }
    m_host.OnVarpChanged(id);
    m_varpChanges.Add(id);
    return nullptr;
}

const char* ClientVariables::HandleVarpLarge(tidemark::CheckedPacket& p)
{
    const auto id = static_cast<int32_t>(p.GetUInt16Add());
    const int32_t value = p.GetInt32ME();
    return SetVarp(p, id, value);
}

const char* ClientVariables::HandleVarpSmall(tidemark::CheckedPacket& p)
{
    const auto id = static_cast<int32_t>(p.GetUInt16LEAdd());
    // Stored plus 128: the byte 0 is -128, 128 is 0.
    const int32_t value = p.GetInt8Add();
    return SetVarp(p, id, value);
}

const char* ClientVariables::HandleSyncVarps()
{
    // Both arrays have the same size, so every index stays inside both.
    static_assert(std::tuple_size_v<tidemark::VarpValueArray> == tidemark::VARP_VALUE_COUNT);
    for (int32_t id = 0; id < tidemark::VARP_VALUE_COUNT; ++id) {
        const auto index = static_cast<size_t>(id);
        if (m_varpValues[index] != m_varpServerValues[index]) {
            m_varpValues[index] = m_varpServerValues[index];
            m_host.OnVarpChanged(id);
            m_varpChanges.Add(id);
        }
    }
    return nullptr;
}

const char* ClientVariables::HandleUpdateInvFull(tidemark::CheckedPacket& p)
{
    const InventoryTarget target = ReadInventoryTarget(p);
    const int32_t slotCount = p.GetUInt16();
    vmk::vector<InventorySlot> slots;
    // Each slot takes at least three bytes: the reserve follows the payload.
    slots.reserve(std::min<uint64_t>(static_cast<uint64_t>(slotCount), p.GetRemaining() / 3));
    for (int32_t i = 0; i < slotCount && !p.HasFailed(); ++i) {
        InventorySlot slot;
        slot.m_slot = i;
        slot.m_objectValue = static_cast<int32_t>(p.GetUInt16LEAdd());
        slot.m_count = p.GetUInt8Sub();
        if (slot.m_count == 255) {
            slot.m_count = p.GetInt32ME();
        }
        slots.push_back(slot);
    }
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (const char* pReason = ApplyInventorySlots(m_host, target, slots, true)) {
        return pReason;
    }
    m_host.InvalidateLegacySubInterfaces();
    m_inventoryChanges.Add(target.m_inventory & INVENTORY_ID_MASK);
    return nullptr;
}

const char* ClientVariables::HandleUpdateInvPartial(tidemark::CheckedPacket& p)
{
    const InventoryTarget target = ReadInventoryTarget(p);
    vmk::vector<InventorySlot> slots;
    while (!p.HasFailed() && p.GetRemaining() > 0) {
        InventorySlot slot;
        slot.m_slot = static_cast<int32_t>(p.GetSmart());
        slot.m_objectValue = p.GetUInt16();
        // An empty slot carries no count.
        if (slot.m_objectValue != 0) {
            slot.m_count = p.GetUInt8();
            if (slot.m_count == 255) {
                slot.m_count = p.GetInt32();
            }
        }
        slots.push_back(slot);
    }
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (const char* pReason = ApplyInventorySlots(m_host, target, slots, false)) {
        return pReason;
    }
    m_host.InvalidateLegacySubInterfaces();
    m_inventoryChanges.Add(target.m_inventory & INVENTORY_ID_MASK);
    return nullptr;
}

const char* ClientVariables::HandleDeleteInv(tidemark::CheckedPacket& p)
{
    const auto inventory = static_cast<int32_t>(p.GetUInt16LEAdd());
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    m_host.GetInventoryCache().DeleteInventory(inventory);
    m_inventoryChanges.Add(inventory & INVENTORY_ID_MASK);
    return nullptr;
}

const char* ClientVariables::HandleUpdateStat(tidemark::CheckedPacket& p)
{
    const int32_t stat = p.GetUInt8();
    const int32_t experience = p.GetInt32LE();
    const int32_t level = p.GetUInt8Sub();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (stat >= STAT_COUNT) {
        return "stat outside the stats";
    }
    m_host.InvalidateLegacySubInterfaces();
    const auto index = static_cast<size_t>(stat);
    m_statExperience[index] = experience;
    m_statLevels[index] = level;
    m_statBaseLevels[index] = GetLevelForExperience(experience);
    m_statChanges.Add(stat);
    return nullptr;
}

const char* ClientVariables::HandleUpdateMiscShort(tidemark::CheckedPacket& p)
{
    const int32_t value = p.GetInt16();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    m_host.InvalidateLegacySubInterfaces();
    m_miscShort = value;
    m_host.StampMiscChange();
    return nullptr;
}

const char* ClientVariables::HandleUpdateMiscByte(tidemark::CheckedPacket& p)
{
    const int32_t value = p.GetUInt8();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    m_host.InvalidateLegacySubInterfaces();
    m_miscByte = value;
    m_host.StampMiscChange();
    return nullptr;
}

const char* ClientVariables::HandleClearVarValues()
{
    m_varValues = nullptr;
    return nullptr;
}

const char* ClientVariables::HandleInitVarValues()
{
    if (m_varValues == nullptr) {
        m_varValues = vmk::make_shared<VarValueTable>();
    }
    return nullptr;
}

const char* ClientVariables::HandleSetVarValue(tidemark::CheckedPacket& p)
{
    int32_t id = -1;
    game::VarValue value;
    // A value cut short, or an id without a type (its value cannot be read
    // past), stores nothing.
    if (!m_host.DecodeVarValueUpdate(p, id, value) || p.HasFailed()) {
        return p.HasFailed() ? SHORT_PAYLOAD : "variable id without a type";
    }
    HandleInitVarValues();
    (*m_varValues)[id] = std::move(value);
    m_varValueChanges.Add(id);
    return nullptr;
}

void ClientVariables::Reset()
{
    m_varpValues.fill(0);
    m_varpServerValues.fill(0);
    m_varpChanges = {};
    m_inventoryChanges = {};
    m_statChanges = {};
    m_varValueChanges = {};
    m_statLevels.fill(0);
    m_statBaseLevels.fill(0);
    m_statExperience.fill(0);
    m_miscByte = 0;
    m_miscShort = 0;
    m_varValues = nullptr;
}

} // namespace zun
