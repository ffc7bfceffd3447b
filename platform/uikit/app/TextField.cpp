#include "platform/uikit/app/TextField.h"

#include "platform/uikit/app/Keyboard.h"
#include "platform/uikit/app/NativeWindow.h"

#include <algorithm>

namespace zun::platform {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

TextRange Clamp(TextRange range, size_t size)
{
    const uint32_t total = static_cast<uint32_t>(size);
    range.m_location = std::min(range.m_location, total);
    range.m_length = std::min(range.m_length, total - range.m_location);
    return range;
}

} // namespace

TextField::TextField(const Rect& frame) : View(frame) {}

TextField::~TextField()
{
    if (m_pResponderWindow != nullptr) {
        m_pResponderWindow->SetFirstResponder(nullptr);
    }
}

void TextField::SetText(std::string_view utf8)
{
    SetText(Utf8ToUtf16(utf8));
}

void TextField::SetText(const U16String& text)
{
    m_text = text;
    m_insertionPoint = static_cast<uint32_t>(m_text.size());
}

bool TextField::BecomeFirstResponder()
{
    NativeWindow* pWindow = GetWindow();
    if (pWindow == nullptr || !m_enabled) {
        return false;
    }
    if (m_pResponderWindow == pWindow) {
        return true;
    }
    if (m_pDelegate != nullptr && !m_pDelegate->TextFieldShouldBeginEditing(*this)) {
        return false;
    }
    if (TextField* pCurrent = pWindow->GetFirstResponder(); pCurrent != nullptr && !pCurrent->ResignFirstResponder()) {
        return false;
    }
    pWindow->SetFirstResponder(this);
    return true;
}

bool TextField::ResignFirstResponder()
{
    if (m_pResponderWindow == nullptr) {
        return true;
    }
    if (m_pDelegate != nullptr && !m_pDelegate->TextFieldShouldEndEditing(*this)) {
        return false;
    }
    m_pResponderWindow->SetFirstResponder(nullptr);
    return true;
}

void TextField::SetResponderWindow(NativeWindow* pWindow)
{
    const bool was = m_pResponderWindow != nullptr;
    m_pResponderWindow = pWindow;
    if (!was && pWindow != nullptr) {
        Keyboard::Shared().FieldBecameFirstResponder();
    } else if (was && pWindow == nullptr) {
        Keyboard::Shared().FieldResigned();
    }
}

void TextField::InsertText(std::string_view utf8)
{
    if (utf8.empty()) {
        return;
    }
    Replace(TextRange{m_insertionPoint, 0}, Utf8ToUtf16(utf8));
}

void TextField::DeleteBackward()
{
    const uint32_t point = std::min(m_insertionPoint, static_cast<uint32_t>(m_text.size()));
    if (point == 0) {
        return;
    }
    const bool pair = point >= 2 && IsLowSurrogate(m_text[point - 1]) && IsHighSurrogate(m_text[point - 2]);
    const uint32_t length = pair ? 2 : 1;
    Replace(TextRange{point - length, length}, U16String());
}

void TextField::DeleteForward()
{
    const uint32_t point = m_insertionPoint;
    if (point >= m_text.size()) {
        return;
    }
    const uint32_t length =
        point + 1 < m_text.size() && IsHighSurrogate(m_text[point]) && IsLowSurrogate(m_text[point + 1]) ? 2 : 1;
    Replace(TextRange{point, length}, U16String());
}

void TextField::Return()
{
    if (m_pDelegate != nullptr) {
        m_pDelegate->TextFieldShouldReturn(*this);
    }
}

void TextField::MoveInsertionPoint(int32_t delta)
{
    const int64_t moved = static_cast<int64_t>(m_insertionPoint) + delta;
    m_insertionPoint = static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, static_cast<int64_t>(m_text.size())));
}

void TextField::Replace(TextRange range, const U16String& replacement)
{
    if (!m_enabled) {
        return;
    }
    // The delegate and the action may let go of the field.
    const vmk::shared_ptr<View> keep = shared_from_this();
    range = Clamp(range, m_text.size());
    if (m_pDelegate != nullptr && !m_pDelegate->TextFieldShouldChangeCharacters(*this, range, replacement)) {
        return;
    }
    // The delegate may have changed the text meanwhile.
    range = Clamp(range, m_text.size());
    m_text.replace(range.m_location, range.m_length, replacement);
    m_insertionPoint = range.m_location + static_cast<uint32_t>(replacement.size());
    if (m_editingChanged) {
        const std::function<void(TextField&)> action = m_editingChanged;
        action(*this);
    }
}

} // namespace zun::platform
