// The login box's input handler: which characters each login text accepts
// and up to which length, the delete key by login state, the key flags, the
// last digit, and how presses and releases become a click in each press
// mode.

#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/ClientGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zun::ClientInputListener;
using zun::g_dateOfBirthDigits;
using zun::g_loginPassword;
using zun::g_loginPin;
using zun::g_loginUsername;
using zun::LoginBoxState;

class ClientInputListenerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_listener.SetLoginBox(&m_box);
        Clear();
    }
    void TearDown() override { Clear(); }

    // The login box and its texts as the title screen starts them.
    void Clear()
    {
        m_box = LoginBoxState{};
        g_loginUsername.clear();
        zun::WipeLoginPassword();
        g_loginPin.clear();
        for (vmk::string& digit : g_dateOfBirthDigits) {
            digit.clear();
        }
    }

    void Type(std::u16string_view characters)
    {
        for (char16_t c : characters) {
            EXPECT_TRUE(m_listener.KeyTyped(static_cast<uint16_t>(c), 0));
        }
    }
    void Delete() { EXPECT_TRUE(m_listener.KeyDown(ClientInputListener::KEY_DELETE, 0)); }

    ClientInputListener m_listener;
    LoginBoxState m_box;
};

TEST_F(ClientInputListenerTest, EachLoginTextAcceptsItsCharactersUpToItsLimit)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t field;
        vmk::string* text;
        size_t limit;
    };
    const Case cases[] = {
        {"password", 2, LoginBoxState::FIELD_PASSWORD, &g_loginPassword, 20},
        {"user name", 2, LoginBoxState::FIELD_USER_NAME, &g_loginUsername, 320},
        {"user name (state 5)", 5, 1, &g_loginUsername, 320},
        {"code", 4, 0, &g_loginPin, 6},
    };
    for (const Case& c : cases) {
        Clear();
        m_box.m_loginState = c.state;
        m_box.m_focusedField = c.field;
        vmk::string& text = *c.text;
        for (size_t i = 0; i < c.limit; ++i) {
            Type(u"7");
        }
        EXPECT_EQ(text.size(), c.limit) << c.name;
        Type(u"7");
        EXPECT_EQ(text.size(), c.limit) << c.name << ": one past the limit is ignored";
        Delete();
        EXPECT_EQ(text.size(), c.limit - 1) << c.name;
        Type(u"1");
        EXPECT_EQ(text.back(), '1') << c.name;
    }
}

TEST_F(ClientInputListenerTest, CharacterSetsOfTheTexts)
{
    struct Case {
        char16_t character;
        bool password;
        bool userName;
        bool code;
    };
    const Case cases[] = {
        {u'a', true, true, false},        {u'Z', true, true, false},        {u'5', true, true, true},
        {u' ', true, true, false},        {u'@', true, true, false},        {u'\\', true, true, false},
        {u'|', true, true, false},        {u'`', true, false, false},       {u'\x7f', false, false, false},
        {u'\xe9', true, false, false},    {u'\xa3', true, false, false},    {u'\xa0', false, false, false},
        {u'\x85', true, false, false},    {u'\u20ac', true, false, false},  {u'\u0178', true, false, false},
        {u'\u0100', false, false, false}, {u'\x1f', false, false, false},   {u'\0', false, false, false},
        {u'\xffff', false, false, false},
    };
    for (const Case& c : cases) {
        const std::u16string one(1, c.character);
        Clear();
        m_box.m_loginState = 2;
        m_box.m_focusedField = LoginBoxState::FIELD_PASSWORD;
        Type(one);
        EXPECT_EQ(g_loginPassword.size(), c.password ? 1u : 0u) << static_cast<int>(c.character);
        m_box.m_focusedField = LoginBoxState::FIELD_USER_NAME;
        Type(one);
        EXPECT_EQ(g_loginUsername.size(), c.userName ? 1u : 0u) << static_cast<int>(c.character);
        m_box.m_loginState = 4;
        Type(one);
        EXPECT_EQ(g_loginPin.size(), c.code ? 1u : 0u) << static_cast<int>(c.character);
    }
    // The euro sign stands in the byte text as its code page byte.
    Clear();
    m_box.m_loginState = 2;
    m_box.m_focusedField = LoginBoxState::FIELD_PASSWORD;
    Type(u"\u20ac\xe9");
    EXPECT_EQ(g_loginPassword, "\x80\xe9");
}

