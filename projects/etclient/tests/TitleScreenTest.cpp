// The title screen without content: the tick's latch and easing, the
// screens' keys and taps, the gates, the login replies' lines, modes and
// states, the keyboard requests and the password's copies.

#include "libs/tidemark/quorl3/client/platform/MobileServicesStandIn.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/client/platform/StandInAuthLibWrapper.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/titlescreen/TitleScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using zun::Client;
using zun::ClientServices;
using zun::PendingAction;
using zun::TitleScreen;
using Mode = zun::TitleScreenMode;

// The settings store in memory, the pages asked for, no keyboard.
class FakePlatform final : public zun::tidemark::PlatformServices {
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
    void OpenStore() override { m_pages.push_back("store"); }
    void TitleScreenHook() override {}
    void SetInGame(bool) override {}
    void SetBool(std::string_view key, bool value) override { m_values[std::string(key)] = value ? "1" : "0"; }
    void SetString(std::string_view key, std::string_view value) override
    {
        m_values[std::string(key)] = std::string(value);
    }
    void SetInteger(std::string_view key, int32_t value) override
    {
        m_values[std::string(key)] = std::to_string(value);
    }
    bool GetBool(std::string_view key, bool defaultValue) override
    {
        const auto found = m_values.find(std::string(key));
        return found != m_values.end() ? found->second == "1" : defaultValue;
    }
    vmk::string GetString(std::string_view key, const vmk::string& defaultValue) override
    {
        const auto found = m_values.find(std::string(key));
        return found != m_values.end() ? vmk::string(found->second) : defaultValue;
    }
    int32_t GetInteger(std::string_view key, int32_t defaultValue) override
    {
        const auto found = m_values.find(std::string(key));
        return found != m_values.end() ? std::stoi(found->second) : defaultValue;
    }
    void RemoveKey(std::string_view key) override { m_values.erase(std::string(key)); }
    void SpareHook() override {}
    void CreateAuthLibWrapper(std::string_view, std::string_view, std::string_view) override {}
    bool OpenURL(std::string_view url, int32_t) override
    {
        m_pages.emplace_back(url);
        return true;
    }

    vmk::string m_folder = "/tmp";
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_pages;
};

std::string Str(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

struct KeyboardRequest {
    bool m_start;
    int32_t m_inputType;
    std::string m_text;
};
std::vector<KeyboardRequest> g_keyboard;

void RecordKeyboard(bool start, int32_t inputType, std::string_view text)
{
    g_keyboard.push_back({start, inputType, std::string(text)});
}

// A device store that keeps text options only.
class TextOptions final : public zun::OptionStoreService {
public:
    bool SetText(std::string_view name, std::string_view text) override
    {
        m_texts[std::string(name)] = std::string(text);
        return true;
    }
    vmk::string GetText(std::string_view name) const override
    {
        const auto found = m_texts.find(std::string(name));
        return found != m_texts.end() ? vmk::string(found->second) : vmk::string();
    }
    std::map<std::string, std::string> m_texts;
};

class TitleScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        m_pSavedPlatform = zun::tidemark::GetPlatformServices();
        m_pPlatform = vmk::make_shared<FakePlatform>();
        zun::tidemark::GetPlatformServices() = m_pPlatform;
        g_keyboard.clear();
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(&RecordKeyboard);
        Client::SetClock(&zun::client_test::TestNowMs);
        ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        // As after the loading stage: the assets count as loaded (none are
        // there; drawing and hit tests leave them out).
        TitleScreen::m_assetsLoaded = true;
        TitleScreen::m_boxTargetY = zun::TITLE_BOX_TOP;
        m_pClient->GetConfig().SetTermsVersion(Client::TERMS_NOT_ACCEPTED);
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        m_listener = &zun::g_clientInputListener;
        m_listener->Reset();
    }
    void TearDown() override
    {
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
        TitleScreen::SetKeyboardPoster(nullptr);
        zun::g_clientInputListener.SetLoginBox(nullptr);
        Client::SetClock(nullptr);
        zun::tidemark::GetPlatformServices() = m_pSavedPlatform;
    }

    void Tick()
    {
        m_pClient->GetServices().m_pTitleScreen->Update(*m_pClient, m_surface);
    }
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
    std::vector<std::string> Lines() const
    {
        return {Str(zun::g_loginMessageLine1), Str(zun::g_loginMessageLine2), Str(zun::g_loginMessageLine3)};
    }
    bool KeyboardSaw(std::string_view text) const
    {
        for (const KeyboardRequest& request : g_keyboard) {
            if (!text.empty() && request.m_text.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static constexpr int32_t ENTER = 84;
    static constexpr int32_t ESCAPE = 13;
    static constexpr int32_t TAB = 80;

    vmk::shared_ptr<zun::tidemark::PlatformServices> m_pSavedPlatform;
    vmk::shared_ptr<FakePlatform> m_pPlatform;
    std::unique_ptr<Client> m_pClient;
    zun::tidemark::Pix2D m_surface;
    zun::ClientInputListener* m_listener = nullptr;
};

TEST_F(TitleScreenTest, TheClientRunsTheRealTitleScreen)
{
    EXPECT_NE(dynamic_cast<TitleScreen*>(m_pClient->GetServices().m_pTitleScreen.get()), nullptr);
}

TEST_F(TitleScreenTest, TheBoxEasesAQuarterOfTheWayAndSnapsOnTheTenthTick)
{
    TitleScreen::m_boxY = 150;
    TitleScreen::m_boxYExact = 150.0f;
    TitleScreen::m_boxTargetY = 171;
    for (int i = 1; i <= 9; ++i) {
        Tick();
        EXPECT_LT(TitleScreen::m_boxY, 171) << i;
    }
    EXPECT_EQ(TitleScreen::m_boxY, 169);
    Tick();
    EXPECT_EQ(TitleScreen::m_boxY, 171);
}

TEST_F(TitleScreenTest, ALoginUnderWayOrTheBackgroundModeTakesNoInputButTheLatchIsCleared)
{
    for (const int32_t state : {Client::CLIENT_STATE_LOGIN, Client::CLIENT_STATE_WORLD_HOP}) {
        m_pClient->SetState(state);
        TitleScreen::m_mode = Mode::WELCOME;
        Key(ENTER);
        EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME) << state;
        EXPECT_EQ(m_listener->m_keyFlags[0], 0) << "latched and cleared";
    }
    m_pClient->SetState(Client::CLIENT_STATE_TITLE);
    TitleScreen::m_mode = Mode::SIGN_OUT_CONFIRM;
    TitleScreen::m_backgroundMode = true;
    Key(ENTER);
    EXPECT_EQ(TitleScreen::m_mode, Mode::SIGN_OUT_CONFIRM);
}

TEST_F(TitleScreenTest, ExistingUserOpensTheLoginBoxWithTheUsernameKeyboard)
{
    Key(ENTER);
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "Enter your Elder Tide Stoneveil login details.", ""}));
    EXPECT_EQ(TitleScreen::m_focusField, 0);
    ASSERT_FALSE(g_keyboard.empty());
    EXPECT_TRUE(g_keyboard[0].m_start);
    EXPECT_EQ(g_keyboard[0].m_inputType, 4);
    // A tap on the existing-user button does the same.
    TitleScreen::ResetScreen(true);
    Tap(TitleScreen::m_centreX + 50, TitleScreen::m_boxY + 120);
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
}

