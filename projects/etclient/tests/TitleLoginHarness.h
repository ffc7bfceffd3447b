#pragma once
// Drives the title screen's login the way a player does: a client in the
// title state aimed at a game server on loopback, taps and keys through
// the input listener, and ticks of the title and the login until a state
// is reached. The login tests derive from it and bring their own server.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/titlescreen/TitleScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zun::test {

// What the title posted to the keyboard, in order.
inline std::vector<std::string> g_titleKeyboardTexts;

inline std::string TitleText(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

class TitleLoginHarness : public testing::Test {
protected:
    using Mode = TitleScreenMode;
    static constexpr auto LOGIN_DEADLINE = std::chrono::seconds(20);
    static constexpr int32_t ENTER = 84;
    static constexpr int32_t TAB = 80;

    // A client on the welcome screen whose login goes to 127.0.0.1:port.
    void StartClient(int32_t port)
    {
        tidemark::CloseUidFile();
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(
            [](bool, int32_t, std::string_view text) { g_titleKeyboardTexts.emplace_back(text); });
        g_titleKeyboardTexts.clear();
        ClientServices services;
        services.m_pAudio = vmk::make_unique<AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        Client& client = *m_pClient;
        client.GetSession().SetGameServerHost("127.0.0.1");
        client.GetSession().SetGameServerPort(port);
        client.GetBuildArea().SetMapBase(3200, 3150);
        client.GetConfig().SetTermsVersion(Client::TERMS_NOT_ACCEPTED);
        TitleScreen::m_assetsLoaded = true;
        TitleScreen::m_boxTargetY = TITLE_BOX_TOP;
        client.SetState(Client::CLIENT_STATE_TITLE);
        g_clientInputListener.Reset();
    }
    void StopClient()
    {
        if (m_pClient != nullptr) {
            m_pClient->Shutdown();
            m_pClient = nullptr;
        }
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(nullptr);
        g_clientInputListener.SetLoginBox(nullptr);
    }

    // One tick of the title and the login as the client's tick runs them.
    void Tick()
    {
        TitleScreenService& title = *m_pClient->GetServices().m_pTitleScreen;
        const int32_t state = m_pClient->GetState();
        title.Update(*m_pClient, m_surface);
        if (state == Client::CLIENT_STATE_LOGIN) {
            m_pClient->UpdateLogin();
        }
    }
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + LOGIN_DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Tap(int32_t x, int32_t y)
    {
        g_clientInputListener.PointerPressed(0, 0, x, y, 0);
        g_clientInputListener.PointerReleased(0, 0, x, y, 0);
        Tick();
    }
    void Press(int32_t key)
    {
        g_clientInputListener.KeyDown(key, 0);
        Tick();
        g_clientInputListener.KeyReleased(key, 0);
    }
    void Type(std::string_view text)
    {
        for (char c : text) {
            g_clientInputListener.KeyTyped(static_cast<uint8_t>(c), 0);
        }
    }
    // From the welcome screen to a started login.
    void LogInThroughTheTitle(std::string_view name, std::string_view password)
    {
        Tap(TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120); // "Existing User"
        ASSERT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
        Type(name);
        Press(TAB);
        Type(password);
        Press(ENTER);
        ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN) << TitleText(g_loginMessageLine2);
    }
    std::vector<std::string> Lines() const
    {
        return {TitleText(g_loginMessageLine1), TitleText(g_loginMessageLine2), TitleText(g_loginMessageLine3)};
    }
    tidemark::ConnectionState Connection() const
    {
        tidemark::ServerConnection* pConnection = m_pClient->GetServerConnection();
        return pConnection != nullptr ? pConnection->GetConnectionState() : tidemark::ConnectionState::DISCONNECTED;
    }


    std::unique_ptr<Client> m_pClient;
    tidemark::Pix2D m_surface;
};

} // namespace zun::test
