#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputDelegate.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/input/tests/InputRecorder.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/Keyboard.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/SyntheticEvents.h"
#include "platform/uikit/app/TextField.h"
#include "platform/uikit/app/View.h"
#include "platform/uikit/app/ViewController.h"
#include "tests/support/KeyboardHostWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using testing_input::InputRecorder;
using Lines = std::vector<std::string>;
namespace synthetic = platform::synthetic;

class RecordingListener final : public TextInputListener {
public:
    void OnTextChanged(const vmk::string& text, int32_t cursor) override
    {
        m_lines.push_back(std::string(text) + "|" + std::to_string(cursor));
    }

    Lines m_lines;
};

// A window whose root view hosts the keyboard's field, and an input object
// whose primary hub records what reaches it.
class TextInputTest : public ::testing::Test {
protected:
    TextInputTest()
    {
        m_hal.SetParentView(m_screen.m_host);
        m_hal.AddInputBase(m_primary);
        m_primary.SetTextListener(m_listener);
    }
    ~TextInputTest() override
    {
        m_hal.StopTextInput();
        m_hal.ReleaseAll();
        platform::Keyboard::Shared().SetScreenKeyboardHeight(0.0);
        // Notifications this test left queued (the keyboard's, the field's)
        // run now, not in the next test of the same process.
        Turn();
    }

    platform::TextField& Field() { return *m_hal.GetInputDelegate()->GetTextField(); }
    std::string Text() { return std::string(Field().GetText()); }
    static void Turn() { platform::Application::Shared().RunOnce(0); }

    testing_support::KeyboardHostWindow m_screen;
    InputHAL m_hal;
    InputBase m_primary;
    InputRecorder m_recorder{m_primary};
    vmk::shared_ptr<RecordingListener> m_listener = vmk::make_shared<RecordingListener>();
};

TEST_F(TextInputTest, KeyModeTypesEachUnitAsKeysBehindTheSentinel)
{
    m_hal.StartTextInput(0, "", 0, false);
    EXPECT_EQ(Text(), ". ");
    EXPECT_TRUE(Field().IsFirstResponder());
    EXPECT_EQ(Field().GetSuperview(), m_screen.m_host.get());

    Field().InsertText("A");
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 97", "keyUp 97", "keyChar 65"}));
    EXPECT_EQ(Text(), ". A");
    EXPECT_TRUE(m_listener->m_lines.empty()) << "key mode delivers no whole text";
}

TEST_F(TextInputTest, BackspaceOnTheBareSentinelIsSeenAndTheSentinelStays)
{
    m_hal.StartTextInput(0, "", 0, false);
    Field().DeleteBackward();
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 42", "keyUp 42", "keyChar 8"}));
    EXPECT_EQ(Text(), ". ") << "the change is refused";
    Field().DeleteBackward();
    EXPECT_EQ(m_recorder.Take().size(), 3u) << "and the next Backspace is seen again";
}

TEST_F(TextInputTest, BackspaceAfterTwoLettersRemovesOnlyTheLast)
{
    m_hal.StartTextInput(0, "ab", 0, false);
    EXPECT_EQ(Text(), ". ab");
    Field().DeleteBackward();
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 42", "keyUp 42", "keyChar 8"}));
    EXPECT_EQ(Text(), ". a");
}

TEST_F(TextInputTest, KeyModeReplacingFromTheMiddleDeletesToTheEndThenTypes)
{
    m_hal.StartTextInput(0, "abc", 0, false);
    Field().MoveInsertionPoint(-2);
    Field().InsertText("X");
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 42", "keyUp 42", "keyChar 8", "keyDown 42", "keyUp 42", "keyChar 8",
                                       "keyDown 120", "keyUp 120", "keyChar 88"}));
}