TEST_F(TitleScreenTest, TheLoginBoxAsksForWhatIsMissingAndMovesTheFocus)
{
    TitleScreen::ShowLoginBox(*m_pClient, true);
    Key(TAB);
    EXPECT_EQ(TitleScreen::m_focusField, 1);
    EXPECT_EQ(g_keyboard.back().m_inputType, TitleScreen::PASSWORD_INPUT_TYPE);
    Key(ENTER);
    EXPECT_EQ(Lines()[1], "Please enter your username/email address.");
    EXPECT_EQ(TitleScreen::m_focusField, 0);
    TitleScreen::m_username = "  hero \t";
    Key(ENTER); // username field: to the password
    EXPECT_EQ(TitleScreen::m_focusField, 1);
    Key(ENTER);
    EXPECT_EQ(Lines()[1], "Please enter your password.");
    EXPECT_EQ(TitleScreen::m_username, "hero");
    Key(ESCAPE);
    EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME);
    EXPECT_TRUE(TitleScreen::m_username.empty());
}

TEST_F(TitleScreenTest, TypedCredentialsStartTheLoginAndNoCopyOfThePasswordIsLeftWithTheTitle)
{
    Key(ENTER);
    Tick();
    Type("hero");
    Key(TAB);
    Tick();
    Type("sw0rdfish");
    EXPECT_EQ(TitleScreen::m_username, "hero");
    EXPECT_EQ(TitleScreen::m_password, "sw0rdfish");
    const char* pBytes = TitleScreen::m_password.data();
    Key(ENTER);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN);
    EXPECT_EQ(Lines()[1], "Connecting to server...");
    zun::tidemark::AccountLogin& login = m_pClient->GetLoginManager();
    EXPECT_EQ(login.GetMethodCode(), zun::tidemark::AccountLogin::METHOD_CREDENTIALS);
    EXPECT_TRUE(login.HasCredential());
    EXPECT_NE(login.GetLoginNameHash(), 0);
    EXPECT_EQ(Str(m_pClient->GetSession().GetUserName()), "hero");
    EXPECT_EQ(m_pClient->GetSession().GetAuthenticatorType(), 2) << "no trusted entry for the name";
    EXPECT_TRUE(TitleScreen::m_password.empty());
    EXPECT_EQ(std::string(pBytes, 9).find("sw0rdfish"), std::string::npos) << "wiped, not just emptied";
    EXPECT_FALSE(KeyboardSaw("sw0rdfish"));
    EXPECT_FALSE(KeyboardSaw("sw0"));
    // A reset leaves no credential with the account login either.
    TitleScreen::ResetScreen(false);
    EXPECT_FALSE(login.HasCredential());
}

TEST_F(TitleScreenTest, TheTermsGateHoldsTheActionUntilAccepted)
{
    m_pClient->GetConfig().SetTermsVersion(3);
    Key(ENTER);
    EXPECT_EQ(TitleScreen::m_mode, Mode::ACCEPT_TERMS);
    EXPECT_EQ(TitleScreen::m_pendingAction, PendingAction::EXISTING_ACCOUNT);
    Key(ENTER); // declines
    EXPECT_EQ(TitleScreen::m_mode, Mode::TERMS_DECLINED);
    EXPECT_EQ(TitleScreen::m_pendingAction, PendingAction::NONE);
}

