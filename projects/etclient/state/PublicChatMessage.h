#pragma once
// Client message 63, public chat: the typed text with its colour and effect
// words ("red:", "wave:", any case, one colour then one effect, each only at
// the very start) cut off and sent as codes, the rest compressed with the
// chat-text codec. The chat scripts build it and send it on the game
// connection.
//
//   length (1 byte, of what follows), chat type, colour 0-11, effect 0-5,
//   compressed text, and for chat type 3 the target byte.
//
// The length has one byte: a message that would need more, or a text the
// codec cannot carry, is not built at all (a warning says so), and the
// cipher is not stepped, so the next message still deciphers at the server.

#include "libs/game/kestrel5/compression/huffman/Huffman.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zun {

class Language;

constexpr int32_t CLIENT_MESSAGE_PUBLIC_CHAT = 63;

struct ChatPrefixes {
    int32_t m_colour = 0;
    int32_t m_effect = 0;
    // What is left of the text.
    std::string_view m_rest;
};

// The colour and effect words at the start of `text`. The translated words
// are tried after the English ones for a language other than English.
ChatPrefixes SplitChatPrefixes(std::string_view text, const Language* pLanguage);

std::optional<tidemark::ClientMessage> BuildPublicChatMessage(int32_t chatType, std::string_view text,
                                                              const Language* pLanguage, int32_t target,
                                                              const game::Huffman& codec, IsaacRandom* pCipher);

} // namespace zun