TEST_F(ClientInputListenerTest, OtherLoginStatesTakeNoTextButEveryDigitIsRecorded)
{
    for (int32_t state : {0, 1, 3, 6, 7, 8}) {
        Clear();
        m_box.m_loginState = state;
        g_dateOfBirthDigits[0] = "x";
        m_listener.m_lastDigit = ClientInputListener::NO_DIGIT;
        Type(u"a3");
        EXPECT_TRUE(g_loginUsername.empty() && g_loginPassword.empty() && g_loginPin.empty()) << state;
        EXPECT_EQ(m_listener.m_lastDigit, '3') << state;
    }
    // A digit the text refuses (the user name is full) is still recorded.
    Clear();
    m_box.m_loginState = 5;
    g_loginUsername.assign(320, 'a');
    Type(u"8");
    EXPECT_EQ(m_listener.m_lastDigit, '8');
    EXPECT_EQ(g_loginUsername.size(), 320u);
    // Without login texts the digit is recorded all the same.
    m_listener.SetLoginBox(nullptr);
    Type(u"4");
    Delete();
    EXPECT_EQ(m_listener.m_lastDigit, '4');
}

TEST_F(ClientInputListenerTest, DeleteByLoginState)
{
    m_box.m_loginState = 2;
    m_box.m_focusedField = 3; // neither field
    g_loginUsername = "ab";
    g_loginPassword = "cd";
    Delete();
    EXPECT_EQ(g_loginUsername, "ab");
    EXPECT_EQ(g_loginPassword, "cd");
    m_box.m_focusedField = LoginBoxState::FIELD_PASSWORD;
    Delete();
    Delete();
    Delete(); // empty: nothing to remove
    EXPECT_EQ(g_loginPassword, "");
    EXPECT_EQ(g_loginUsername, "ab");

    // State 7: an empty field that is not the first moves back, then the
    // current field is emptied; the first field stays at index 0.
    m_box.m_loginState = 7;
    g_dateOfBirthDigits[0] = "1";
    g_dateOfBirthDigits[1] = "2";
    g_dateOfBirthDigits[3] = "4";
    m_box.m_entryIndex = 2;
    Delete();
    EXPECT_EQ(m_box.m_entryIndex, 1);
    EXPECT_EQ(g_dateOfBirthDigits[1], "");
    EXPECT_EQ(g_dateOfBirthDigits[3], "4");
    Delete();
    EXPECT_EQ(m_box.m_entryIndex, 0);
    EXPECT_EQ(g_dateOfBirthDigits[0], "");
    Delete();
    EXPECT_EQ(m_box.m_entryIndex, 0);
    EXPECT_EQ(g_dateOfBirthDigits[0], "");
    // A filled field is emptied in place.
    g_dateOfBirthDigits[3] = "4";
    m_box.m_entryIndex = 3;
    Delete();
    EXPECT_EQ(m_box.m_entryIndex, 3);
    EXPECT_EQ(g_dateOfBirthDigits[3], "");
}

