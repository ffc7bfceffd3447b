#include "libs/hal/system/Clipboard.h"

#include "platform/uikit/app/Pasteboard.h"

namespace zun {

bool Clipboard::GetText(vmk::string& text)
{
    return platform::Pasteboard::General().GetString(text);
}

bool Clipboard::SetText(const char* utf8)
{
    platform::Pasteboard::General().SetString(utf8 != nullptr ? utf8 : "");
    return true;
}

} // namespace zun
