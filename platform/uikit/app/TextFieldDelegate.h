#pragma once
// What a text field asks its delegate. Every answer defaults to yes.

#include "platform/foundation/string/Utf16Text.h"

#include <cstdint>

namespace zun::platform {

class TextField;

// A range of UTF-16 units.
struct TextRange {
    uint32_t m_location = 0;
    uint32_t m_length = 0;
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool TextFieldShouldBeginEditing(TextField&) { return true; }
    virtual bool TextFieldShouldEndEditing(TextField&) { return true; }
    virtual bool TextFieldShouldClear(TextField&) { return true; }
    virtual bool TextFieldShouldReturn(TextField&) { return true; }
    // Before the user's edit replaces `range` with `replacement`; false
    // refuses it. The delegate may set the field's text meanwhile.
    virtual bool TextFieldShouldChangeCharacters(TextField&, TextRange range, const U16String& replacement)
    {
        (void)range;
        (void)replacement;
        return true;
    }
};

} // namespace zun::platform
