#include "projects/etclient/minimenu/ClientMinimenuHost.h"

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"

#include <optional>

namespace zun {

namespace {

constexpr int32_t MENU_HAPTIC_PRESET = 4;
constexpr int32_t MENU_SPRITE_ARCHIVE = 8;

} // namespace

tidemark::TouchInputController& ClientMinimenuHost::GetTouch()
{
    return m_client.GetTouchInput();
}

bool ClientMinimenuHost::IsMobileLayout() const
{
    return m_client.GetTouchInput().m_largeLayout != 0;
}

void ClientMinimenuHost::GetPointer(int32_t& x, int32_t& y) const
{
    const ClientTouchInputHost& host = m_client.GetTouchInputHost();
    x = host.m_pointerX;
    y = host.m_pointerY;
}

void ClientMinimenuHost::GetPressPosition(int32_t& x, int32_t& y) const
{
    const tidemark::TouchInputController& touch = m_client.GetTouchInput();
    x = touch.m_pressRecordX;
    y = touch.m_pressRecordY;
}

void ClientMinimenuHost::GetMousePosition(int32_t& x, int32_t& y) const
{
    GetPointer(x, y);
}

MinimenuView ClientMinimenuHost::GetGameView() const
{
    MinimenuView view;
    if (const tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit()) {
        const float scale = pToolkit->GetUIScale() > 0.0f ? pToolkit->GetUIScale() : 1.0f;
        view.m_width = int32_t(float(pToolkit->GetCanvasWidth()) * scale);
        view.m_height = int32_t(float(pToolkit->GetCanvasHeight()) * scale);
    } else if (const tidemark::Pix2D* pSurface = m_client.GetInterfaceDraw().m_pSurface) {
        view.m_width = pSurface->GetWidth();
        view.m_height = pSurface->GetHeight();
    }
    return view;
}

float ClientMinimenuHost::GetUiScale() const
{
    const tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit();
    return pToolkit != nullptr && pToolkit->GetUIScale() > 0.0f ? pToolkit->GetUIScale() : 1.0f;
}

bool ClientMinimenuHost::IsOneButtonMode() const
{
    // The tap mode (player variable client code 5) of 1.
    return m_client.IsTapModeOne();
}

bool ClientMinimenuHost::HasPressedItem() const
{
    return m_client.HasPressedItem();
}

bool ClientMinimenuHost::HasPressedComponent() const
{
    return m_client.HasPressedComponent();
}

bool ClientMinimenuHost::BeginItemPress(int32_t combinedId, int32_t slot)
{
    return m_client.BeginItemPress(combinedId, slot);
}

void ClientMinimenuHost::RequestWorldClick(int32_t x, int32_t y)
{
    m_worldClickX = x;
    m_worldClickY = y;
}

void ClientMinimenuHost::RunTrigger(int32_t trigger)
{
    m_client.GetScripts().GetRunner().RunTriggerScript(trigger, -1, -1, Minimenu::SCRIPT_BUDGET);
}

void ClientMinimenuHost::RunTargetHook(int32_t combinedId, int32_t subId, bool enter)
{
    m_client.RunTargetHook(tidemark::IfType::GetChild(combinedId, subId), enter);
}

void ClientMinimenuHost::InvalidateComponent(int32_t combinedId)
{
    if (const vmk::shared_ptr<tidemark::IfType> pComponent = tidemark::IfType::Get(combinedId)) {
        m_client.InvalidateComponent(*pComponent);
    }
}

void ClientMinimenuHost::DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                                          std::string_view option, const MinimenuTargetPart& target, int32_t x, int32_t y,
                                          const vmk::shared_ptr<tidemark::IfType>& pComponent)
{
    // The menu's own press position is not used: a walk entry carries its
    // pointer position in its parameters.
    (void)option;
    (void)x;
    (void)y;
    m_client.DoMinimenuAction(param0, param1, action, identifier, target, pComponent);
}

void ClientMinimenuHost::PlayHaptic(Haptic moment)
{
    const OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    if (pOptions == nullptr) {
        return;
    }
    const char* pName = moment == Haptic::MenuOpen     ? "HapticOnMinimenuOpen"
                        : moment == Haptic::EntryHover ? "HapticOnMinimenuEntryHover"
                                                       : "HapticOnOp";
    if (pOptions->GetValue(pName, 0) != 0) {
        m_client.PlayHaptic(MENU_HAPTIC_PRESET);
    }
}

void ClientMinimenuHost::InvalidateScreenRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_client.InvalidateScreenRect(x, y, width, height);
}

void ClientMinimenuHost::MarkScreenRectChanged(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_client.MarkScreenRectDrawn(x, y, width, height);
}

int32_t ClientMinimenuHost::GetComponentEvents(const tidemark::IfType& component)
{
    const std::optional<int32_t> mask =
        m_client.GetInterfaceMounts().m_componentEvents.Get(component.m_id, component.m_subId);
    return mask.has_value() ? *mask : component.m_flags;
}

