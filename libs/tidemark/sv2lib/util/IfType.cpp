#include "libs/tidemark/sv2lib/util/IfType.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

#include <utility>

namespace zun::tidemark {

namespace {

// A combined id is a non-negative 32-bit number, so 32768 groups at most.
constexpr int32_t MAX_INTERFACE_GROUPS = 32768;
// Component numbers are 16 bits.
constexpr uint64_t MAX_GROUP_FILES = 65536;

struct IfGroupTable {
    vmk::vector<vmk::vector<IfType::Ptr>> m_slots;
    vmk::vector<uint8_t> m_loaded;
    // Groups whose malformed file was reported: once per group.
    vmk::vector<uint8_t> m_reported;
    vmk::shared_ptr<Xr4> m_pInterfaces;
    vmk::shared_ptr<Xr4> m_pModels;
    vmk::shared_ptr<Xr4> m_pSprites;
    vmk::shared_ptr<Xr4> m_pFonts;
};

IfGroupTable& Table()
{
    static IfGroupTable s_table;
    return s_table;
}

const vmk::vector<IfType::Ptr>& NoSlots()
{
    static const vmk::vector<IfType::Ptr> s_none;
    return s_none;
}

bool IsTableGroup(const IfGroupTable& table, int32_t group)
{
    return group >= 0 && uint64_t(group) < table.m_slots.size();
}

// Decodes one file, the bytes [start, end) of `bytes`, into a new
// component; null (and one warning per group) when the file is outside its
// layout.
IfType::Ptr DecodeComponent(IfGroupTable& table, int32_t group, int32_t file, zun::CheckedPacket& bytes,
                            uint64_t start, uint64_t end)
{
    IfType::Ptr pComponent = vmk::make_shared<IfType>(int32_t(uint32_t(group) << 16 | uint32_t(file)));
    bool malformed = false;
    const uint64_t size = end - start;
    if (size > 0 && bytes.GetData()[start] == 255) {
        IfType::DecodeNewer(*pComponent, bytes, start, end, &malformed);
    } else {
        IfType::DecodeOlder(*pComponent, bytes, start, end, &malformed);
    }
    if (!malformed) {
        return pComponent;
    }
    if (table.m_reported[uint64_t(group)] == 0) {
        table.m_reported[uint64_t(group)] = 1;
        WarnInterface("interface %d component %d: %llu bytes outside the component layout; left empty", group, file,
                      static_cast<unsigned long long>(size));
    }
    return nullptr;
}

} // namespace

IfType::IfType(int32_t id) : m_id(id) {}

IfType::~IfType() = default;

int32_t IfType::HookIndexOfOp(int32_t op)
{
    if (op == 0) {
        return -1;
    }
    for (int32_t i = 1; i < HOOK_COUNT; ++i) {
        if (HOOK_OPS[uint64_t(i)] == op) {
            return i;
        }
    }
    return -1;
}

HookList& IfType::GetHook(int32_t op)
{
    const int32_t index = HookIndexOfOp(op);
    ZUN_ASSERT_MSG(index >= 0, "no hook list is set by op %d", op);
    return m_hooks.Edit(uint64_t(index));
}

const HookList& IfType::FindHook(int32_t op) const
{
    const int32_t index = HookIndexOfOp(op);
    ZUN_ASSERT_MSG(index >= 0, "no hook list is set by op %d", op);
    return m_hooks[uint64_t(index)];
}

void IfType::SetArchives(vmk::shared_ptr<Xr4> interfaces, vmk::shared_ptr<Xr4> models, vmk::shared_ptr<Xr4> sprites,
                         vmk::shared_ptr<Xr4> fonts)
{
    IfGroupTable& table = Table();
    if (interfaces == nullptr) {
        DropArchives();
        return;
    }
    uint64_t groups = interfaces->GetGroupTableSize();
    if (groups > uint64_t(MAX_INTERFACE_GROUPS)) {
        WarnInterface("the interface archive lists %llu groups; ids reach %d", static_cast<unsigned long long>(groups),
                      MAX_INTERFACE_GROUPS);
        groups = MAX_INTERFACE_GROUPS;
    }
    if (groups > table.m_slots.size()) {
        table.m_slots.resize(groups);
        table.m_loaded.resize(groups, 0);
        table.m_reported.resize(groups, 0);
    }
    table.m_pInterfaces = std::move(interfaces);
    table.m_pModels = std::move(models);
    table.m_pSprites = std::move(sprites);
    table.m_pFonts = std::move(fonts);
}

void IfType::DropArchives()
{
    IfGroupTable& table = Table();
    table.m_slots = {};
    table.m_loaded = {};
    table.m_reported = {};
    table.m_pInterfaces = nullptr;
    table.m_pModels = nullptr;
    table.m_pSprites = nullptr;
    table.m_pFonts = nullptr;
}

int32_t IfType::GetGroupCount()
{
    return int32_t(Table().m_slots.size());
}

Xr4* IfType::GetModelArchive()
{
    return Table().m_pModels.get();
}

Xr4* IfType::GetSpriteArchive()
{
    return Table().m_pSprites.get();
}

Xr4* IfType::GetFontArchive()
{
    return Table().m_pFonts.get();
}

IfType::Ptr IfType::Get(int32_t id)
{
    IfGroupTable& table = Table();
    const int32_t group = id >> 16;
    if (id < 0 || !IsTableGroup(table, group)) {
        WarnInterface("invalid group in combinedId passed to IfType::Get: %08X (max %d)", static_cast<unsigned>(id),
                      int32_t(table.m_slots.size()));
        return nullptr;
    }
    const uint64_t index = uint64_t(id & 0xFFFF);
    vmk::vector<Ptr>& slots = table.m_slots[uint64_t(group)];
    if (!slots.empty() && index >= slots.size()) {
        WarnInterface("invalid component in combinedId passed to IfType::Get: %08X (max %d)",
                      static_cast<unsigned>(id), int32_t(slots.size()));
        return nullptr;
    }
    if (slots.empty() || slots[index] == nullptr) {
        if (!LoadGroup(group)) {
            return nullptr;
        }
    }
    // Loading may have found fewer files than the id names.
    return index < slots.size() ? slots[index] : nullptr;
}

bool IfType::LoadGroup(int32_t group)
{
    IfGroupTable& table = Table();
    if (!IsTableGroup(table, group)) {
        return false;
    }
    if (table.m_loaded[uint64_t(group)] != 0) {
        return true;
    }
    Xr4& archive = *table.m_pInterfaces;
    // The loading stage waits for the whole archive, but a group dropped by
    // UnloadGroup has to come back: until it has, the group stays unloaded
    // and the caller asks again.
    // (A loader with the bytes at hand delivers inside the request.)
    if (archive.RequestGroup(group) == DataStatus::NOTLOADED && !archive.IsGroupHeld(group)) {
        return false;
    }
    const Xr4GroupEntry* pEntry = archive.FindGroup(group);
    if (pEntry == nullptr || pEntry->m_files.empty()) {
        table.m_loaded[uint64_t(group)] = 1;
        return true;
    }
    uint64_t count = pEntry->m_files.size();
    if (count > MAX_GROUP_FILES) {
        count = MAX_GROUP_FILES;
    }
    vmk::vector<Ptr>& slots = table.m_slots[uint64_t(group)];
    if (slots.size() < count) {
        slots.resize(count);
    }
    // Most often the archive hands the whole group over in one piece, and
    // each file is read where it lies; else file by file.
    Xr4GroupFiles whole;
    if (archive.TakeGroupFiles(whole, group) == DataStatus::READY) {
        for (uint64_t i = 0; i < count && i < whole.m_files.size(); ++i) {
            const Xr4GroupFiles::Range& range = whole.m_files[i];
            if (slots[i] == nullptr && range.m_exists) {
                slots[i] = DecodeComponent(table, group, int32_t(i), whole.m_bytes, range.m_start, range.m_end);
            }
        }
        table.m_loaded[uint64_t(group)] = 1;
        return true;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (slots[i] != nullptr) {
            continue;
        }
        vmk::shared_ptr<zun::CheckedPacket> pFile;
        if (archive.GetFile(pFile, group, int32_t(i)) != DataStatus::READY || pFile == nullptr) {
            continue;
        }
        if (pFile.unique()) {
            // The archive let its bytes go to us (it keeps no unpacked
            // files): read them where they are.
            slots[i] = DecodeComponent(table, group, int32_t(i), *pFile, pFile->GetPos(), pFile->GetSize());
        } else {
            // A copy of our own: the archive's packet is shared, and its
            // position is the archive's.
            const uint64_t start = pFile->GetPos();
            zun::CheckedPacket copy(pFile->GetData() + start, pFile->GetSize() - start);
            slots[i] = DecodeComponent(table, group, int32_t(i), copy, 0, copy.GetSize());
        }
    }
    table.m_loaded[uint64_t(group)] = 1;
    return true;
}

bool IfType::IsGroupLoaded(int32_t group)
{
    const IfGroupTable& table = Table();
    return IsTableGroup(table, group) && table.m_loaded[uint64_t(group)] != 0;
}

const vmk::vector<IfType::Ptr>& IfType::GetGroupSlots(int32_t group)
{
    const IfGroupTable& table = Table();
    return IsTableGroup(table, group) ? table.m_slots[uint64_t(group)] : NoSlots();
}

IfType::Ptr IfType::GetChild(int32_t id, int32_t subId)
{
    Ptr pComponent = Get(id);
    if (subId < 0) {
        return pComponent;
    }
    if (pComponent == nullptr || uint64_t(subId) >= pComponent->m_dynamicChildren.size()) {
        return nullptr;
    }
    return pComponent->m_dynamicChildren[uint64_t(subId)];
}

IfType::Ptr IfType::GetChildByIndex(const Ptr& pComponent, int32_t index)
{
    if (pComponent == nullptr || index < 0 || uint64_t(index) >= pComponent->m_dynamicChildren.size()) {
        return nullptr;
    }
    return pComponent->m_dynamicChildren[uint64_t(index)];
}

void IfType::UnloadGroup(int32_t group)
{
    IfGroupTable& table = Table();
    if (!IsTableGroup(table, group) || table.m_loaded[uint64_t(group)] == 0) {
        return;
    }
    if (Xr4GroupEntry* pEntry = table.m_pInterfaces->FindGroup(group)) {
        for (Xr4FileEntry& file : pEntry->m_files) {
            if (file.m_startPos != -1) {
                file.m_pBytes = nullptr;
            }
        }
    }
    vmk::vector<Ptr>& slots = table.m_slots[uint64_t(group)];
    bool keptInventory = false;
    for (Ptr& pSlot : slots) {
        if (pSlot != nullptr && pSlot->m_type == IfTypes::INVENTORY) {
            keptInventory = true;
        } else {
            pSlot = nullptr;
        }
    }
    if (!keptInventory) {
        slots = {};
    }
    table.m_loaded[uint64_t(group)] = 0;
}

void IfType::SwapInventorySlots(IfType& component, int32_t slotA, int32_t slotB)
{
    const uint64_t count = component.m_inventoryIds.size();
    if (slotA < 0 || slotB < 0 || uint64_t(slotA) >= count || uint64_t(slotB) >= count ||
        component.m_inventoryCounts.size() != count) {
        return;
    }
    std::swap(component.m_inventoryIds[uint64_t(slotA)], component.m_inventoryIds[uint64_t(slotB)]);
    std::swap(component.m_inventoryCounts[uint64_t(slotA)], component.m_inventoryCounts[uint64_t(slotB)]);
}

} // namespace zun::tidemark
