// The forgotten-password screen against the web service's account-appeal
// endpoint on a loopback HTTPS server: the screens that open it, the name
// typed through the input listener, the request running on the thread pool
// while the title's tick goes on, each answer's lines and the page opened
// on the logic thread.

#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/accountweb/AccountWebService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Client;
using zun::TitleScreen;
using zun::testing_support::AccountWebService;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::TestCertificateAuthority;
using Mode = zun::TitleScreenMode;

const std::string PAGE = "https://www.example.test/passwordchoice.ws?token=q1";

// The pages asked for; the platform may refuse them.
class RecoveryPlatform final : public zun::tidemark::PlatformServices {
public:
    const vmk::string& GetUserFolder() override { return m_folder; }
    vmk::shared_ptr<zun::tidemark::TextEntryTarget>& StartTextEntry(int32_t inputType) override
    {
        m_textEntry = vmk::make_shared<zun::tidemark::TextEntryTarget>();
        m_textEntry->m_inputType = inputType;
        return m_textEntry;
    }
    int32_t SpareIntQuery() override { return 0; }
    float SpareFloatQuery() override { return 0.0f; }
    void OpenStore() override {}
    void TitleScreenHook() override {}
    void SetInGame(bool) override {}
    void SetBool(std::string_view, bool) override {}
    void SetString(std::string_view, std::string_view) override {}
    void SetInteger(std::string_view, int32_t) override {}
    bool GetBool(std::string_view, bool defaultValue) override { return defaultValue; }
    vmk::string GetString(std::string_view, const vmk::string& defaultValue) override { return defaultValue; }
    int32_t GetInteger(std::string_view, int32_t defaultValue) override { return defaultValue; }
    void RemoveKey(std::string_view) override {}
    void SpareHook() override {}
    void CreateAuthLibWrapper(std::string_view, std::string_view, std::string_view) override {}
    bool OpenURL(std::string_view url, int32_t) override
    {
        m_openThreads.push_back(std::this_thread::get_id());
        m_pages.emplace_back(url);
        return m_opens;
    }

    vmk::string m_folder = "/tmp";
    bool m_opens = true;
    std::vector<std::string> m_pages;
    std::vector<std::thread::id> m_openThreads;
};

// Records the events sent through it.
class EventWrapper final : public zun::tidemark::AuthLibWrapper {
public:
    void RequestReview() override {}
    void SendAnalyticsEvent(std::string_view name) override { m_analytics.emplace_back(name); }
    void SendAttributionEvent(std::string_view name) override { m_attribution.emplace_back(name); }

    std::vector<std::string> m_analytics;
    std::vector<std::string> m_attribution;
};

struct Keyboard {
    bool m_start;
    int32_t m_inputType;
    std::string m_text;
};
std::vector<Keyboard> g_keyboard;

void RecordKeyboard(bool start, int32_t inputType, std::string_view text)
{
    g_keyboard.push_back({start, inputType, std::string(text)});
}