bool ClientMinimenuHost::IsContinuePending() const
{
    return m_client.GetInterfaceMounts().m_pendingContinueComponent != InterfaceMounts::NO_COMPONENT;
}

MinimenuSelectedItem ClientMinimenuHost::GetSelectedItem() const
{
    const InterfaceDrawState& state = m_client.GetInterfaceDraw();
    MinimenuSelectedItem selected;
    if (!state.m_itemSelected) {
        return selected;
    }
    selected.m_active = true;
    selected.m_component = state.m_selectedComponent;
    selected.m_slot = state.m_selectedSlot;
    const vmk::shared_ptr<tidemark::IfType> pComponent = tidemark::IfType::Get(state.m_selectedComponent);
    if (pComponent != nullptr && state.m_selectedSlot >= 0 &&
        state.m_selectedSlot < int32_t(pComponent->m_inventoryIds.size())) {
        MinimenuItem item;
        const int32_t objId = pComponent->m_inventoryIds[size_t(state.m_selectedSlot)] - 1;
        if (objId >= 0 && const_cast<ClientMinimenuHost*>(this)->GetItem(objId, item)) {
            selected.m_name = item.m_name;
        }
    }
    return selected;
}

void ClientMinimenuHost::SetMenuInventorySlot(int32_t slot, const tidemark::IfType& component)
{
    m_menuSlot = slot;
    m_menuSlotComponent = component.m_id;
    m_client.SetMenuInventorySlot(slot, tidemark::IfType::GetChild(component.m_id, component.m_subId));
}

bool ClientMinimenuHost::GetItem(int32_t objId, MinimenuItem& item)
{
    if (objId < 0 || objId >= tidemark::ObjType::GetCount()) {
        return false;
    }
    const vmk::shared_ptr<tidemark::ObjType> pType = tidemark::ObjType::Get(objId);
    if (pType == nullptr) {
        return false;
    }
    item.m_name = pType->name;
    item.m_ops.clear();
    for (int32_t i = 0; i < 5; ++i) {
        item.m_ops.emplace_back(pType->GetInventoryAction(i));
    }
    item.m_defaultOp = pType->GetDefaultInvOpIndex();
    return true;
}

vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> ClientMinimenuHost::LoadSpriteGroup(int32_t group)
{
    tidemark::Xr4* pSprites = m_client.GetArchive(MENU_SPRITE_ARCHIVE);
    return pSprites != nullptr ? tidemark::Sprite32::LoadSet(*pSprites, group, 0)
                               : vmk::vector<vmk::shared_ptr<tidemark::Sprite32>>();
}

const tidemark::MousePick* ClientMinimenuHost::GetMousePick() const
{
    const tidemark::SoftwareSceneDrawer* pDrawer = m_client.GetSoftwareSceneDrawer();
    return pDrawer != nullptr ? &const_cast<tidemark::SoftwareSceneDrawer*>(pDrawer)->GetMousePick() : nullptr;
}

void ClientMinimenuHost::CanvasToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY) const
{
    if (const tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit()) {
        pToolkit->GetTarget().CanvasSizeToScreen(x, y, screenX, screenY);
        return;
    }
    screenX = x;
    screenY = y;
}

MinimenuSceneContext ClientMinimenuHost::GetSceneContext() const
{
    MinimenuSceneContext context;
    context.m_level = m_client.GetCurrentLevel();
    context.m_baseX = m_client.GetMapBaseX();
    context.m_baseZ = m_client.GetMapBaseZ();
    context.m_localPlayerIndex = m_client.GetLocalPlayerIndex();
    if (const Player* pLocal = m_client.GetLocalPlayer().get()) {
        context.m_localCombatLevel = pLocal->m_combatLevel;
        context.m_localTeam = pLocal->m_team;
    }
    context.m_followerNpcIndex = m_client.GetVarpSettings().m_followerNpcIndex;
    return context;
}

bool ClientMinimenuHost::GetSceneNpc(int32_t index, MinimenuSceneNpc& npc) const
{
    const NPC* pNpc = index >= 0 ? m_client.GetNpc(uint32_t(index)) : nullptr;
    if (pNpc == nullptr) {
        return false;
    }
    npc.m_fineX = pNpc->m_fineX;
    npc.m_fineZ = pNpc->m_fineZ;
    npc.m_shownLevel = pNpc->m_combatLevel;
    npc.m_hasType = pNpc->m_type != nullptr;
    npc.m_resolved = false;
    if (!npc.m_hasType) {
        return true;
    }
    npc.m_size = pNpc->m_type->size;
    vmk::shared_ptr<tidemark::NpcType> pType = pNpc->m_type;
    if (!pType->multiNpcs.empty()) {
        pType = pType->GetMultiNpc();
        if (pType == nullptr) {
            return true;
        }
    }
    npc.m_resolved = true;
    npc.m_name.assign(pType->name);
    for (size_t i = 0; i < npc.m_ops.size(); ++i) {
        npc.m_ops[i].assign(pType->options[i]);
    }
    npc.m_typeCombatLevel = pType->combatLevel;
    npc.m_interactive = pType->interactable;
    npc.m_follower = pType->follower;
    return true;
}

