#pragma once
// A minimenu host without a client: a touch controller, a fixed game view
// and records of what the menu asked for.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/minimenu/ClientMinimenuHost.h"
#include "projects/etclient/minimenu/MinimenuHost.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zun::minimenutest {

class FakeTouchHost final : public tidemark::TouchInputHost {
public:
    int64_t NowMs() const override { return m_nowMs; }
    int64_t m_nowMs = 0;
};

class FakeMinimenuHost final : public MinimenuHost {
public:
    tidemark::TouchInputController& GetTouch() override { return m_touch; }
    bool IsMobileLayout() const override { return m_touch.m_largeLayout != 0; }
    void GetPointer(int32_t& x, int32_t& y) const override
    {
        x = m_pointerX;
        y = m_pointerY;
    }
    void GetPressPosition(int32_t& x, int32_t& y) const override
    {
        x = m_pressX;
        y = m_pressY;
    }
    void GetMousePosition(int32_t& x, int32_t& y) const override { GetPointer(x, y); }
    MinimenuView GetGameView() const override { return m_view; }
    float GetUiScale() const override { return m_uiScale; }
    bool IsOneButtonMode() const override { return m_oneButton; }
    bool HasPressedItem() const override { return false; }
    bool HasPressedComponent() const override { return false; }
    bool BeginItemPress(int32_t, int32_t) override { return false; }
    void RequestWorldClick(int32_t x, int32_t y) override { m_worldClicks.push_back({x, y}); }
    void RunTrigger(int32_t trigger) override { m_triggers.push_back(trigger); }
    void RunTargetHook(int32_t, int32_t, bool) override {}
    void InvalidateComponent(int32_t combinedId) override { m_invalidated.push_back(combinedId); }
    void DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                          std::string_view option, const MinimenuTargetPart& target, int32_t x, int32_t y,
                          const vmk::shared_ptr<tidemark::IfType>& pComponent) override
    {
        MinimenuActionRecord record;
        record.m_param0 = param0;
        record.m_param1 = param1;
        record.m_action = action;
        record.m_identifier = identifier;
        record.m_option.assign(option);
        record.m_target.assign(target.m_text);
        record.m_x = x;
        record.m_y = y;
        record.m_hasComponent = pComponent != nullptr;
        m_actions.push_back(record);
    }
    void PlayHaptic(Haptic moment) override { m_haptics.push_back(moment); }
    void InvalidateScreenRect(int32_t, int32_t, int32_t, int32_t) override { ++m_invalidatedRects; }
    void MarkScreenRectChanged(int32_t, int32_t, int32_t, int32_t) override { ++m_markedRects; }
    int32_t GetComponentEvents(const tidemark::IfType&) override { return m_events; }
    bool IsContinuePending() const override { return m_continuePending; }
    MinimenuSelectedItem GetSelectedItem() const override { return m_selected; }
    void SetMenuInventorySlot(int32_t slot, const tidemark::IfType&) override { m_menuSlot = slot; }
    bool GetItem(int32_t objId, MinimenuItem& item) override
    {
        if (objId != m_itemId) {
            return false;
        }
        item = m_item;
        return true;
    }
    bool IsClickFeedbackOn() const override { return true; }
    vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> LoadSpriteGroup(int32_t group) override
    {
        m_spriteGroupsAsked.push_back(group);
        return m_groupSprites;
    }

    // The world of the scene entries.
    bool IsTouchExtended() const override { return m_touchExtended; }
    const tidemark::MousePick* GetMousePick() const override { return m_hasPick ? &m_pick : nullptr; }
    MinimenuSceneContext GetSceneContext() const override { return m_context; }
    bool GetSceneNpc(int32_t index, MinimenuSceneNpc& npc) const override
    {
        const auto it = m_npcs.find(index);
        if (it == m_npcs.end()) {
            return false;
        }
        npc = it->second;
        return true;
    }
    bool GetScenePlayer(int32_t index, MinimenuScenePlayer& player) const override
    {
        const auto it = m_players.find(index);
        if (it == m_players.end()) {
            return false;
        }
        player = it->second;
        return true;
    }
    int32_t GetNpcListCount() const override { return int32_t(m_npcList.size()); }
    int32_t GetNpcListIndex(int32_t i) const override { return m_npcList.at(size_t(i)); }
    int32_t GetPlayerListCount() const override { return int32_t(m_playerList.size()); }
    int32_t GetPlayerListIndex(int32_t i) const override { return m_playerList.at(size_t(i)); }
    bool GetSceneLoc(int32_t, int32_t, uint64_t typecode, MinimenuSceneLoc& loc) const override
    {
        const auto it = m_locs.find(typecode);
        if (it == m_locs.end()) {
            return false;
        }
        loc = it->second;
        return true;
    }
    int32_t GetGroundObjectCount(int32_t level, int32_t x, int32_t z) const override
    {
        const auto it = m_objects.find({level, x, z});
        return it == m_objects.end() ? 0 : int32_t(it->second.size());
    }
    bool GetGroundObject(int32_t level, int32_t x, int32_t z, int32_t i, MinimenuSceneObject& object) const override
    {
        const auto it = m_objects.find({level, x, z});
        if (it == m_objects.end() || i < 0 || size_t(i) >= it->second.size()) {
            return false;
        }
        object = it->second[size_t(i)];
        return true;
    }
    bool IsSocialMarked(int32_t playerIndex) const override { return m_social.count(playerIndex) != 0; }

    bool m_touchExtended = false;
    bool m_hasPick = true;
    tidemark::MousePick m_pick;
    MinimenuSceneContext m_context;
    std::map<int32_t, MinimenuSceneNpc> m_npcs;
    std::map<int32_t, MinimenuScenePlayer> m_players;
    std::vector<int32_t> m_npcList;
    std::vector<int32_t> m_playerList;
    std::map<uint64_t, MinimenuSceneLoc> m_locs;
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<MinimenuSceneObject>> m_objects;
    std::set<int32_t> m_social;

    FakeTouchHost m_touchHost;
    tidemark::TouchInputController m_touch{m_touchHost};
    int32_t m_pointerX = -1;
    int32_t m_pointerY = -1;
    int32_t m_pressX = -1;
    int32_t m_pressY = -1;
    MinimenuView m_view{0, 0, 400, 300};
    float m_uiScale = 1.0f;
    bool m_oneButton = false;
    int32_t m_events = 0;
    bool m_continuePending = false;
    MinimenuSelectedItem m_selected;
    int32_t m_menuSlot = -1;
    int32_t m_itemId = -1;
    MinimenuItem m_item;
    std::vector<std::pair<int32_t, int32_t>> m_worldClicks;
    std::vector<int32_t> m_triggers;
    std::vector<int32_t> m_invalidated;
    std::vector<MinimenuActionRecord> m_actions;
    std::vector<Haptic> m_haptics;
    int32_t m_invalidatedRects = 0;
    int32_t m_markedRects = 0;
    std::vector<int32_t> m_spriteGroupsAsked;
    vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> m_groupSprites;
};

} // namespace zun::minimenutest
