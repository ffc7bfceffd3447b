#pragma once
// Stand-in for the platform's one-line text field: its text (UTF-16 units,
// as the platform keeps text), an insertion point, the keyboard settings,
// a delegate and the editing-changed action. While it is its window's first
// responder the application feeds it what the user types (text events and
// the editing keys); the same editing operations are open to tests. An edit
// asks the delegate first, then replaces the range, puts the insertion point
// after the replacement and sends editing-changed. Main thread only.

#include "platform/foundation/string/Utf16Text.h"
#include "platform/uikit/app/TextFieldDelegate.h"
#include "platform/uikit/app/View.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun::platform {

// The platform's values.
enum class KeyboardType : int32_t {
    DEFAULT = 0,
    ASCII_CAPABLE = 1,
    NUMBERS_AND_PUNCTUATION = 2,
    URL = 3,
    NUMBER_PAD = 4,
    PHONE_PAD = 5,
    NAME_PHONE_PAD = 6,
    EMAIL_ADDRESS = 7,
};
enum class TextAutocorrectionType : int32_t { DEFAULT = 0, NO = 1, YES = 2 };
enum class TextAutocapitalizationType : int32_t { NONE = 0, WORDS = 1, SENTENCES = 2, ALL_CHARACTERS = 3 };
enum class ReturnKeyType : int32_t { DEFAULT = 0, DONE = 9 };
// The content types this client asks for.
enum class TextContentType : int32_t { NONE = 0, EMAIL_ADDRESS = 1 };

class TextField : public View {
public:
    explicit TextField(const Rect& frame);
    ~TextField() override;

    // Replaces the text; the insertion point goes to the end. Neither the
    // delegate nor the editing-changed action hear of it.
    void SetText(std::string_view utf8);
    void SetText(const U16String& text);
    vmk::string GetText() const { return Utf16ToUtf8(m_text); }
    const U16String& GetTextUtf16() const { return m_text; }
    uint32_t GetInsertionPoint() const { return m_insertionPoint; }

    void SetDelegate(TextFieldDelegate* pDelegate) { m_pDelegate = pDelegate; }
    TextFieldDelegate* GetDelegate() const { return m_pDelegate; }
    // The target-action of the editing-changed control event; empty clears.
    void SetEditingChangedAction(std::function<void(TextField&)> action) { m_editingChanged = std::move(action); }

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetKeyboardType(KeyboardType type) { m_keyboardType = type; }
    KeyboardType GetKeyboardType() const { return m_keyboardType; }
    void SetAutocorrectionType(TextAutocorrectionType type) { m_autocorrectionType = type; }
    TextAutocorrectionType GetAutocorrectionType() const { return m_autocorrectionType; }
    void SetAutocapitalizationType(TextAutocapitalizationType type) { m_autocapitalizationType = type; }
    TextAutocapitalizationType GetAutocapitalizationType() const { return m_autocapitalizationType; }
    void SetReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    ReturnKeyType GetReturnKeyType() const { return m_returnKeyType; }
    // A secure field (a password's) shows its text masked and offers it to
    // no one but its delegate: no copying, no suggestions, no autofill.
    void SetSecureTextEntry(bool secure) { m_secureTextEntry = secure; }
    bool IsSecureTextEntry() const { return m_secureTextEntry; }
    void SetTextContentType(TextContentType type) { m_textContentType = type; }
    TextContentType GetTextContentType() const { return m_textContentType; }

    // Needs a window and an enabled field, and the delegate's consent;
    // brings up the keyboard.
    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const { return m_pResponderWindow != nullptr; }
    // Kept by the window.
    void SetResponderWindow(NativeWindow* pWindow);

    // The user's edits.
    void InsertText(std::string_view utf8);
    // The character before the insertion point (a surrogate pair counts as
    // one); nothing at the start.
    void DeleteBackward();
    void DeleteForward();
    // The Return key: asks the delegate.
    void Return();
    void MoveInsertionPoint(int32_t delta);
    void MoveInsertionPointToStart() { m_insertionPoint = 0; }
    void MoveInsertionPointToEnd() { m_insertionPoint = static_cast<uint32_t>(m_text.size()); }

private:
    void Replace(TextRange range, const U16String& replacement);

    U16String m_text;
    uint32_t m_insertionPoint = 0;
    TextFieldDelegate* m_pDelegate = nullptr;
    std::function<void(TextField&)> m_editingChanged;
    bool m_enabled = true;
    KeyboardType m_keyboardType = KeyboardType::DEFAULT;
    TextAutocorrectionType m_autocorrectionType = TextAutocorrectionType::DEFAULT;
    TextAutocapitalizationType m_autocapitalizationType = TextAutocapitalizationType::SENTENCES;
    ReturnKeyType m_returnKeyType = ReturnKeyType::DEFAULT;
    TextContentType m_textContentType = TextContentType::NONE;
    bool m_secureTextEntry = false;
    NativeWindow* m_pResponderWindow = nullptr;
};

} // namespace zun::platform
