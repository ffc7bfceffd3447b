// The client's touch input controller: the running game's input listener
// hands it the events, and what it asks of the client comes from the
// client (privilege level, chat history, clipboard, options).

#include "libs/hal/system/Clipboard.h"
#include "projects/etclient/Client.h"

#include <gtest/gtest.h>

#include <string>

namespace zun {
namespace {

constexpr int32_t KEY_C = tidemark::TouchInputController::KEY_COPY_CHAT;
constexpr int32_t KEY_CONTROL = tidemark::TouchInputController::KEY_COPY_CHAT_MODIFIER;

class LongPressOptions final : public OptionStoreService {
public:
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        return name == "MinimenuLongPressTime" ? 900 : defaultValue;
    }
};

TEST(ClientTouchInput, TheRunningGameHandsItsEventsToTheController)
{
    for (const int32_t staffLevel : {0, 2}) {
        ClientServices services;
        services.m_pGameOptions = vmk::make_unique<LongPressOptions>();
        services.m_pAudio = vmk::make_unique<AudioService>();
        Client client(nullptr, std::move(services));
        client.GetSession().SetRightsLevel(staffLevel);
        client.AddMessage(3, "Bob", "hi");
        Clipboard().SetText("before");

        // Leaving the title screen for the map build installs the handler.
        client.StartRegionRebuild(400, 400, false);
        tidemark::InputListener& listener = client.GetInputListener();
        listener.KeyDown(KEY_CONTROL, 1);
        listener.KeyDown(KEY_C, 2);
        listener.PointerPressed(0, tidemark::TouchInputController::BUTTON_PRIMARY, 30, 40, 3);
        ASSERT_TRUE(listener.DispatchEvents());

        const tidemark::TouchInputController& touch = client.GetTouchInput();
        EXPECT_EQ(touch.m_keyHeld[KEY_CONTROL], 1);
        EXPECT_EQ(touch.m_keyHeld[KEY_C], 1);
        EXPECT_EQ(touch.m_keyPressed[KEY_C], 1);
        EXPECT_NE(touch.m_state, tidemark::TouchInputController::STATE_IDLE);
        EXPECT_EQ(client.GetTouchInputHost().GetLongPressTimeMs(), 900);
        // The copy chord is a staff key: the history goes to the clipboard
        // from staff level 2 on.
        vmk::string text;
        ASSERT_TRUE(Clipboard().GetText(text));
        EXPECT_EQ(std::string(text), staffLevel >= 2 ? "Bob:hi\n" : "before") << staffLevel;

        // The map build's tick leaves the per-tick tables to the in-game
        // cycle.
        client.Tick();
        EXPECT_EQ(touch.m_keyPressed[KEY_C], 1);
        client.Shutdown();
    }
}

} // namespace
} // namespace zun