TEST_F(TitleScreenTest, WorldWarningsPickTheFirstMatchAndContinueRunsTheWarnedAction)
{
    struct Case {
        int32_t flags;
        std::string heading;
        std::string first;
    };
    const Case cases[] = {
        {0x4 | 0x400, "Warning!", "This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world."},
        {0x4, "Warning!", "This is a <col=ff0000>PvP<col=ffffff> world."},
        {0x400, "Warning!", "This is a <col=ffff00>High Risk<col=ffffff> world."},
        {0x2000000 | 0x4, "", "This is a <col=00ffff>Beta<col=ffffff> world."},
    };
    for (const Case& c : cases) {
        TitleScreen::ResetScreen(true);
        TitleScreen::m_worldWarningAccepted = false;
        m_pClient->GetConfig().SetWorldFlags(c.flags);
        EXPECT_TRUE(TitleScreen::ShowWorldWarning(*m_pClient, PendingAction::GOOGLE));
        EXPECT_EQ(Str(TitleScreen::m_worldWarningTitle), c.heading) << c.flags;
        EXPECT_EQ(Lines()[0], c.first) << c.flags;
        EXPECT_EQ(TitleScreen::m_mode, Mode::WORLD_WARNING);
    }
    m_pClient->GetConfig().SetWorldFlags(0x1);
    EXPECT_FALSE(TitleScreen::ShowWorldWarning(*m_pClient, PendingAction::GOOGLE)) << "no special flag";

    // The warning raised by the resume keeps the action it holds back.
    m_pClient->GetConfig().SetWorldFlags(0x4);
    TitleScreen::m_worldWarningAccepted = false;
    TitleScreen::m_pendingAction = PendingAction::PLAY_SIGNED_IN;
    TitleScreen::RunPendingAction(*m_pClient);
    EXPECT_EQ(TitleScreen::m_mode, Mode::WORLD_WARNING);
    EXPECT_EQ(TitleScreen::m_pendingAction, PendingAction::PLAY_SIGNED_IN);
    Key(ENTER); // Continue
    EXPECT_TRUE(TitleScreen::m_worldWarningAccepted);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN) << "the play-signed-in login ran";
    EXPECT_EQ(m_pClient->GetLoginManager().GetMethodCode(), zun::tidemark::AccountLogin::METHOD_TOKEN);
    EXPECT_EQ(TitleScreen::m_pendingAction, PendingAction::NONE);
}

TEST_F(TitleScreenTest, ScreensAnswerTheirKeys)
{
    struct Case {
        Mode from;
        int32_t key;
        Mode to;
    };
    const Case cases[] = {
        {Mode::SIGN_OUT_CONFIRM, ENTER, Mode::ACCOUNT_READY}, // Enter means No
        {Mode::ACCOUNT_READY, ESCAPE, Mode::SIGN_OUT_CONFIRM},
        {Mode::PAGE_OPENED, ENTER, Mode::WELCOME},
        {Mode::INVALID_LOGIN, ESCAPE, Mode::LOGIN_BOX},
        {Mode::LOGIN_ERROR, ENTER, Mode::WELCOME},
        {Mode::TERMS_DECLINED, ESCAPE, Mode::WELCOME},
        {Mode::ACCEPT_TERMS, ESCAPE, Mode::WELCOME},
        {Mode::LOGIN_NOTICE, ENTER, Mode::WELCOME},
    };
    for (const Case& c : cases) {
        TitleScreen::m_mode = c.from;
        Key(c.key);
        EXPECT_EQ(TitleScreen::m_mode, c.to) << static_cast<int>(c.from);
    }
    TitleScreen::m_mode = Mode::ACCOUNT_DISABLED;
    TitleScreen::m_disabledReason = 2;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME) << "an unknown reason resets at once";
}

TEST_F(TitleScreenTest, ThePinIsCheckedForLengthAndReadUpToItsFirstNonDigit)
{
    TitleScreen::m_mode = Mode::AUTHENTICATOR;
    TitleScreen::m_pinText = "12345";
    Key(ENTER);
    EXPECT_EQ(Lines()[1], "Please enter a 6-digit PIN.");
    EXPECT_EQ(TitleScreen::m_mode, Mode::AUTHENTICATOR);

    // The account login kept the credential of the attempt that asked for
    // the code: the code goes with it.
    m_pClient->GetLoginManager().SetCredentials("pw", zun::tidemark::AccountLogin::METHOD_CREDENTIALS, "hero");
    m_pClient->SetState(Client::CLIENT_STATE_TITLE_2);
    TitleScreen::m_trustDevice = false;
    TitleScreen::m_pinText = "12a456";
    Key(ENTER);
    EXPECT_EQ(TitleScreen::m_pinValue, 12);
    EXPECT_EQ(m_pClient->GetSession().GetAuthenticatorCode(), 12);
    EXPECT_EQ(m_pClient->GetSession().GetAuthenticatorType(), 3);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN);

    // Without a credential the password is asked for again, the code kept.
    m_pClient->SetState(Client::CLIENT_STATE_TITLE_2);
    m_pClient->GetLoginManager().WipeCredential();
    TitleScreen::m_mode = Mode::AUTHENTICATOR;
    TitleScreen::m_pinText = "654321";
    Key(ENTER);
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
    EXPECT_EQ(Lines()[1], "Please enter your password.");
    EXPECT_EQ(TitleScreen::m_pinValue, 654321);
}

