#pragma once
// The letter case of players' chat, fixed as the chat shows it: the first
// letter of the text and of each sentence upper case, the other letters of a
// word lower case, a word's first letter as typed. Letters and their case
// pairs are those of the game's single-byte code page.

#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun {

// Walks the text's characters (UTF-8) with three states, capitalising at the
// start: there a lower-case letter becomes upper case; lowering: an
// upper-case letter becomes lower case; keeping: nothing changes. After a
// letter the state becomes lowering; after ".", "!" or "?" capitalising;
// after a space, tab or line feed it stays capitalising if it was, else
// keeping; after anything else keeping. Characters outside the code page
// are kept and count as "anything else".
vmk::string ToSentenceCase(std::string_view text);

} // namespace zun
