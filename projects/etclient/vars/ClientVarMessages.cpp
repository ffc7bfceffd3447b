// The server's messages that keep the player's numeric state: player
// variables, inventories (with the components that show them), stats and
// their experience, the two miscellaneous values, and the server's typed
// variables. Each handler reads its whole payload before it changes
// anything, so a message that ends early, or names an id outside its
// table, changes nothing.

#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/vars/VarValueUpdate.h"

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
    if (target.m_component < Client::UPPER_INVENTORY_COMPONENT) {
        target.m_inventory += Client::UPPER_INVENTORY_OFFSET;
    }
    return target;
}

// Puts read slots into the component (when the message names one) and the
// inventory cache; a full update (`replace`) first empties both. A missing
// component changes nothing.
const char* ApplyInventorySlots(ClientServices& services, const InventoryTarget& target,
                                const vmk::vector<InventorySlot>& slots, bool replace)
{
    InterfaceService& interfaces = *services.m_pInterfaces;
    const bool withComponent = target.m_component >= 0;
    const int32_t componentSlots = withComponent ? interfaces.GetInventorySlotCount(target.m_component) : 0;
    if (componentSlots < 0) {
        return MISSING_COMPONENT;
    }
    InventoryCacheService& cache = *services.m_pInventoryCache;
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

const std::array<int32_t, Client::EXPERIENCE_LEVELS>& Client::GetExperienceTable()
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

int32_t Client::GetLevelForExperience(int32_t experience)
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

void Client::InvalidateLegacySubInterfaces()
{
    m_services.m_pInterfaces->InvalidateLegacySubInterfaces(*this);
}

const char* Client::HandleResetVarps()
{
    const int32_t count = tidemark::VarPlayerType::CountWithin(tidemark::VARP_VALUE_COUNT);
    for (int32_t id = 0; id < count; ++id) {
        if (tidemark::VarPlayerType::Get(id) != nullptr) {
            m_varpServerValues[static_cast<size_t>(id)] = 0;
            m_varpValues[static_cast<size_t>(id)] = 0;
        }
    }
    InvalidateLegacySubInterfaces();
    // Every reader is now more than a ring behind and looks again at all.
    m_varpChanges.Skip(ChangeRing::SIZE);
    return nullptr;
}

namespace {

// The part of kinds 47 and 57 after the read.
const char* SetVarp(Client& client, tidemark::CheckedPacket& p, int32_t id, int32_t value)
{
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (id < 0 || id >= tidemark::VARP_VALUE_COUNT) {
        return VARP_OUT_OF_RANGE;
    }
    const auto index = static_cast<size_t>(id);
    client.m_varpServerValues[index] = value;
    tidemark::VarpValueArray& values = client.GetVarpValues();
    if (values[index] != value) {
        values[index] = value;
    }
    client.GetServices().m_pVariables->OnVarpChanged(client, id);
    client.m_varpChanges.Add(id);
    return nullptr;
}

} // namespace

const char* Client::HandleVarpLarge(tidemark::CheckedPacket& p)
{
    const auto id = static_cast<int32_t>(p.GetUInt16Add());
    const int32_t value = p.GetInt32ME();
    return SetVarp(*this, p, id, value);
}

const char* Client::HandleVarpSmall(tidemark::CheckedPacket& p)
{
    const auto id = static_cast<int32_t>(p.GetUInt16LEAdd());
    // Stored plus 128: the byte 0 is -128, 128 is 0.
    const int32_t value = p.GetInt8Add();
    return SetVarp(*this, p, id, value);
}

const char* Client::HandleSyncVarps()
{
    // Both arrays have the same size, so every index stays inside both.
    static_assert(std::tuple_size_v<tidemark::VarpValueArray> == tidemark::VARP_VALUE_COUNT);
    for (int32_t id = 0; id < tidemark::VARP_VALUE_COUNT; ++id) {
        const auto index = static_cast<size_t>(id);
        if (m_varpValues[index] != m_varpServerValues[index]) {
            m_varpValues[index] = m_varpServerValues[index];
            m_services.m_pVariables->OnVarpChanged(*this, id);
            m_varpChanges.Add(id);
        }
    }
    return nullptr;
}

const char* Client::HandleUpdateInvFull(tidemark::CheckedPacket& p)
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
    if (const char* pReason = ApplyInventorySlots(m_services, target, slots, true)) {
        return pReason;
    }
    InvalidateLegacySubInterfaces();
    m_inventoryChanges.Add(target.m_inventory & INVENTORY_ID_MASK);
    return nullptr;
}

const char* Client::HandleUpdateInvPartial(tidemark::CheckedPacket& p)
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
    if (const char* pReason = ApplyInventorySlots(m_services, target, slots, false)) {
        return pReason;
    }
    InvalidateLegacySubInterfaces();
    m_inventoryChanges.Add(target.m_inventory & INVENTORY_ID_MASK);
    return nullptr;
}

const char* Client::HandleDeleteInv(tidemark::CheckedPacket& p)
{
    const auto inventory = static_cast<int32_t>(p.GetUInt16LEAdd());
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    m_services.m_pInventoryCache->DeleteInventory(inventory);
    m_inventoryChanges.Add(inventory & INVENTORY_ID_MASK);
    return nullptr;
}

const char* Client::HandleUpdateStat(tidemark::CheckedPacket& p)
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
    InvalidateLegacySubInterfaces();
    const auto index = static_cast<size_t>(stat);
    m_statExperience[index] = experience;
    m_statLevels[index] = level;
    m_statBaseLevels[index] = GetLevelForExperience(experience);
    m_statChanges.Add(stat);
    return nullptr;
}

const char* Client::HandleUpdateMiscShort(tidemark::CheckedPacket& p)
{
    const int32_t value = p.GetInt16();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    InvalidateLegacySubInterfaces();
    m_miscShort = value;
    m_miscStamp = m_tickCount;
    return nullptr;
}

const char* Client::HandleUpdateMiscByte(tidemark::CheckedPacket& p)
{
    const int32_t value = p.GetUInt8();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    InvalidateLegacySubInterfaces();
    m_miscByte = value;
    m_miscStamp = m_tickCount;
    return nullptr;
}

const char* Client::HandleClearVarValues()
{
    m_varValues = nullptr;
    return nullptr;
}

const char* Client::HandleInitVarValues()
{
    if (m_varValues == nullptr) {
        m_varValues = vmk::make_shared<VarValueTable>();
    }
    return nullptr;
}

bool VariableService::DecodeVarValueUpdate(Client& client, tidemark::CheckedPacket& packet, int32_t& id,
                                           game::VarValue& value)
{
    const ClientVarTypeLists* pLists = client.GetVarTypeLists();
    VarValueUpdate update;
    zun::DecodeVarValueUpdate(pLists != nullptr ? pLists->m_list47.get() : nullptr, update, packet);
    if (update.m_id == -1 || packet.HasFailed()) {
        return false;
    }
    id = update.m_id;
    value = std::move(update.m_value);
    return true;
}

const char* Client::HandleSetVarValue(tidemark::CheckedPacket& p)
{
    int32_t id = -1;
    game::VarValue value;
    // A value cut short, or an id without a type (its value cannot be read
    // past), stores nothing.
    if (!m_services.m_pVariables->DecodeVarValueUpdate(*this, p, id, value) || p.HasFailed()) {
        return p.HasFailed() ? SHORT_PAYLOAD : "variable id without a type";
    }
    HandleInitVarValues();
    (*m_varValues)[id] = std::move(value);
    m_varValueChanges.Add(id);
    return nullptr;
}

} // namespace zun