bool ClientMinimenuHost::GetScenePlayer(int32_t index, MinimenuScenePlayer& player) const
{
    const Player* pPlayer = index >= 0 ? m_client.GetEntities().GetPlayer(uint32_t(index)) : nullptr;
    if (pPlayer == nullptr) {
        return false;
    }
    player.m_fineX = pPlayer->m_fineX;
    player.m_fineZ = pPlayer->m_fineZ;
    player.m_ready = pPlayer->HasNameAndAppearance();
    player.m_name.assign(pPlayer->m_namePrefix);
    player.m_name.append(pPlayer->m_displayName);
    player.m_name.append(pPlayer->m_nameSuffix);
    player.m_combatLevel = pPlayer->m_combatLevel;
    player.m_skillTotal = pPlayer->m_skillTotal;
    player.m_team = pPlayer->m_team;
    return true;
}

int32_t ClientMinimenuHost::GetNpcListCount() const
{
    return m_client.GetNpcCount();
}

int32_t ClientMinimenuHost::GetNpcListIndex(int32_t position) const
{
    return m_client.GetNpcIndexAt(position);
}

int32_t ClientMinimenuHost::GetPlayerListCount() const
{
    return m_client.GetPlayerPositions().GetHighResolutionCount();
}

int32_t ClientMinimenuHost::GetPlayerListIndex(int32_t position) const
{
    const ReceivePlayerPositions& positions = m_client.GetPlayerPositions();
    if (position < 0 || position >= positions.GetHighResolutionCount()) {
        return -1;
    }
    return positions.GetHighResolutionList()[position];
}

bool ClientMinimenuHost::GetSceneLoc(int32_t x, int32_t z, uint64_t typecode, MinimenuSceneLoc& loc) const
{
    if (!m_client.IsLocPresent(x, z, typecode)) {
        return false;
    }
    vmk::shared_ptr<tidemark::LocType> pType = tidemark::LocType::Get(tidemark::TypeCode::GetId(typecode));
    if (pType != nullptr && !pType->multiLocs.empty()) {
        pType = pType->GetMultiLoc();
    }
    if (pType == nullptr) {
        return false;
    }
    loc.m_typeId = pType->id;
    loc.m_name.assign(pType->name);
    for (size_t i = 0; i < loc.m_ops.size(); ++i) {
        loc.m_ops[i].assign(pType->options[i]);
    }
    return true;
}

int32_t ClientMinimenuHost::GetGroundObjectCount(int32_t level, int32_t x, int32_t z) const
{
    if (uint32_t(level) >= uint32_t(Client::LEVEL_COUNT) || uint32_t(x) >= uint32_t(Client::BUILD_AREA_SIZE) ||
        uint32_t(z) >= uint32_t(Client::BUILD_AREA_SIZE)) {
        return 0;
    }
    return int32_t(m_client.GetGroundObjList(level, x, z).size());
}

bool ClientMinimenuHost::GetGroundObject(int32_t level, int32_t x, int32_t z, int32_t i,
                                         MinimenuSceneObject& object) const
{
    if (i < 0 || i >= GetGroundObjectCount(level, x, z)) {
        return false;
    }
    const GroundObject* pObject = m_client.GetGroundObjList(level, x, z)[size_t(i)].get();
    if (pObject == nullptr) {
        return false;
    }
    const vmk::shared_ptr<tidemark::ObjType> pType = tidemark::ObjType::Get(pObject->m_id);
    if (pType == nullptr) {
        return false;
    }
    object.m_id = pObject->m_id;
    object.m_count = pObject->m_count;
    object.m_name.assign(pType->name);
    object.m_hasGroundOps = !pType->groundActions.empty();
    for (size_t op = 0; op < object.m_ops.size(); ++op) {
        object.m_ops[op].assign(pType->GetGroundAction(int32_t(op)));
    }
    return true;
}

bool ClientMinimenuHost::IsSocialMarked(int32_t playerIndex) const
{
    const Player* pPlayer = playerIndex >= 0 ? m_client.GetEntities().GetPlayer(uint32_t(playerIndex)) : nullptr;
    return pPlayer != nullptr && (pPlayer->m_friendStatus == Player::MARK_YES ||
                                  pPlayer->m_friendsChatStatus == Player::MARK_YES ||
                                  pPlayer->m_clanStatus == Player::MARK_YES);
}

} // namespace zun
