// Feeds arbitrary bytes, as a user's typing or pasting would deliver them,
// to the text conversions, the key-char decoding of key presses and the
// text field's editing: nothing may read outside the text, key-chars stay
// in their range, and the field's text and insertion point stay consistent.

#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "platform/foundation/string/Utf16Text.h"
#include "platform/uikit/app/TextField.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace zun;

// Checks every range it is asked about against the text it was asked on.
class CheckingDelegate final : public platform::TextFieldDelegate {
public:
    bool TextFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const platform::U16String& replacement) override
    {
        const size_t size = field.GetTextUtf16().size();
        if (range.m_location > size || range.m_length > size - range.m_location) {
            abort();
        }
        // Now and then refuse, or shorten the text under the edit.
        if (replacement.size() % 7 == 3) {
            return false;
        }
        if (replacement.size() % 11 == 5) {
            field.SetText(std::string_view("x"));
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14) {
        return 0;
    }
    // Exactly `size` bytes, so any read past them is caught.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());

    const platform::U16String units = platform::Utf8ToUtf16(text);
    // Decoded text has no lone surrogates, so it survives a round trip.
    if (platform::Utf8ToUtf16(platform::Utf16ToUtf8(units)) != units) {
        abort();
    }
    (void)platform::Cp1252ToUtf16(text);

    vmk::vector<int32_t> codes;
    OpenGLViewBacking::KeyCharsOf(text, codes);
    for (const int32_t code : codes) {
        if (code < 1 || code > 59999) {
            abort();
        }
    }

    // The bytes as a session of edits: each chunk up to a control byte is
    // typed, the control byte picks an editing key.
    auto field = vmk::make_shared<platform::TextField>(platform::Rect{});
    CheckingDelegate delegate;
    field->SetDelegate(&delegate);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && static_cast<uint8_t>(text[i]) >= 8) {
            continue;
        }
        field->InsertText(text.substr(start, i - start));
        if (i < text.size()) {
            switch (text[i]) {
            case 0:
                field->DeleteBackward();
                break;
            case 1:
                field->DeleteForward();
                break;
            case 2:
                field->MoveInsertionPoint(-3);
                break;
            case 3:
                field->MoveInsertionPoint(2);
                break;
            case 4:
                field->MoveInsertionPointToStart();
                break;
            case 5:
                field->MoveInsertionPointToEnd();
                break;
            default:
                field->SetText(text.substr(start, i - start));
                break;
            }
        }
        if (field->GetInsertionPoint() > field->GetTextUtf16().size()) {
            abort();
        }
        start = i + 1;
    }
    return 0;
}
