#pragma once
// The keyboard text field's delegate: it puts the field into its host view,
// takes the keyboard, and turns the user's edits into input. In key mode
// each edit becomes key events on the input object, as if typed on a
// hardware keyboard, and the field keeps the sentinel ". " so that a
// Backspace on a field that looks empty can still be seen; in whole-text
// mode each edit delivers the field's whole text and the cursor to the
// primary hub's text listener. Main thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/TextFieldDelegate.h"

#include <cstdint>

namespace zun {

namespace platform {
class TextField;
class View;
struct Notification;
} // namespace platform

class InputHAL;

class InputDelegate final : public platform::TextFieldDelegate {
public:
    static constexpr const char* SENTINEL = ". ";
    // The keyboard's Return usage.
    static constexpr int32_t KEY_RETURN = 40;
    static constexpr int32_t KEY_BACKSPACE = 42;

    // Adds the field to `parentView` (when there is one), enables it, makes
    // it first responder and follows its editing changes and the keyboard's
    // did-show notification.
    InputDelegate(const vmk::shared_ptr<platform::TextField>& textField,
                  const vmk::shared_ptr<platform::View>& parentView, InputHAL& input);
    // Takes the field out of its host view.
    ~InputDelegate() override;

    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    // Whether the field was first responder when the delegate was made;
    // cleared when text input starts again or stops.
    bool IsTextFieldEditing() const { return m_textFieldEditing; }
    void SetTextFieldEditing(bool editing) { m_textFieldEditing = editing; }
    const vmk::shared_ptr<platform::TextField>& GetTextField() const { return m_textField; }
    InputHAL* GetInputHAL() const { return m_pInputHAL; }

    // An on-screen keyboard under one point high is a hardware keyboard:
    // the field gives up the keyboard, and typing reaches the game through
    // the GL view's key presses.
    void KeyboardDidShow(const platform::Notification& notification);
    // The editing-changed action: whole-text delivery.
    void TextFieldDidChange(platform::TextField& textField);

    bool TextFieldShouldReturn(platform::TextField& textField) override;
    bool TextFieldShouldChangeCharacters(platform::TextField& textField, platform::TextRange range,
                                         const platform::U16String& replacement) override;

    // The process-wide mode, set by every start, and the cursor of the next
    // whole-text delivery.
    static void SetWholeTextMode(bool wholeText);
    static bool IsWholeTextMode();
    static int32_t GetPendingCursor();

private:
    bool m_textFieldEditing = false;
    vmk::shared_ptr<platform::TextField> m_textField;
    InputHAL* m_pInputHAL;
};

} // namespace zun
