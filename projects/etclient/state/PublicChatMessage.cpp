#include "projects/etclient/state/PublicChatMessage.h"

#include "libs/constants/Language.h"
#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"

#include <cstdint>

namespace zun {

namespace {

namespace words = tidemark;

struct PrefixPair {
    std::string_view m_english;
    std::string_view m_translated;
};

// In code order: the first that matches wins.
const PrefixPair COLOURS[] = {
    {words::ChatEffectYellow, words::ChatEffectYellowSecond}, {words::ChatEffectRed, words::ChatEffectRedSecond},
    {words::ChatEffectGreen, words::ChatEffectGreenSecond},   {words::ChatEffectCyan, words::ChatEffectCyanSecond},
    {words::ChatEffectPurple, words::ChatEffectPurpleSecond}, {words::ChatEffectWhite, words::ChatEffectWhiteSecond},
    {words::ChatEffectFlash1, words::ChatEffectFlash1Second}, {words::ChatEffectFlash2, words::ChatEffectFlash2Second},
    {words::ChatEffectFlash3, words::ChatEffectFlash3Second}, {words::ChatEffectGlow1, words::ChatEffectGlow1Second},
    {words::ChatEffectGlow2, words::ChatEffectGlow2Second},   {words::ChatEffectGlow3, words::ChatEffectGlow3Second},
};
// Codes 1 to 5; 0 is no effect.
const PrefixPair EFFECTS[] = {
    {words::ChatEffectWave, words::ChatEffectWaveSecond},     {words::ChatEffectWave2, words::ChatEffectWave2Second},
    {words::ChatEffectShake, words::ChatEffectShakeSecond},   {words::ChatEffectScroll, words::ChatEffectScrollSecond},
    {words::ChatEffectSlide, words::ChatEffectSlideSecond},
};

// Plain ASCII case folding, byte by byte, as the prefixes are ASCII.
bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The index of the first matching prefix (English ones first, then the
// translated ones when asked) and its length, or -1.
template <size_t N>
int32_t MatchPrefix(std::string_view text, const PrefixPair (&prefixes)[N], bool translated, size_t& length)
{
    for (size_t i = 0; i < N; ++i) {
        if (StartsWithFolded(text, prefixes[i].m_english)) {
            length = prefixes[i].m_english.size();
            return static_cast<int32_t>(i);
        }
    }
    if (translated) {
        for (size_t i = 0; i < N; ++i) {
            if (StartsWithFolded(text, prefixes[i].m_translated)) {
                length = prefixes[i].m_translated.size();
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

} // namespace

ChatPrefixes SplitChatPrefixes(std::string_view text, const Language* pLanguage)
{
    const bool translated = pLanguage != nullptr && pLanguage != Language::ENGLISH;
    ChatPrefixes prefixes;
    size_t length = 0;
    const int32_t colour = MatchPrefix(text, COLOURS, translated, length);
    if (colour >= 0) {
        prefixes.m_colour = colour;
        text.remove_prefix(length);
    }
    const int32_t effect = MatchPrefix(text, EFFECTS, translated, length);
    if (effect >= 0) {
        prefixes.m_effect = effect + 1;
        text.remove_prefix(length);
    }
    prefixes.m_rest = text;
    return prefixes;
}

std::optional<tidemark::ClientMessage> BuildPublicChatMessage(int32_t chatType, std::string_view text,
                                                              const Language* pLanguage, int32_t target,
                                                              const game::Huffman& codec, IsaacRandom* pCipher)
{
    const ChatPrefixes prefixes = SplitChatPrefixes(text, pLanguage);
    // Everything after the length byte must fit its 255: the compressed
    // text is made first, in room for what is left, before the message
    // (and its cipher step) exists.
    const uint32_t fixedBytes = 3 + (chatType == 3 ? 1 : 0);
    Packet compressed(255 - fixedBytes);
    if (codec.Compress(compressed, prefixes.m_rest) == 0) {
        game::ChatTextLogWarning(codec.HasSymbols()
                                     ? "A public chat message of %zu bytes was not sent: its compressed text does not fit the message."
                                     : "A public chat message of %zu bytes was not sent: there is no chat-text table.",
                                 text.size());
        return std::nullopt;
    }

    tidemark::ClientMessage message = tidemark::ClientMessage::Create(CLIENT_MESSAGE_PUBLIC_CHAT, pCipher);
    message.p.PutUInt8(0);
    const uint64_t start = message.p.GetPos();
    message.p.PutUInt8(static_cast<uint8_t>(chatType));
    message.p.PutUInt8(static_cast<uint8_t>(prefixes.m_colour));
    message.p.PutUInt8(static_cast<uint8_t>(prefixes.m_effect));
    message.p.PutBytes(compressed.GetData(), compressed.GetPos());
    if (chatType == 3) {
        message.p.PutUInt8(static_cast<uint8_t>(target));
    }
    message.p.GetData()[start - 1] = static_cast<uint8_t>(message.p.GetPos() - start);
    return message;
}

} // namespace zun