TEST_F(TitleScreenTest, TheSignedInNameDecidesTheStartModeAndStaleKeysGo)
{
    EXPECT_EQ(TitleScreen::RestoreRememberedName(*m_pClient), 0) << "nobody signed in";
    // Without a sign-in wrapper nobody is signed in, whatever is stored.
    m_pPlatform->SetInteger(zun::tidemark::LOGIN_MARKER_KEY, 77);
    m_pPlatform->SetString(zun::tidemark::LOGIN_NAME_KEY, "Hero");
    EXPECT_EQ(TitleScreen::RestoreRememberedName(*m_pClient), 0);
    EXPECT_TRUE(TitleScreen::m_rememberedName.empty());
    EXPECT_STREQ(zun::tidemark::LOGIN_MARKER_KEY, "vnndlrae");
}

struct ReplyCase {
    int32_t code;
    int32_t state;
    std::vector<std::string> lines;
    Mode mode;
    int32_t stateAfter;
};

TEST_F(TitleScreenTest, EachReplyCodeSetsItsLinesModeAndState)
{
    const std::vector<std::string> kept = {"a", "b", "c"};
    const ReplyCase cases[] = {
        {-3, 20, {"Connection timed out.", "Please try using a different world.", ""}, Mode::LOGIN_BOX, 10},
        {-2, 20, {"", "Error connecting to server.", ""}, Mode::LOGIN_BOX, 10},
        {-1, 20, {"No response from server.", "Please try using a different world.", ""}, Mode::LOGIN_BOX, 10},
        {3, 20, kept, Mode::INVALID_LOGIN, 10},
        {4, 20, kept, Mode::ACCOUNT_DISABLED, 10},
        {5,
         20,
         {"Your account has not logged out from its last", "session or the server is too busy right now.",
          "Please try again in a few minutes."},
         Mode::LOGIN_BOX,
         10},
        {6, 20, {"Elder Tide Stoneveil has been updated!", "Please restart the app.", ""}, Mode::LOGIN_BOX, 10},
        {68, 20, {"Elder Tide Stoneveil has been updated!", "Please restart the app.", ""}, Mode::LOGIN_BOX, 10},
        {7, 20, {"This world is full.", "Please use a different world.", ""}, Mode::LOGIN_BOX, 10},
        {14, 20, {"The server is being updated.", "Please wait 1 minute and try again.", ""}, Mode::LOGIN_BOX, 10},
        {18, 20, kept, Mode::ACCOUNT_DISABLED, 10},
        {22, 40, {"You were disconnected.", "Please try again.", ""}, Mode::LOGIN_BOX, 10},
        {22, 20, {"Malformed login packet.", "Please try again.", ""}, Mode::LOGIN_BOX, 10},
        {38, 20, {"You need to vote to play!", "Please visit www.elder-tide.example/vote", "and then come back here!"},
         Mode::LOGIN_BOX, 10},
        {55,
         20,
         {"Sorry, but your account is not eligible to play.", "For more information, please take a look at",
          "our terms and conditions."},
         Mode::TERMS_NOTICE,
         10},
        {56, 20, {"Enter the 6-digit code generated by your", "authenticator app.", ""}, Mode::AUTHENTICATOR, 11},
        {57, 20, {"The code you entered was incorrect.", "Please try again.", ""}, Mode::AUTHENTICATOR, 11},
        {61, 20, {"", "Please enter your date of birth (DD/MM/YYYY)", ""}, Mode::DATE_OF_BIRTH, 10},
        {62, 20, {"Login attempt timed out.", "Please try again.", ""}, Mode::LOGIN_ERROR, 10},
        {63, 20, {"You were signed out.", "Please sign in again.", ""}, Mode::LOGIN_ERROR, 10},
        {65, 20, {"Failed to login.", "Please try again.", ""}, Mode::LOGIN_ERROR, 10},
        {67, 20, {"Failed to login.", "Please try again.", ""}, Mode::LOGIN_ERROR, 10},
        {71,
         20,
         {"There was a problem updating your DOB.", "Please try again later. If the problem ",
          "persists, please contact Quorl Support."},
         Mode::DATE_OF_BIRTH,
         10},
        {15, 20, {"Unexpected server response", "Please try using a different world.", ""}, Mode::LOGIN_BOX, 10},
        {21, 20, {"Unexpected server response", "Please try using a different world.", ""}, Mode::LOGIN_BOX, 10},
        {100, 20, {"Unexpected server response", "Please try using a different world.", ""}, Mode::LOGIN_BOX, 10},
    };
    for (const ReplyCase& c : cases) {
        TitleScreen::m_mode = Mode::LOGIN_BOX;
        TitleScreen::SetMessages("a", "b", "c");
        m_pClient->SetState(c.state);
        m_pClient->GetServices().m_pTitleScreen->ShowLoginReply(*m_pClient, c.code);
        EXPECT_EQ(Lines(), c.lines) << c.code;
        EXPECT_EQ(TitleScreen::m_mode, c.mode) << c.code;
        EXPECT_EQ(m_pClient->GetState(), c.stateAfter) << c.code;
    }
}