std::string RecoveryText(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

class TitleRecoveryTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pRandom = new zun::SecureRandom();
        s_pDirectory = new TemporaryDirectory();
        TestCertificateAuthority authority;
        ASSERT_TRUE(authority.IsValid());
        ASSERT_TRUE(authority.WriteCertificate(*s_pDirectory / "ca.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1,DNS:localhost", *s_pDirectory / "server.pem",
                                                     *s_pDirectory / "server-key.pem"));
        s_pServer = new LoopbackHttpServer(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
        s_pService = new AccountWebService(*s_pServer);
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pService;
        delete s_pServer;
        delete s_pDirectory;
        delete s_pRandom;
        s_pService = nullptr;
        s_pServer = nullptr;
        s_pDirectory = nullptr;
        s_pRandom = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_pService->IsKeyLoaded());
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        zun::HTTPSettings settings;
        settings.m_caFile = (*s_pDirectory / "ca.pem").c_str();
        zun::HTTPRequest::ApplySettings(settings);
        m_pSavedPlatform = zun::tidemark::GetPlatformServices();
        m_pPlatform = vmk::make_shared<RecoveryPlatform>();
        m_pPlatform->m_pAuthLibWrapper = vmk::make_unique<EventWrapper>();
        m_pEvents = static_cast<EventWrapper*>(m_pPlatform->GetAuthLibWrapper());
        zun::tidemark::GetPlatformServices() = m_pPlatform;
        g_keyboard.clear();
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(&RecordKeyboard);
        TitleScreen::SetRecoveryServiceUrl(s_pServer->GetBaseUrl() + "/");
        Client::SetClock(&zun::client_test::TestNowMs);
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        TitleScreen::m_assetsLoaded = true;
        TitleScreen::m_boxTargetY = zun::TITLE_BOX_TOP;
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        m_listener = &zun::g_clientInputListener;
        m_listener->Reset();
        s_pService->SetSeedBody(AccountWebService::SeedBody(0x1122334455667788ull));
        s_pService->ReplyWithAddress(PAGE);
    }
    void TearDown() override
    {
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(nullptr);
        TitleScreen::SetRecoveryServiceUrl({});
        zun::g_clientInputListener.SetLoginBox(nullptr);
        Client::SetClock(nullptr);
        zun::tidemark::GetPlatformServices() = m_pSavedPlatform;
        zun::HTTPRequest::ApplySettings({});
    }

    void Tick() { m_pClient->GetServices().m_pTitleScreen->Update(*m_pClient, m_surface); }
    void Key(int32_t code)
    {
        m_listener->KeyDown(code, 0);
        Tick();
    }
    void Tap(int32_t x, int32_t y)
    {
        m_listener->m_clickX = x;
        m_listener->m_clickY = y;
        m_listener->m_clickPending = true;
        Tick();
    }
    void Type(std::string_view text)
    {
        for (char c : text) {
            m_listener->KeyTyped(static_cast<uint8_t>(c), 0);
        }
    }
    // Ticks, the clock moving a tick at a time, until the request has
    // answered; false when it never did.
    bool TickUntilAnswered()
    {
        for (int i = 0; i < 5000 && TitleScreen::IsRecoveryRunning(); ++i) {
            zun::client_test::g_nowMs += 20;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !TitleScreen::IsRecoveryRunning();
    }
    std::vector<std::string> Lines() const
    {
        return {RecoveryText(zun::g_loginMessageLine1), RecoveryText(zun::g_loginMessageLine2), RecoveryText(zun::g_loginMessageLine3)};
    }
    // The recovery screen with this name typed.
    void OpenWithName(std::string_view name)
    {
        zun::g_loginUsername.clear();
        TitleScreen::ShowForgottenPassword();
        Tick();
        Type(name);
    }
    void TapRecover() { Tap(TitleScreen::m_boxX + 100, TitleScreen::m_boxY + 150); }
    void TapBack() { Tap(TitleScreen::m_boxX + 260, TitleScreen::m_boxY + 150); }

    static constexpr int32_t ENTER = 84;
    static constexpr int32_t ESCAPE = 13;

    static zun::SecureRandom* s_pRandom;
    static TemporaryDirectory* s_pDirectory;
    static LoopbackHttpServer* s_pServer;
    static AccountWebService* s_pService;

    vmk::shared_ptr<zun::tidemark::PlatformServices> m_pSavedPlatform;
    vmk::shared_ptr<RecoveryPlatform> m_pPlatform;
    EventWrapper* m_pEvents = nullptr;
    std::unique_ptr<Client> m_pClient;
    zun::tidemark::Pix2D m_surface;
    zun::ClientInputListener* m_listener = nullptr;
};

zun::SecureRandom* TitleRecoveryTest::s_pRandom = nullptr;
TemporaryDirectory* TitleRecoveryTest::s_pDirectory = nullptr;
LoopbackHttpServer* TitleRecoveryTest::s_pServer = nullptr;
AccountWebService* TitleRecoveryTest::s_pService = nullptr;

const std::vector<std::string> PROMPT = {"Please enter your Elder Tide Stoneveil username",
                                         "or email address. Please note your Stoneveil",
                                         "progress is not transferred to Elder Tide Stoneveil."};

