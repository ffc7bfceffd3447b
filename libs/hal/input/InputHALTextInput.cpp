// The text-entry operations of InputHAL: the keyboard's field and its
// delegate.

#include "libs/hal/input/InputDelegate.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/foundation/string/Utf16Text.h"
#include "platform/uikit/app/TextField.h"

namespace zun {

namespace {

struct KeyboardSettings {
    platform::KeyboardType m_keyboardType;
    platform::TextAutocorrectionType m_autocorrection;
    platform::TextAutocapitalizationType m_autocapitalization;
    platform::TextContentType m_contentType;
    // The password's keyboard (type 2) is secure entry.
    bool m_secure = false;
};

KeyboardSettings SettingsOf(int32_t inputType)
{
    using platform::KeyboardType;
    using platform::TextAutocapitalizationType;
    using platform::TextAutocorrectionType;
    using platform::TextContentType;
    switch (inputType) {
    case 1:
        return {KeyboardType::NUMBERS_AND_PUNCTUATION, TextAutocorrectionType::NO,
                TextAutocapitalizationType::SENTENCES, TextContentType::NONE, false};
    case 2:
        return {KeyboardType::ASCII_CAPABLE, TextAutocorrectionType::NO, TextAutocapitalizationType::NONE,
                TextContentType::NONE, true};
    case 3:
        return {KeyboardType::NUMBER_PAD, TextAutocorrectionType::YES, TextAutocapitalizationType::SENTENCES,
                TextContentType::NONE, false};
    case 4:
        return {KeyboardType::EMAIL_ADDRESS, TextAutocorrectionType::YES, TextAutocapitalizationType::NONE,
                TextContentType::EMAIL_ADDRESS, false};
    case 5:
        return {KeyboardType::ASCII_CAPABLE, TextAutocorrectionType::YES, TextAutocapitalizationType::NONE,
                TextContentType::NONE, false};
    case 6:
        return {KeyboardType::NUMBER_PAD, TextAutocorrectionType::NO, TextAutocapitalizationType::NONE,
                TextContentType::NONE, false};
    default:
        return {KeyboardType::ASCII_CAPABLE, TextAutocorrectionType::YES, TextAutocapitalizationType::SENTENCES,
                TextContentType::NONE, false};
    }
}

} // namespace

void InputHAL::StartTextInput(int32_t inputType, std::string_view initialText, int32_t, bool wholeTextMode)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    const KeyboardSettings settings = SettingsOf(inputType);
    if (m_inputDelegate) {
        m_inputDelegate->SetTextFieldEditing(false);
    }
    auto field = vmk::make_shared<platform::TextField>(platform::Rect{platform::Point{}, platform::Size{2.0, 2.0}});
    field->SetReturnKeyType(platform::ReturnKeyType::DONE);
    platform::U16String text;
    if (!wholeTextMode) {
        text = platform::Utf8ToUtf16(InputDelegate::SENTINEL);
    }
    field->SetAutocorrectionType(settings.m_autocorrection);
    field->SetAutocapitalizationType(settings.m_autocapitalization);
    field->SetKeyboardType(settings.m_keyboardType);
    field->SetTextContentType(settings.m_contentType);
    field->SetSecureTextEntry(settings.m_secure);
    text += platform::Cp1252ToUtf16(initialText);
    field->SetText(text);
    InputDelegate::SetWholeTextMode(wholeTextMode);
    // The previous delegate, with its field, goes once the new one holds
    // the keyboard.
    const vmk::shared_ptr<InputDelegate> previous = m_inputDelegate;
    m_inputDelegate = vmk::make_shared<InputDelegate>(field, m_parentView, *this);
}

void InputHAL::StopTextInput()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_inputDelegate) {
        m_inputDelegate->SetTextFieldEditing(false);
        m_inputDelegate.reset();
    }
}

bool InputHAL::IsTextInputActive() const
{
    return m_inputDelegate && m_inputDelegate->IsTextFieldEditing();
}

void InputHAL::SetTextInputText(std::string_view text, int32_t, int32_t)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_inputDelegate) {
        m_inputDelegate->GetTextField()->SetText(platform::Cp1252ToUtf16(text));
    }
}

} // namespace zun