TEST_F(TitleScreenTest, ReplyFieldsAndSignOut)
{
    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    TitleScreen::m_trustDevice = true;
    m_pClient->GetServices().m_pTitleScreen->ShowLoginReply(*m_pClient, 56);
    EXPECT_EQ(m_pClient->GetSession().GetAuthenticatorType(), 1);
    EXPECT_EQ(g_keyboard.back().m_inputType, 1) << "the PIN keyboard";

    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    m_pClient->GetServices().m_pTitleScreen->ShowLoginReply(*m_pClient, 18);
    EXPECT_EQ(TitleScreen::m_disabledReason, 1);
    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    m_pClient->GetServices().m_pTitleScreen->ShowLoginReply(*m_pClient, 5);
    EXPECT_EQ(TitleScreen::m_cantLoginTarget, 2);

    m_pPlatform->SetInteger(zun::tidemark::LOGIN_MARKER_KEY, 77);
    m_pPlatform->SetString(zun::tidemark::LOGIN_NAME_KEY, "Hero");
    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    m_pClient->GetServices().m_pTitleScreen->ShowLoginReply(*m_pClient, 63);
    EXPECT_TRUE(m_pPlatform->m_values.empty()) << "both keys removed";

    // Code 3 needs no sign-in wrapper.
    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    m_pClient->GetServices().m_pTitleScreen->ShowLoginReply(*m_pClient, 3);
    EXPECT_EQ(TitleScreen::m_mode, Mode::INVALID_LOGIN);
}

TEST_F(TitleScreenTest, ResetsClearWhatTheyShould)
{
    TitleScreen::m_username = "hero";
    TitleScreen::m_password = "secret";
    TitleScreen::m_pinText = "123";
    TitleScreen::m_dobDigits[3] = "7";
    TitleScreen::ResetScreen(false);
    EXPECT_EQ(TitleScreen::m_username, "hero");
    EXPECT_EQ(TitleScreen::m_pinText, "123");
    EXPECT_TRUE(TitleScreen::m_password.empty()) << "no reset keeps a password";
    TitleScreen::ResetScreen(true);
    EXPECT_TRUE(TitleScreen::m_username.empty());
    EXPECT_TRUE(TitleScreen::m_pinText.empty());
    for (const vmk::string& digit : TitleScreen::m_dobDigits) {
        EXPECT_TRUE(digit.empty());
    }
}

TEST_F(TitleScreenTest, TextEntryRules)
{
    struct Case {
        int32_t code;
        bool valid;
    };
    for (const Case& c : {Case{0x20AC, true}, Case{0xA0, false}, Case{0x7F, false}, Case{0x100, false},
                          Case{'a', true}, Case{0, false}, Case{0xE9, true}}) {
        EXPECT_EQ(TitleScreen::IsValidTextChar(c.code), c.valid) << c.code;
    }
    EXPECT_EQ(TitleScreen::MaskText("nine char"), "*********");
    TitleScreen::SetWaitingMessage("Waiting", 1999);
    EXPECT_EQ(Lines()[1], "...Waiting...");
    TitleScreen::SetWaitingMessage("Waiting", 2000);
    EXPECT_EQ(Lines()[1], "Waiting");

    // The limits as typed through the input listener.
    TitleScreen::ShowLoginBox(*m_pClient, true);
    Tick();
    Type(std::string(330, 'n'));
    EXPECT_EQ(TitleScreen::m_username.size(), 320u);
    TitleScreen::FocusField(1);
    Tick();
    Type(std::string(25, 'p'));
    EXPECT_EQ(TitleScreen::m_password.size(), 20u);
    TitleScreen::m_mode = Mode::AUTHENTICATOR;
    Tick();
    Type("1234567x");
    EXPECT_EQ(TitleScreen::m_pinText, "123456");
    EXPECT_FALSE(KeyboardSaw(std::string(20, 'p')));
}

TEST_F(TitleScreenTest, TheLoginBoxTakesTheCachedNameAndFocusesThePassword)
{
    auto pOptions = vmk::make_unique<TextOptions>();
    TextOptions& options = *pOptions;
    m_pClient->GetServices().m_pDeviceOptions = std::move(pOptions);
    struct Case {
        const char* m_cached;
        const char* m_typed;
        const char* m_name;
        bool m_fromCache;
        int32_t m_focus;
    };
    const Case cases[] = {
        {"hero", "", "hero", true, 1},
        {"", "", "", false, 0},
        // A name already in the box is kept, and the focus stays on it.
        {"hero", "typed", "typed", false, 0},
    };
    for (const Case& c : cases) {
        options.m_texts["CachedUserName"] = c.m_cached;
        TitleScreen::m_username = c.m_typed;
        TitleScreen::m_usernameFromCache = false;
        TitleScreen::ShowLoginBox(*m_pClient, true);
        EXPECT_EQ(Str(TitleScreen::m_username), c.m_name) << c.m_cached << "/" << c.m_typed;
        EXPECT_EQ(TitleScreen::m_usernameFromCache, c.m_fromCache) << c.m_cached << "/" << c.m_typed;
        EXPECT_EQ(TitleScreen::m_focusField, c.m_focus) << c.m_cached << "/" << c.m_typed;
    }
}

TEST_F(TitleScreenTest, AWorldSwitchThatCannotLogInAgainBringsTheLoginBoxBack)
{
    TitleScreen::m_username = "hero";
    TitleScreen::m_password = "gone";
    zun::TitleScreenService& title = *m_pClient->GetServices().m_pTitleScreen;
    title.SetWorldSwitchFlags();
    title.ResetLoginScreen(false);
    m_pClient->SetState(Client::CLIENT_STATE_WORLD_HOP_WAIT);
    Tick();
    EXPECT_FALSE(TitleScreen::m_backgroundMode);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_BOX);
    EXPECT_EQ(Str(TitleScreen::m_username), "hero");
    EXPECT_TRUE(TitleScreen::m_password.empty());
    EXPECT_EQ(Lines()[1], "Please enter your password.");
}

