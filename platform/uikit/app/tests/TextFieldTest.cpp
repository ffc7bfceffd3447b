#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/TextField.h"
#include "platform/uikit/app/ViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun::platform;

class ScriptedDelegate final : public TextFieldDelegate {
public:
    bool TextFieldShouldBeginEditing(TextField&) override { return m_begin; }
    bool TextFieldShouldEndEditing(TextField&) override { return m_end; }
    bool TextFieldShouldChangeCharacters(TextField& field, TextRange range, const U16String& replacement) override
    {
        m_changes.push_back(std::to_string(range.m_location) + "," + std::to_string(range.m_length) + ":" +
                            std::string(Utf16ToUtf8(replacement)));
        if (m_replaceTextWith != nullptr) {
            field.SetText(m_replaceTextWith);
        }
        return m_change;
    }

    bool m_begin = true;
    bool m_end = true;
    bool m_change = true;
    const char* m_replaceTextWith = nullptr;
    std::vector<std::string> m_changes;
};

class TextFieldTest : public ::testing::Test {
protected:
    TextFieldTest()
    {
        m_field->SetDelegate(&m_delegate);
        m_field->SetEditingChangedAction(
            [this](TextField& field) { m_changed.push_back(std::string(field.GetText())); });
    }

    vmk::shared_ptr<TextField> m_field = vmk::make_shared<TextField>(Rect{{}, {2.0, 2.0}});
    ScriptedDelegate m_delegate;
    std::vector<std::string> m_changed;
};

TEST_F(TextFieldTest, EditsAskTheDelegateAndMoveTheInsertionPoint)
{
    m_field->SetText("ab");
    EXPECT_TRUE(m_changed.empty()) << "setting the text is no edit";
    m_field->MoveInsertionPoint(-1);
    m_field->InsertText("\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(m_field->GetText(), "a\xC3\xA9\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(m_field->GetInsertionPoint(), 4u) << "after the replacement, in UTF-16 units";
    m_field->DeleteBackward();
    EXPECT_EQ(m_field->GetText(), "a\xC3\xA9" "b") << "a surrogate pair goes whole";
    m_field->MoveInsertionPoint(-100);
    m_field->DeleteBackward();
    m_field->DeleteForward();
    EXPECT_EQ(m_delegate.m_changes, (std::vector<std::string>{"1,0:\xC3\xA9\xF0\x9F\x98\x80", "2,2:", "0,1:"}));
    EXPECT_EQ(m_changed, (std::vector<std::string>{"a\xC3\xA9\xF0\x9F\x98\x80" "b", "a\xC3\xA9" "b", "\xC3\xA9" "b"}));
}

TEST_F(TextFieldTest, ARefusedEditChangesNothingAndTextSetMeanwhileIsRespected)
{
    m_field->SetText("abc");
    m_delegate.m_change = false;
    m_field->InsertText("x");
    EXPECT_EQ(m_field->GetText(), "abc");
    EXPECT_TRUE(m_changed.empty());

    // The delegate shortens the text under the edit's range.
    m_delegate.m_change = true;
    m_delegate.m_replaceTextWith = "z";
    m_field->DeleteBackward();
    EXPECT_EQ(m_field->GetText(), "z");
    EXPECT_EQ(m_field->GetInsertionPoint(), 1u);
}

TEST_F(TextFieldTest, FirstResponderNeedsAWindowAnEnabledFieldAndConsent)
{
    EXPECT_FALSE(m_field->BecomeFirstResponder()) << "no window";
    NativeWindow window(Rect{{}, {32.0, 32.0}});
    auto controller = vmk::make_shared<ViewController>();
    auto root = vmk::make_shared<View>(Rect{{}, {32.0, 32.0}});
    window.SetRootViewController(controller);
    controller->SetView(root);
    root->AddSubview(m_field);

    m_field->SetEnabled(false);
    EXPECT_FALSE(m_field->BecomeFirstResponder());
    m_field->SetEnabled(true);
    m_delegate.m_begin = false;
    EXPECT_FALSE(m_field->BecomeFirstResponder());
    m_delegate.m_begin = true;
    ASSERT_TRUE(m_field->BecomeFirstResponder());
    EXPECT_EQ(window.GetFirstResponder(), m_field.get());

    auto other = vmk::make_shared<TextField>(Rect{{}, {2.0, 2.0}});
    root->AddSubview(other);
    m_delegate.m_end = false;
    EXPECT_FALSE(other->BecomeFirstResponder()) << "the current responder keeps the keyboard";
    m_delegate.m_end = true;
    EXPECT_TRUE(other->BecomeFirstResponder());
    EXPECT_FALSE(m_field->IsFirstResponder());

    other->RemoveFromSuperview();
    EXPECT_EQ(window.GetFirstResponder(), nullptr) << "a field that leaves the window is no responder";
    EXPECT_FALSE(other->IsFirstResponder());
    ASSERT_TRUE(m_field->BecomeFirstResponder());
    other.reset();
    controller->SetView(nullptr);
    EXPECT_FALSE(m_field->IsFirstResponder()) << "nor is one whose view left the window";
}

} // namespace