TEST_F(TitleRecoveryTest, TheCantLogInLinkAndTheInvalidLoginButtonOpenTheRecoveryScreen)
{
    struct Case {
        const char* m_name;
        Mode m_from;
    };
    const Case cases[] = {{"can't-log-in link", Mode::LOGIN_BOX}, {"invalid login", Mode::INVALID_LOGIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        g_keyboard.clear();
        m_pEvents->m_analytics.clear();
        TitleScreen::m_mode = c.m_from;
        zun::g_loginUsername = "ada";
        const int32_t yb = TitleScreen::m_boxY;
        if (c.m_from == Mode::LOGIN_BOX) {
            TitleScreen::m_cantLoginLinkShown = true;
            TitleScreen::m_cantLoginTarget = 1;
            TitleScreen::m_cantLoginLinkRect = {TitleScreen::m_centreX, yb + 186, 100, 11};
            Tap(TitleScreen::m_centreX + 40, yb + 180);
        } else {
            Tap(TitleScreen::m_boxX + 180, yb + 150);
        }
        EXPECT_EQ(TitleScreen::m_mode, Mode::FORGOTTEN_PASSWORD);
        EXPECT_EQ(Lines(), PROMPT);
        EXPECT_TRUE(m_pPlatform->m_pages.empty()) << "the screen, not a web page";
        EXPECT_EQ(m_pEvents->m_analytics, std::vector<std::string>{zun::AnalyticsEventTokens::RECOVERY_OPENED});
        // The e-mail keyboard, with the typed name.
        ASSERT_EQ(g_keyboard.size(), 2u);
        EXPECT_EQ(g_keyboard[0].m_inputType, 4);
        EXPECT_EQ(g_keyboard[1].m_text, "ada");
    }
}

TEST_F(TitleRecoveryTest, TheTypedNameOpensThePasswordChoicePageWhileTheTickRunsOn)
{
    OpenWithName("  Ada Lovelace\t");
    TapRecover();
    ASSERT_TRUE(TitleScreen::IsRecoveryRunning());
    EXPECT_NE(Lines()[1].find("Connecting to server"), std::string::npos) << Lines()[1];
    EXPECT_EQ(RecoveryText(zun::g_loginUsername), "Ada Lovelace") << "trimmed";
    // A second Recover while the request runs sends nothing more.
    TapRecover();
    ASSERT_TRUE(TickUntilAnswered());

    EXPECT_EQ(TitleScreen::m_mode, Mode::PAGE_OPENED);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "Page has opened in the browser.", ""}));
    ASSERT_EQ(m_pPlatform->m_pages, std::vector<std::string>{PAGE});
    EXPECT_EQ(m_pPlatform->m_openThreads[0], std::this_thread::get_id()) << "opened on the logic thread";
    EXPECT_EQ(s_pService->GetSeedRequestCount(), 1u);
    const AccountWebService::Seen seen = s_pService->GetSeen();
    ASSERT_TRUE(seen.m_decoded) << seen.m_problem;
    EXPECT_EQ(seen.m_name, "Ada Lovelace");
    EXPECT_EQ(seen.m_seed, 0x1122334455667788ull);
    uint8_t uid[Client::UID_SIZE];
    m_pClient->GetUidBlock(uid);
    EXPECT_EQ(seen.m_machineId, std::vector<uint8_t>(std::begin(uid), std::end(uid)));
    EXPECT_EQ(m_pEvents->m_analytics.back(), zun::AnalyticsEventTokens::RECOVERY_RESULT);
    EXPECT_EQ(m_pEvents->m_attribution.back(), zun::AnalyticsEventTokens::RECOVERY_RESULT);
}