TEST_F(TitleScreenTest, WithoutPicturesOrFontsEveryScreenStillDraws)
{
    // Content that lacks the title's pictures leaves them out; the frame
    // goes on with what exists.
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(765 * 503);
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(pixels, 765, 503);
    TitleScreen::m_revealStart = 0;
    TitleScreen::m_revealEnd = 0;
    for (int32_t mode = 0; mode <= 31; ++mode) {
        for (const int32_t state : {Client::CLIENT_STATE_TITLE_LOADING, Client::CLIENT_STATE_TITLE,
                                    Client::CLIENT_STATE_LOGIN}) {
            TitleScreen::m_mode = static_cast<Mode>(mode);
            TitleScreen::FrameContext frame;
            frame.m_clientState = state;
            frame.m_nowMs = 5000;
            TitleScreen::DrawFrame(frame, surface);
        }
    }
    EXPECT_EQ(TitleScreen::m_originX, 0);
}

TEST_F(TitleScreenTest, TheOriginCentresButNeverLeavesTheSafeArea)
{
    EXPECT_EQ(TitleScreen::ComputeOriginX(1000, 0), 117);
    EXPECT_EQ(TitleScreen::ComputeOriginX(800, 44), 44);
    EXPECT_EQ(TitleScreen::ComputeOriginX(765, 0), 0);
    EXPECT_EQ(TitleScreen::ComputeOriginX(700, 0), 0) << "a narrow canvas is not centred left of its edge";
}

} // namespace

namespace {

// The provider routes over the in-process mobile services: outcomes are
// delivered as the library would, the wrapper takes them over in the tick.
class TitleProviderTest : public TitleScreenTest {
protected:
    void SetUp() override
    {
        TitleScreenTest::SetUp();
        m_services.Reset();
        m_pPlatform->m_pAuthLibWrapper =
            vmk::make_unique<zun::tidemark::StandInAuthLibWrapper>(m_services, m_pPlatform.get(), "https://web.test/");
        m_pWrapper = m_pPlatform->GetAuthLibWrapper();
        m_pClient->GetLoginManager().SetWrapper(m_pWrapper);
        m_pClient->GetConfig().SetTermsVersion(0);
        TitleScreen::m_worldWarningAccepted = true;
    }
    void TearDown() override
    {
        m_pClient->GetLoginManager().SetWrapper(nullptr);
        TitleScreen::SetWindowCheck(nullptr);
        TitleScreenTest::TearDown();
    }
    // The token login: method 7 with the wrapper's token, hash -1000 kept.
    void ExpectTokenLogin(const char* why)
    {
        zun::tidemark::AccountLogin& login = m_pClient->GetLoginManager();
        EXPECT_EQ(login.GetMethodCode(), zun::tidemark::AccountLogin::METHOD_WRAPPER_TOKEN) << why;
        EXPECT_EQ(login.GetLoginNameHash(), -1000) << why;
        EXPECT_EQ(m_pPlatform->GetInteger(zun::tidemark::LOGIN_MARKER_KEY, 0), -1000) << why;
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN) << why;
        EXPECT_EQ(TitleScreen::m_mode, Mode::ACCOUNT_READY) << why;
    }

    zun::tidemark::MobileServicesStandIn m_services;
    zun::tidemark::AuthLibWrapper* m_pWrapper = nullptr;
};

TEST_F(TitleProviderTest, EachWebSignInOutcomeEndsTheWaitItsWay)
{
    struct Case {
        const char* m_text;
        int32_t m_code;
        bool m_login;
    };
    const Case cases[] = {
        {"tok", 0, true},
        {"tok", 1407, true}, // pending store transactions: logs in as 0 does
        {"tok", 1402, false},
        {"tok", 1404, false},
        {"", 0, false}, // no text: status -1
    };
    for (const Case& c : cases) {
        TitleScreen::ResetState();
        TitleScreen::m_assetsLoaded = true;
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        m_pClient->GetLoginManager().Reset();
        TitleScreen::m_username = "typed";
        TitleScreen::StartWebSignIn(*m_pClient);
        EXPECT_EQ(TitleScreen::m_mode, Mode::WEB_LOGIN_WAIT);
        EXPECT_EQ(Lines()[0], "Connecting to Quorl...");
        EXPECT_EQ(m_pWrapper->GetToken().m_status, zun::tidemark::AuthToken::PENDING);
        Tick();
        EXPECT_EQ(TitleScreen::m_mode, Mode::WEB_LOGIN_WAIT) << "no answer yet";
        m_services.Deliver(c.m_text, c.m_code);
        Tick();
        if (c.m_login) {
            ExpectTokenLogin(c.m_text);
            EXPECT_EQ(Lines()[0], "Connecting to Quorl...") << "the web route keeps its lines";
        } else {
            EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME) << c.m_code;
            EXPECT_TRUE(TitleScreen::m_username.empty()) << "the reset clears the credentials";
            EXPECT_EQ(m_pWrapper->GetToken().m_status, zun::tidemark::AuthToken::NO_REQUEST);
            EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
        }
    }
}