TEST_F(TextInputTest, WholeTextModeDeliversTheTextAndTheCursor)
{
    m_hal.StartTextInput(0, "abc", 0, true);
    EXPECT_EQ(Text(), "abc") << "no sentinel";
    Field().InsertText("d");
    Field().MoveInsertionPoint(-2);
    Field().InsertText("\xC3\xA9");
    Field().DeleteBackward();
    EXPECT_EQ(m_listener->m_lines, (Lines{"abcd|4", "ab\xC3\xA9" "cd|3", "abcd|2"}));
    EXPECT_TRUE(m_recorder.Take().empty()) << "whole-text mode makes no key events";
}

class ReturnTest : public TextInputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReturnTest, ReturnPressesTheReturnKeyResetsTheSentinelAndEndsEditing)
{
    m_hal.StartTextInput(0, "xy", 0, GetParam());
    m_recorder.Take();
    Field().Return();
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 40", "keyUp 40"}));
    EXPECT_EQ(Text(), ". ");
    EXPECT_FALSE(Field().IsFirstResponder());
    EXPECT_TRUE(m_hal.IsTextInputActive()) << "the field stays until text input stops";
}

INSTANTIATE_TEST_SUITE_P(Modes, ReturnTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WholeText" : "Keys");
                         });

TEST_F(TextInputTest, AHardwareKeyboardTakesTheKeyboardFromTheField)
{
    m_hal.StartTextInput(0, "", 0, false);
    EXPECT_TRUE(Field().IsFirstResponder());
    Turn();
    EXPECT_FALSE(Field().IsFirstResponder()) << "a keyboard 0 points high is a hardware keyboard";
    EXPECT_TRUE(m_hal.IsTextInputActive());

    synthetic::TypeKey(*m_screen.m_window, 4, "a");
    Turn();
    EXPECT_TRUE(m_recorder.Take().empty()) << "typing goes to the root view's presses, not the field";
    EXPECT_EQ(Text(), ". ");
    m_hal.StopTextInput();
    EXPECT_FALSE(m_hal.IsTextInputActive());
}

TEST_F(TextInputTest, AnOnScreenKeyboardFeedsTheFieldFromTextEvents)
{
    platform::Keyboard::Shared().SetScreenKeyboardHeight(260.0);
    m_hal.StartTextInput(0, "", 0, false);
    Turn();
    ASSERT_TRUE(Field().IsFirstResponder());

    synthetic::TypeKey(*m_screen.m_window, 4, "a");
    synthetic::TypeKey(*m_screen.m_window, 42, "");
    synthetic::TypeKey(*m_screen.m_window, 42, "");
    synthetic::Text(*m_screen.m_window, "\xC3\xA9");
    Turn();
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 97", "keyUp 97", "keyChar 97", "keyDown 42", "keyUp 42", "keyChar 8",
                                       "keyDown 42", "keyUp 42", "keyChar 8", "keyDown 233", "keyUp 233",
                                       "keyChar 233"}));
    EXPECT_EQ(Text(), ". \xC3\xA9");

    synthetic::TypeKey(*m_screen.m_window, 40, "");
    Turn();
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 40", "keyUp 40"})) << "Return through the field";
    EXPECT_FALSE(Field().IsFirstResponder());
}

struct SettingsCase {
    int32_t inputType;
    platform::KeyboardType keyboard;
    platform::TextAutocorrectionType autocorrection;
    platform::TextAutocapitalizationType autocapitalization;
    platform::TextContentType content;
};

class KeyboardSettingsTest : public TextInputTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(KeyboardSettingsTest, EachInputTypeHasItsKeyboard)
{
    const SettingsCase& c = GetParam();
    m_hal.StartTextInput(c.inputType, "", 0, false);
    EXPECT_EQ(Field().GetKeyboardType(), c.keyboard);
    EXPECT_EQ(Field().GetAutocorrectionType(), c.autocorrection);
    EXPECT_EQ(Field().GetAutocapitalizationType(), c.autocapitalization);
    EXPECT_EQ(Field().GetTextContentType(), c.content);
    EXPECT_EQ(Field().IsSecureTextEntry(), c.inputType == 2) << "the password's keyboard";
    EXPECT_EQ(Field().GetReturnKeyType(), platform::ReturnKeyType::DONE);
    EXPECT_EQ(Field().GetFrame().size.width, 2.0);
}