TEST_F(TitleRecoveryTest, EachAnswerOfTheServiceShowsItsLines)
{
    enum Kind { BODY, STATUS, NO_SEED, REFUSED_PAGE };
    const std::vector<std::string> error = {"", "Error connecting to server.", ""};
    const std::vector<std::string> failed = {"Sorry, there was an error trying to",
                                             "log you in to this part of the website.", "Please try again later."};
    const struct {
        const char* m_name;
        Kind m_kind;
        std::string m_reply;
        std::vector<std::string> m_lines;
    } cases[] = {
        {"reload", BODY, "RELOAD", error},
        {"offline", BODY, "OFFLINE",
         {"The part of the website you are trying", "to connect to is offline at the moment.",
          "Please try again later."}},
        {"server error", STATUS, "", failed},
        {"social account", BODY, "Not permitted for social network accounts.", error},
        {"wrong", BODY, "WRONG",
         {"You must enter a valid login to proceed. For accounts", "created after 24th November 2010, please use your",
          "email address. Otherwise please use your username."}},
        {"no seed", NO_SEED, "", failed},
        {"the platform refuses the page", REFUSED_PAGE, "", failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        s_pService->SetSeedBody(c.m_kind == NO_SEED ? std::string("\x01\x02\x03", 3)
                                                    : AccountWebService::SeedBody(7));
        m_pPlatform->m_opens = c.m_kind != REFUSED_PAGE;
        m_pPlatform->m_pages.clear();
        switch (c.m_kind) {
        case BODY:
            s_pService->ReplyWithBody(c.m_reply);
            break;
        case STATUS:
            s_pService->ReplyWithStatus(500);
            break;
        default:
            s_pService->ReplyWithAddress(PAGE);
            break;
        }
        OpenWithName("ada");
        Key(ENTER);
        ASSERT_TRUE(TickUntilAnswered());
        EXPECT_EQ(Lines(), c.m_lines);
        EXPECT_EQ(TitleScreen::m_mode, Mode::FORGOTTEN_PASSWORD);
        EXPECT_EQ(m_pPlatform->m_pages.size(), c.m_kind == REFUSED_PAGE ? 1u : 0u);
    }
}

TEST_F(TitleRecoveryTest, ABlankNameShowsThePromptAndSendsNothing)
{
    const size_t before = s_pService->GetSeedRequestCount();
    OpenWithName(" \t ");
    zun::g_loginMessageLine2 = "something else";
    TapRecover();
    EXPECT_FALSE(TitleScreen::IsRecoveryRunning());
    EXPECT_EQ(Lines(), PROMPT);
    for (int i = 0; i < 20; ++i) {
        Tick();
    }
    EXPECT_EQ(s_pService->GetSeedRequestCount(), before);
}

TEST_F(TitleRecoveryTest, LeavingTheScreenDropsTheRequestsAnswer)
{
    struct Case {
        const char* m_name;
        bool m_escape;
    };
    for (const Case& c : {Case{"back", false}, Case{"escape", true}}) {
        SCOPED_TRACE(c.m_name);
        m_pPlatform->m_pages.clear();
        const size_t before = s_pService->GetSeedRequestCount();
        OpenWithName("ada");
        TapRecover();
        ASSERT_TRUE(TitleScreen::IsRecoveryRunning());
        if (c.m_escape) {
            Key(ESCAPE);
        } else {
            TapBack();
        }
        EXPECT_FALSE(TitleScreen::IsRecoveryRunning());
        EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
        EXPECT_EQ(RecoveryText(zun::g_loginUsername), "ada") << "the name is kept";
        // The request still reaches the service; its answer changes nothing.
        for (int i = 0; i < 2000 && s_pService->GetSeedRequestCount() == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 10; ++i) {
            Tick();
        }
        EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
        EXPECT_EQ(Lines()[1], "Enter your Elder Tide Stoneveil login details.");
    }
}

TEST_F(TitleRecoveryTest, TheHelpLinksOpenTheCantLogInPage)
{
    const std::string page = RecoveryText(m_pClient->BuildWebUrl("secure", true)) + "m=weblogin/g=tidemark/cant_log_in";
    TitleScreen::ShowForgottenPassword();
    const int32_t yb = TitleScreen::m_boxY;
    TitleScreen::m_cantLoginLinkShown = true;
    TitleScreen::m_stillTroubleLinkRect = {TitleScreen::m_centreX, yb + 186, 60, 11};
    // The link (no event), then the area around it (with the help event).
    Tap(TitleScreen::m_centreX + 30, yb + 176);
    ASSERT_EQ(m_pPlatform->m_pages, std::vector<std::string>{page});
    EXPECT_EQ(m_pEvents->m_analytics.back(), zun::AnalyticsEventTokens::RECOVERY_OPENED);
    Tap(TitleScreen::m_boxX + 81, yb + 199);
    EXPECT_EQ(m_pPlatform->m_pages, (std::vector<std::string>{page, page}));
    EXPECT_EQ(m_pEvents->m_analytics.back(), zun::AnalyticsEventTokens::RECOVERY_HELP);
    EXPECT_EQ(TitleScreen::m_mode, Mode::FORGOTTEN_PASSWORD);
    EXPECT_FALSE(TitleScreen::IsRecoveryRunning());
}

} // namespace
