#include "libs/hal/input/InputDelegate.h"

#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputHAL.h"
#include "platform/uikit/app/Keyboard.h"
#include "platform/uikit/app/NotificationCenter.h"
#include "platform/uikit/app/TextField.h"

namespace zun {

namespace {

// Main thread only, like all of text entry.
bool g_wholeTextMode = false;
int32_t g_pendingCursor = 0;

// The C locale's case mapping: A to Z only.
int32_t LowerCase(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit;
}

} // namespace

InputDelegate::InputDelegate(const vmk::shared_ptr<platform::TextField>& textField,
                             const vmk::shared_ptr<platform::View>& parentView, InputHAL& input)
    : m_textField(textField)
    , m_pInputHAL(&input)
{
    m_textField->SetDelegate(this);
    if (parentView) {
        parentView->AddSubview(m_textField);
    }
    m_textField->SetEnabled(true);
    m_textField->SetNeedsDisplay();
    m_textField->BecomeFirstResponder();
    m_textField->SetEditingChangedAction([this](platform::TextField& field) { TextFieldDidChange(field); });
    m_textFieldEditing = m_textField->IsFirstResponder();
    platform::NotificationCenter::Default().AddObserver(
        this, platform::KEYBOARD_DID_SHOW_NOTIFICATION,
        [this](const platform::Notification& notification) { KeyboardDidShow(notification); });
}

InputDelegate::~InputDelegate()
{
    platform::NotificationCenter::Default().RemoveObserver(this);
    m_textField->SetEditingChangedAction(nullptr);
    m_textField->SetDelegate(nullptr);
    m_textField->RemoveFromSuperview();
}

void InputDelegate::KeyboardDidShow(const platform::Notification& notification)
{
    if (notification.m_hasKeyboardFrameEnd && notification.m_keyboardFrameEnd.size.height < 1.0) {
        m_textField->ResignFirstResponder();
    }
}

void InputDelegate::TextFieldDidChange(platform::TextField& textField)
{
    if (!g_wholeTextMode) {
        return;
    }
    if (InputBase* pPrimary = m_pInputHAL->GetPrimary()) {
        pPrimary->DeliverText(textField.GetText(), g_pendingCursor);
    }
}

bool InputDelegate::TextFieldShouldReturn(platform::TextField& textField)
{
    m_pInputHAL->KeyDown(KEY_RETURN);
    m_pInputHAL->KeyUp(KEY_RETURN);
    textField.SetText(SENTINEL);
    textField.ResignFirstResponder();
    return true;
}

bool InputDelegate::TextFieldShouldChangeCharacters(platform::TextField& textField, platform::TextRange range,
                                                    const platform::U16String& replacement)
{
    if (g_wholeTextMode) {
        g_pendingCursor = static_cast<int32_t>(replacement.size() + range.m_location);
        return true;
    }
    // One Backspace per character from the start of the range to the end
    // of the text, then the replacement typed.
    const size_t textLength = textField.GetTextUtf16().size();
    for (size_t position = range.m_location; position < textLength; ++position) {
        m_pInputHAL->KeyDown(KEY_BACKSPACE);
        m_pInputHAL->KeyUp(KEY_BACKSPACE);
        m_pInputHAL->KeyChar(8);
    }
    for (const char16_t unit : replacement) {
        const int32_t code = LowerCase(unit);
        m_pInputHAL->KeyDown(code);
        m_pInputHAL->KeyUp(code);
        m_pInputHAL->KeyChar(unit);
    }
    // The user deleted the sentinel's space: the sentinel stays.
    if (range.m_location == 1 && replacement.empty()) {
        textField.SetText(SENTINEL);
        return false;
    }
    return true;
}

void InputDelegate::SetWholeTextMode(bool wholeText)
{
    g_wholeTextMode = wholeText;
}

bool InputDelegate::IsWholeTextMode()
{
    return g_wholeTextMode;
}

int32_t InputDelegate::GetPendingCursor()
{
    return g_pendingCursor;
}

} // namespace zun