TEST_F(TitleProviderTest, TheTokenLoginAsksForAGameTokenAndActsOnItsAnswer)
{
    struct Case {
        const char* m_text;
        int32_t m_code;
        const char* m_wantLine; // nullptr: the login goes on
    };
    // The success case comes last: its connection is left to the teardown.
    const Case cases[] = {
        {"", 1401, "You were signed out."},
        {"", 1404, "You were signed out."},
        // Pending transactions are told apart whether or not a text came.
        {"game", 1407, "You have pending transactions"},
        {"", 1407, "You have pending transactions"},
        {"game", 1402, "Failed to login."},
        // No token claiming success is no token.
        {"", 0, "Failed to login."},
        {"", -1, "Failed to login."},
        {"game", 0, nullptr},
    };
    for (const Case& c : cases) {
        TitleScreen::ResetState();
        TitleScreen::m_assetsLoaded = true;
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        m_pClient->GetLoginManager().Reset();
        m_services.Reset();
        m_pClient->GetLoginManager().StartTokenLogin(1);
        m_pClient->SetState(Client::CLIENT_STATE_LOGIN);

        m_pClient->UpdateLogin();
        EXPECT_EQ(m_services.GetSignInRequests(2), 1) << "one game-token request";
        EXPECT_EQ(m_pWrapper->GetToken().m_status, zun::tidemark::AuthToken::PENDING);
        m_pClient->UpdateLogin();
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN) << "-3 waits";
        EXPECT_EQ(m_services.GetSignInRequests(2), 1) << "the wait asks nothing more";

        m_services.Deliver(c.m_text, c.m_code);
        m_pClient->UpdateLogin();
        if (c.m_wantLine == nullptr) {
            EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOGIN);
            EXPECT_EQ(m_pWrapper->GetTokenText(), "game") << "the login block carries the game token";
        } else {
            EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << c.m_code;
            EXPECT_EQ(Lines()[0], c.m_wantLine) << c.m_text << " " << c.m_code;
        }
    }
}

TEST_F(TitleProviderTest, AWebSignInThatNeverAnswersEndsAt300001Ms)
{
    TitleScreen::m_username = "typed";
    TitleScreen::StartWebSignIn(*m_pClient);
    const int64_t start = zun::client_test::g_nowMs;
    zun::client_test::g_nowMs = start + 300000;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::WEB_LOGIN_WAIT);
    zun::client_test::g_nowMs = start + 300001;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME);
    EXPECT_TRUE(TitleScreen::m_username.empty());
    zun::client_test::g_nowMs = start;
}

TEST_F(TitleProviderTest, GameCenterAndGoogleWaits)
{
    // Game Center: a token logs in, a failure shows its notice.
    TitleScreen::StartGameCenterSignIn(*m_pClient);
    EXPECT_EQ(TitleScreen::m_mode, Mode::GAME_CENTER_WAIT);
    EXPECT_EQ(m_services.GetSignInRequests(1), 1);
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::GAME_CENTER_WAIT);
    m_services.Deliver("gc", 0);
    Tick();
    ExpectTokenLogin("game center");
    EXPECT_EQ(Lines()[1], "Connecting to server...");

    m_pClient->SetState(Client::CLIENT_STATE_TITLE);
    TitleScreen::StartGameCenterSignIn(*m_pClient);
    m_services.Deliver("", 1404);
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_ERROR);
    EXPECT_EQ(Lines()[0], "Unable to connect to Game Center.");

    // Google is not offered here: the wait fails at once.
    TitleScreen::StartGoogleSignIn(*m_pClient);
    EXPECT_EQ(m_pWrapper->GetToken().m_status, zun::tidemark::AuthToken::FAILED);
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_ERROR);
    EXPECT_EQ(Lines()[0], "Unable to connect to Google.");
    // A cancelled Google sign-in goes back to the welcome screen quietly.
    TitleScreen::m_mode = Mode::GOOGLE_WAIT;
    m_pWrapper->SetToken({}, 1402);
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME);
}

bool g_windowPresent = true;
bool WindowPresent()
{
    return g_windowPresent;
}

// Steam answers as the platform's wrapper reports its state.
class SteamWrapper final : public zun::tidemark::AuthLibWrapper {
public:
    void RequestReview() override {}
    bool SupportsSteamLogin() const override { return true; }
    int32_t GetSteamState() const override { return m_state; }
    void StartSteamSignIn(int32_t choice, int32_t value) override { m_starts.push_back({choice, value}); }
    int32_t m_state = 0;
    std::vector<std::pair<int32_t, int32_t>> m_starts;
};