using KT = platform::KeyboardType;
using AC = platform::TextAutocorrectionType;
using AP = platform::TextAutocapitalizationType;
using CT = platform::TextContentType;

INSTANTIATE_TEST_SUITE_P(
    Types, KeyboardSettingsTest,
    ::testing::Values(SettingsCase{0, KT::ASCII_CAPABLE, AC::YES, AP::SENTENCES, CT::NONE},
                      SettingsCase{1, KT::NUMBERS_AND_PUNCTUATION, AC::NO, AP::SENTENCES, CT::NONE},
                      SettingsCase{2, KT::ASCII_CAPABLE, AC::NO, AP::NONE, CT::NONE},
                      SettingsCase{3, KT::NUMBER_PAD, AC::YES, AP::SENTENCES, CT::NONE},
                      SettingsCase{4, KT::EMAIL_ADDRESS, AC::YES, AP::NONE, CT::EMAIL_ADDRESS},
                      SettingsCase{5, KT::ASCII_CAPABLE, AC::YES, AP::NONE, CT::NONE},
                      SettingsCase{6, KT::NUMBER_PAD, AC::NO, AP::NONE, CT::NONE},
                      SettingsCase{7, KT::ASCII_CAPABLE, AC::YES, AP::SENTENCES, CT::NONE},
                      SettingsCase{-1, KT::ASCII_CAPABLE, AC::YES, AP::SENTENCES, CT::NONE}));

TEST_F(TextInputTest, StartingAgainReplacesTheFieldAndStoppingRemovesIt)
{
    m_hal.StartTextInput(0, "", 0, false);
    const vmk::shared_ptr<platform::TextField> first = m_hal.GetInputDelegate()->GetTextField();
    m_hal.StartTextInput(2, "\x80", 0, true);
    EXPECT_EQ(first->GetSuperview(), nullptr) << "the old field left its host";
    EXPECT_FALSE(first->IsFirstResponder());
    EXPECT_EQ(m_screen.m_host->GetSubviews().size(), 1u);
    EXPECT_EQ(Text(), "\xE2\x82\xAC") << "the initial text is in the game's code page";
    EXPECT_TRUE(m_hal.IsTextInputActive());

    m_hal.SetTextInputText("q\xE9", 0, 0);
    EXPECT_EQ(Text(), "q\xC3\xA9") << "set without the sentinel";

    m_hal.StopTextInput();
    EXPECT_FALSE(m_hal.IsTextInputActive());
    EXPECT_EQ(m_hal.GetInputDelegate(), nullptr);
    EXPECT_TRUE(m_screen.m_host->GetSubviews().empty());
    m_hal.StopTextInput();
}

TEST_F(TextInputTest, WithoutAHostTheFieldNeverEdits)
{
    InputHAL lonely;
    lonely.StartTextInput(0, "", 0, false);
    EXPECT_FALSE(lonely.IsTextInputActive());
    EXPECT_FALSE(lonely.GetInputDelegate()->GetTextField()->IsFirstResponder());
}

TEST(DeliverTextTest, OnlyALiveListenerReceivesText)
{
    InputBase input;
    EXPECT_FALSE(input.DeliverText("abc", 3));
    auto listener = vmk::make_shared<RecordingListener>();
    input.SetTextListener(listener);
    EXPECT_TRUE(input.DeliverText("abc", 3));
    EXPECT_EQ(listener->m_lines, (Lines{"abc|3"}));
    listener.reset();
    EXPECT_FALSE(input.DeliverText("abc", 3));
}

} // namespace