TEST_F(ClientInputListenerTest, KeyFlagsFollowPressAndRelease)
{
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t code = ClientInputListener::KEY_CODES[i];
        EXPECT_TRUE(m_listener.KeyDown(code, 0));
        EXPECT_EQ(m_listener.m_keyFlags[i], 1) << code;
        EXPECT_TRUE(m_listener.KeyReleased(code, 0));
        EXPECT_EQ(m_listener.m_keyFlags[i], 0) << code;
    }
    for (int32_t code : {0, 12, 14, 83, 86, 98, 107, -1}) {
        m_listener.KeyDown(code, 0);
        m_listener.KeyReleased(code, 0);
        EXPECT_EQ(m_listener.FindKeyFlag(code), nullptr) << code;
    }
    for (uint8_t flag : m_listener.m_keyFlags) {
        EXPECT_EQ(flag, 0);
    }
    // The field-focus event works only in the login box.
    m_box.m_loginState = 2;
    EXPECT_TRUE(m_listener.ValueEventB(1, 0));
    EXPECT_EQ(m_box.m_focusedField, 1);
    m_box.m_loginState = 4;
    m_listener.ValueEventB(0, 0);
    EXPECT_EQ(m_box.m_focusedField, 1);
}

TEST_F(ClientInputListenerTest, PressModeOneClicksOnThePressOfButtonZero)
{
    struct Case {
        int32_t button;
        int32_t kind;
        bool clicks;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {0, 4, true}, {1, 0, false},
                          {0, 2, false}, {0, 3, false}, {0, -1, false}, {0, 5, false}};
    for (const Case& c : cases) {
        m_listener.m_clickPending = false;
        m_listener.m_clickX = m_listener.m_clickY = 0;
        EXPECT_TRUE(m_listener.PointerPressed(c.button, c.kind, 30, 40, 0));
        EXPECT_EQ(m_listener.m_clickPending, c.clicks) << c.button << " " << c.kind;
        if (c.clicks) {
            EXPECT_EQ(m_listener.m_clickX, 30);
            EXPECT_EQ(m_listener.m_clickY, 40);
        }
    }
    // A pending click holds its position against presses and moves.
    m_listener.m_clickPending = false;
    m_listener.PointerPressed(0, 0, 30, 40, 0);
    ASSERT_TRUE(m_listener.m_clickPending);
    m_listener.PointerPressed(0, 0, 5, 6, 0);
    m_listener.PointerMoved(7, 8, 0);
    EXPECT_EQ(m_listener.m_clickX, 30);
    EXPECT_EQ(m_listener.m_clickY, 40);
    m_listener.m_clickPending = false;
    m_listener.PointerMoved(7, 8, 0);
    EXPECT_EQ(m_listener.m_clickX, 7);
    EXPECT_EQ(m_listener.m_clickY, 8);
}

TEST_F(ClientInputListenerTest, PressModeZeroClicksOnTheReleaseAfterAPressOfButtonZero)
{
    m_listener.Reset();
    EXPECT_EQ(m_listener.m_pressMode, 0);
    m_listener.PointerPressed(0, 0, 10, 11, 0);
    EXPECT_FALSE(m_listener.m_clickPending);
    EXPECT_EQ(m_listener.m_pressedButton, 1);
    m_listener.PointerReleased(0, 2, 12, 13, 0);
    EXPECT_FALSE(m_listener.m_clickPending) << "kind 2 makes no click";
    m_listener.PointerReleased(5, 0, 12, 13, 0);
    EXPECT_TRUE(m_listener.m_clickPending) << "the press's button counts, not the release's";
    EXPECT_EQ(m_listener.m_clickX, 12);
    EXPECT_EQ(m_listener.m_pressedButton, 1) << "the release leaves it";

    m_listener.m_clickPending = false;
    m_listener.PointerPressed(1, 0, 10, 11, 0);
    m_listener.PointerReleased(0, 0, 12, 13, 0);
    EXPECT_FALSE(m_listener.m_clickPending) << "pressed with button 1";

    // In press mode 1 a release makes no click.
    m_listener.m_pressMode = 1;
    m_listener.m_pressedButton = 1;
    m_listener.PointerReleased(0, 0, 12, 13, 0);
    EXPECT_FALSE(m_listener.m_clickPending);
}

} // namespace