TEST_F(TitleProviderTest, SteamScreens)
{
    m_pPlatform->m_pAuthLibWrapper = vmk::make_unique<SteamWrapper>();
    auto& steam = static_cast<SteamWrapper&>(*m_pPlatform->GetAuthLibWrapper());
    m_pClient->GetLoginManager().SetWrapper(&steam);
    TitleScreen::SetWindowCheck(&WindowPresent);

    TitleScreen::StartSteamSignIn(*m_pClient, 0);
    ASSERT_EQ(steam.m_starts.size(), 1u);
    EXPECT_EQ(steam.m_starts[0], std::make_pair(0, 10));
    // The overlay with the window present keeps waiting; without it the
    // window wait, which resets when the window is back.
    steam.m_state = 3;
    g_windowPresent = true;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::STEAM_CONNECT);
    g_windowPresent = false;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::STEAM_WINDOW_WAIT);
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::STEAM_WINDOW_WAIT);
    g_windowPresent = true;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME);

    // No account linked: choose, warn, continue with the choice.
    TitleScreen::StartSteamSignIn(*m_pClient, 0);
    steam.m_state = 22;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::STEAM_WELCOME);
    TitleScreen::m_choiceRects[0] = {100, 100, 50, 20};
    TitleScreen::m_choiceRects[1] = {200, 100, 50, 20};
    Tap(210, 110);
    EXPECT_EQ(TitleScreen::m_mode, Mode::STEAM_LINK_WARNING);
    EXPECT_EQ(TitleScreen::m_steamAccountChoice, 1);
    Tap(210, 110);
    EXPECT_EQ(TitleScreen::m_mode, Mode::STEAM_WELCOME) << "Cancel";
    Tap(110, 110);
    EXPECT_EQ(TitleScreen::m_steamAccountChoice, 2);
    steam.m_state = 20;
    Tap(110, 110);
    ASSERT_EQ(steam.m_starts.size(), 3u);
    EXPECT_EQ(steam.m_starts[2], std::make_pair(2, 10));
    // State 20 in the same tick: the token login with the notice.
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_NOTICE);
    EXPECT_EQ(m_pClient->GetLoginManager().GetMethodCode(), zun::tidemark::AccountLogin::METHOD_WRAPPER_TOKEN);

    m_pClient->SetState(Client::CLIENT_STATE_TITLE);
    TitleScreen::StartSteamSignIn(*m_pClient, 0);
    steam.m_state = 21;
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::LOGIN_ERROR);
    EXPECT_EQ(Lines()[0], "Unable to connect to Steam.");
}

TEST_F(TitleProviderTest, AWorldSwitchStartsTheLastProviderRouteAgain)
{
    TitleScreen::m_loginProvider = zun::LoginProvider::WEB;
    zun::TitleScreenService& title = *m_pClient->GetServices().m_pTitleScreen;
    title.SetWorldSwitchFlags();
    title.ResetLoginScreen(false);
    TitleScreen::m_loginProvider = zun::LoginProvider::WEB;
    m_pClient->SetState(Client::CLIENT_STATE_WORLD_HOP_WAIT);
    Tick();
    EXPECT_EQ(TitleScreen::m_mode, Mode::WEB_LOGIN_WAIT);
    EXPECT_EQ(m_services.GetSignInRequests(0), 1);
    m_services.Deliver("again", 0);
    Tick();
    EXPECT_EQ(m_pClient->GetLoginManager().GetMethodCode(), zun::tidemark::AccountLogin::METHOD_WRAPPER_TOKEN);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_WORLD_HOP) << "the world switch's login";
}

TEST_F(TitleProviderTest, AccountCreationOpensTheWrappersPageElseTheWebSites)
{
    TitleScreen::OpenAccountCreation(*m_pClient);
    ASSERT_EQ(m_pPlatform->m_pages.size(), 1u);
    EXPECT_EQ(m_pPlatform->m_pages[0],
              "https://web.test/m=account-creation/g=tidemark/create_account?mod=et-mobile&ssl=1&dest=/mobile/play");
    m_pClient->GetLoginManager().SetWrapper(nullptr);
    m_pPlatform->m_pAuthLibWrapper = nullptr;
    TitleScreen::OpenAccountCreation(*m_pClient);
    ASSERT_EQ(m_pPlatform->m_pages.size(), 2u);
    const std::string expected = Str(m_pClient->BuildWebUrl("secure", true)) +
                                 "m=account-creation/g=tidemark/create_account_funnel.ws";
    EXPECT_EQ(m_pPlatform->m_pages[1], expected);
}

TEST_F(TitleProviderTest, PendingTransactionsApplyThroughTheWrapper)
{
    const int32_t yb = TitleScreen::m_boxY;
    const int32_t left = TitleScreen::m_centreX - 70;
    for (const bool success : {true, false}) {
        m_services.Reset();
        TitleScreen::m_mode = Mode::PENDING_TRANSACTIONS;
        Tap(left, yb + 120);
        EXPECT_EQ(TitleScreen::m_mode, Mode::APPLYING_TRANSACTIONS);
        EXPECT_EQ(m_services.GetApplyRequests(), 1);
        Tick();
        EXPECT_EQ(TitleScreen::m_mode, Mode::APPLYING_TRANSACTIONS) << "in progress";
        m_services.FinishApply(success);
        Tick();
        if (success) {
            EXPECT_EQ(TitleScreen::m_mode, Mode::TRANSACTIONS_APPLIED);
            EXPECT_EQ(Lines()[0], "Transactions applied successfully");
        } else {
            EXPECT_EQ(TitleScreen::m_mode, Mode::TRANSACTIONS_FAILED);
            EXPECT_EQ(Lines()[2], "Retry?");
        }
    }
}

} // namespace

namespace {

TEST_F(TitleScreenTest, ReturningToTheTitleKeepsTheScreenAndItsLines)
{
    for (const int32_t state :
         {Client::CLIENT_STATE_TITLE, Client::CLIENT_STATE_LOGIN, Client::CLIENT_STATE_WORLD_HOP_WAIT}) {
        m_pClient->SetState(state);
        TitleScreen::m_backgroundMode = true;
        TitleScreen::m_mode = Mode::TERMS_NOTICE;
        TitleScreen::SetMessages("one", "two", "three");
        TitleScreen::ReturnToTitle(*m_pClient);
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << state;
        EXPECT_EQ(TitleScreen::m_mode, Mode::TERMS_NOTICE) << state;
        EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two", "three"})) << state;
    }
}

} // namespace
