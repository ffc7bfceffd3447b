#pragma once
// The client's side of the minimenu: its touch controller, game view,
// scripts and screen rectangles; its actions go to Client::DoMinimenuAction.

#include "projects/etclient/minimenu/MinimenuHost.h"

namespace zun {

class Client;

// One action the minimenu handed to an executor (tests record these).
struct MinimenuActionRecord {
    int32_t m_param0 = 0;
    int32_t m_param1 = 0;
    int32_t m_action = 0;
    int32_t m_identifier = 0;
    vmk::string m_option;
    vmk::string m_target;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_hasComponent = false;
};

class ClientMinimenuHost final : public MinimenuHost {
public:
    explicit ClientMinimenuHost(Client& client) : m_client(client) {}

    tidemark::TouchInputController& GetTouch() override;
    bool IsMobileLayout() const override;
    void GetPointer(int32_t& x, int32_t& y) const override;
    void GetPressPosition(int32_t& x, int32_t& y) const override;
    void GetMousePosition(int32_t& x, int32_t& y) const override;
    MinimenuView GetGameView() const override;
    float GetUiScale() const override;
    bool IsOneButtonMode() const override;
    bool HasPressedItem() const override;
    bool HasPressedComponent() const override;
    bool BeginItemPress(int32_t combinedId, int32_t slot) override;
    void RequestWorldClick(int32_t x, int32_t y) override;
    void RunTrigger(int32_t trigger) override;
    void RunTargetHook(int32_t combinedId, int32_t subId, bool enter) override;
    void InvalidateComponent(int32_t combinedId) override;
    void DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                          std::string_view option, const MinimenuTargetPart& target, int32_t x, int32_t y,
                          const vmk::shared_ptr<tidemark::IfType>& pComponent) override;
    void PlayHaptic(Haptic moment) override;
    void InvalidateScreenRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void MarkScreenRectChanged(int32_t x, int32_t y, int32_t width, int32_t height) override;
    int32_t GetComponentEvents(const tidemark::IfType& component) override;
    bool IsContinuePending() const override;
    MinimenuSelectedItem GetSelectedItem() const override;
    void SetMenuInventorySlot(int32_t slot, const tidemark::IfType& component) override;
    bool GetItem(int32_t objId, MinimenuItem& item) override;
    bool IsClickFeedbackOn() const override { return m_clickFeedback; }
    vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> LoadSpriteGroup(int32_t group) override;
    const tidemark::MousePick* GetMousePick() const override;
    void CanvasToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY) const override;
    MinimenuSceneContext GetSceneContext() const override;
    bool GetSceneNpc(int32_t index, MinimenuSceneNpc& npc) const override;
    bool GetScenePlayer(int32_t index, MinimenuScenePlayer& player) const override;
    int32_t GetNpcListCount() const override;
    int32_t GetNpcListIndex(int32_t position) const override;
    int32_t GetPlayerListCount() const override;
    int32_t GetPlayerListIndex(int32_t position) const override;
    bool GetSceneLoc(int32_t x, int32_t z, uint64_t typecode, MinimenuSceneLoc& loc) const override;
    int32_t GetGroundObjectCount(int32_t level, int32_t x, int32_t z) const override;
    bool GetGroundObject(int32_t level, int32_t x, int32_t z, int32_t i, MinimenuSceneObject& object) const override;
    bool IsSocialMarked(int32_t playerIndex) const override;

    // Script command 3125 sets this.
    bool m_clickFeedback = true;
    // The world click the open menu asked for, (-1, -1) when none.
    int32_t m_worldClickX = -1;
    int32_t m_worldClickY = -1;
    // The inventory slot the menu's pass found under the pointer.
    int32_t m_menuSlot = -1;
    int32_t m_menuSlotComponent = -1;

private:
    Client& m_client;
};

} // namespace zun
