// Operations 4100-4199: building and inspecting texts. Script texts are
// UTF-8 whose characters are sequences of one to three bytes (the engine's
// decoder); case conversion goes through the cp1252 code page. Every walk
// over a text stays inside its bytes: a sequence cut short at the end is
// one character that ends the text, and positions outside a text are
// clamped, so content cannot make an operation read past a string.

#include "libs/hal/system/LocalTimeText.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/vmk/StringRoutines.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace zun {

namespace string_range {
namespace {

// Day 0 of the date operation: 27 February 2002, 00:00 UTC.
constexpr int64_t DATE_EPOCH_SECONDS = 1014768000;
constexpr int64_t SECONDS_PER_DAY = 86400;

size_t SequenceLength(uint8_t lead)
{
    return lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The character at `position`, which moves past it. A sequence cut short
// by the end of the text is one character (value 0) that ends it.
uint32_t NextCharacter(std::string_view text, size_t& position)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t lead = bytes[position];
    const size_t length = SequenceLength(lead);
    if (length > text.size() - position) {
        position = text.size();
        return 0;
    }
    uint32_t value = 0;
    if (length == 3) {
        value = (lead & 0x0Fu) << 12 | (bytes[position + 1] & 0x3Fu) << 6 | (bytes[position + 2] & 0x3Fu);
    } else if (length == 2) {
        value = (lead & 0x1Fu) << 6 | (bytes[position + 1] & 0x3Fu);
    } else {
        value = lead & 0x7Fu;
    }
    position += length;
    return value;
}

int32_t CountCharacters(std::string_view text)
{
    int32_t count = 0;
    for (size_t position = 0; position < text.size(); ++count) {
        NextCharacter(text, position);
    }
    return count;
}

// The byte offset after `count` characters (the text's end at most).
size_t SkipCharacters(std::string_view text, size_t position, int32_t count)
{
    for (int32_t i = 0; i < count && position < text.size(); ++i) {
        NextCharacter(text, position);
    }
    return position;
}

void AppendUtf8(vmk::string& text, uint32_t value)
{
    if (value < 0x80) {
        text.push_back(char(value));
    } else if (value < 0x800) {
        text.push_back(char(0xC0 | (value >> 6)));
        text.push_back(char(0x80 | (value & 0x3F)));
    } else {
        text.push_back(char(0xE0 | (value >> 12)));
        text.push_back(char(0x80 | ((value >> 6) & 0x3F)));
        text.push_back(char(0x80 | (value & 0x3F)));
    }
}

// The cp1252 case table: upper-case bytes and their lower-case partners.
uint8_t LowerCp1252(uint8_t byte)
{
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 192 && byte <= 222 && byte != 215)) {
        return uint8_t(byte + 32);
    }
    if (byte == 138 || byte == 140 || byte == 142) {
        return uint8_t(byte + 16);
    }
    return byte == 159 ? uint8_t(255) : byte;
}

uint8_t UpperCp1252(uint8_t byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 224 && byte <= 254 && byte != 247)) {
        return uint8_t(byte - 32);
    }
    if (byte == 154 || byte == 156 || byte == 158) {
        return uint8_t(byte - 16);
    }
    return byte == 255 ? uint8_t(159) : byte;
}

vmk::string ConvertCase(std::string_view text, bool upper)
{
    vmk::string out;
    out.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        if (SequenceLength(uint8_t(text[position])) > text.size() - position) {
            // A sequence cut short ends the text, as its terminator would.
            break;
        }
        const uint8_t byte = UnicodeToCp1252(NextCharacter(text, position) & 0xFFFF);
        AppendUtf8(out, Cp1252ToUnicode(upper ? UpperCp1252(byte) : LowerCp1252(byte)));
    }
    return out;
}

vmk::string RemoveTags(std::string_view text)
{
    vmk::string out;
    bool inTag = false;
    for (const char c : text) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            out.push_back(c);
        }
    }
    return out;
}

void AppendDecimal(vmk::string& text, int32_t value, bool signed_)
{
    char buffer[16];
    char* pEnd = buffer;
    if (signed_ && value >= 0) {
        *pEnd++ = '+';
    }
    pEnd = std::to_chars(pEnd, buffer + sizeof buffer, value).ptr;
    text.append(buffer, size_t(pEnd - buffer));
}

// Every byte below 0x80: each character one byte, cased in place.
bool IsAscii(std::string_view text)
{
    for (const char c : text) {
        if (uint8_t(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsPrintable(uint32_t c)
{
    return (c >= 32 && c <= 126) || (c >= 160 && c <= 255) || c == 338 || c == 339 || c == 376 || c == 8212 ||
           c == 8364;
}

bool IsAsciiDigit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Byte offset of the first character equal to `wanted` (values from 65535
// up count as 65535), or -1.
int32_t FindCharacter(std::string_view text, uint32_t wanted)
{
    for (size_t position = 0; position < text.size();) {
        const size_t start = position;
        const uint32_t value = std::min<uint32_t>(NextCharacter(text, position), 65535);
        if (value == wanted) {
            return int32_t(start);
        }
    }
    return -1;
}

// Character index of the first `needle` at or after byte `start`, or -1.
// A match that starts inside a character counts that character; an empty
// needle at the end of the text gives the number of characters.
int32_t FindText(std::string_view text, std::string_view needle, int32_t start)
{
    if (start < 0 || int64_t(start) + int64_t(needle.size()) > int64_t(text.size())) {
        return -1;
    }
    const size_t match = text.find(needle, size_t(start));
    if (match == std::string_view::npos) {
        return -1;
    }
    int32_t count = 0;
    for (size_t position = 0; position < match; ++count) {
        NextCharacter(text, position);
    }
    return count;
}

// Charges the budget for a walk over `bytes` bytes.
void ChargeWalk(ScriptRunnerImpl& runner, size_t bytes)
{
    runner.Charge(bytes / ScriptRunnerImpl::STRING_BYTES_PER_CHARGE);
}

} // namespace
} // namespace string_range

int32_t RunStringRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack);

int32_t RunStringRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack)
{
    using namespace string_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (code < 4100 || code > 4122) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    // The commonest text work edits the strings where they lie on the stack,
    // with the same charges and results as popping and pushing them.
    vmk::string* const pStrings = runner.m_stringStack.data();
    const int32_t strings = runner.m_stringStackSize;
    const int32_t ints = runner.m_intStackSize;
    switch (code) {
    case 4100:
        if (strings >= 1 && ints >= 1) {
            vmk::string& top = pStrings[strings - 1];
            AppendDecimal(top, runner.m_intStack[size_t(--runner.m_intStackSize)], false);
            --runner.m_stringStackSize;
            if (runner.ChargeString(top.size())) {
                ++runner.m_stringStackSize;
            }
            return CONTINUE;
        }
        break;
    case 4101:
        if (strings >= 2) {
            vmk::string& first = pStrings[strings - 2];
            first += pStrings[strings - 1];
            runner.m_stringStackSize -= 2;
            if (runner.ChargeString(first.size())) {
                ++runner.m_stringStackSize;
            }
            return CONTINUE;
        }
        break;
    case 4103:
    case 4122:
        if (strings >= 1 && IsAscii(pStrings[strings - 1])) {
            vmk::string& top = pStrings[strings - 1];
            ChargeWalk(runner, top.size());
            for (char& c : top) {
                c = char(code == 4122 ? UpperCp1252(uint8_t(c)) : LowerCp1252(uint8_t(c)));
            }
            --runner.m_stringStackSize;
            if (runner.ChargeString(top.size())) {
                ++runner.m_stringStackSize;
            }
            return CONTINUE;
        }
        break;
    case 4118:
        if (strings >= 1 && ints >= 2) {
            vmk::string& top = pStrings[strings - 1];
            runner.m_intStackSize -= 2;
            const int32_t from = runner.m_intStack[size_t(ints - 2)];
            const int32_t to = runner.m_intStack[size_t(ints - 1)];
            ChargeWalk(runner, top.size());
            const int32_t start = std::max(from, 0);
            const size_t first = SkipCharacters(top, 0, start);
            const size_t last = to > start ? SkipCharacters(top, first, to - start) : first;
            top.erase(last);
            top.erase(0, first);
            --runner.m_stringStackSize;
            if (runner.ChargeString(top.size())) {
                ++runner.m_stringStackSize;
            }
            return CONTINUE;
        }
        break;
    case 4121:
        if (strings >= 2 && ints >= 1) {
            const int32_t start = runner.m_intStack[size_t(ints - 1)];
            runner.m_stringStackSize -= 2;
            ChargeWalk(runner, pStrings[strings - 2].size());
            runner.m_intStack[size_t(ints - 1)] = FindText(pStrings[strings - 2], pStrings[strings - 1], start);
            return CONTINUE;
        }
        break;
    default: break;
    }
    Client* pClient = runner.GetHost().GetClient();
    vmk::string s;
    vmk::string t;
    int32_t v[2] = {};
    switch (code) {
    case 4100:
    case 4102:
    case 4112: {
        // The string on top of the stack is extended in place.
        if (!runner.PopInt(v[0]) || !runner.PopString(s)) {
            return CONTINUE;
        }
        if (code == 4112) {
            AppendUtf8(s, uint32_t(v[0]) & 0xFFFF);
        } else {
            AppendDecimal(s, v[0], code == 4102);
        }
        runner.PushString(std::move(s));
        return CONTINUE;
    }
    case 4101:
        if (runner.PopString(t) && runner.PopString(s)) {
            s += t;
            runner.PushString(std::move(s));
        }
        return CONTINUE;
    case 4103:
    case 4122:
        if (runner.PopString(s)) {
            ChargeWalk(runner, s.size());
            runner.PushString(ConvertCase(s, code == 4122));
        }
        return CONTINUE;
    case 4104:
        if (runner.PopInt(v[0])) {
            const int64_t seconds = int64_t(v[0]) * SECONDS_PER_DAY + DATE_EPOCH_SECONDS;
            runner.PushString(FormatDate(seconds, pClient != nullptr ? pClient->GetLanguage() : nullptr));
        }
        return CONTINUE;
    case 4105: {
        if (!runner.PopString(t) || !runner.PopString(s)) {
            return CONTINUE;
        }
        const Player* pPlayer = pClient != nullptr ? pClient->GetLocalPlayer().get() : nullptr;
        if (pPlayer == nullptr) {
            runner.Fault("no local player");
            return CONTINUE;
        }
        const bool female = pPlayer->m_appearance != nullptr && pPlayer->m_appearance->m_female;
        runner.PushString(female ? std::move(t) : std::move(s));
        return CONTINUE;
    }
    case 4106:
        if (runner.PopInt(v[0])) {
            AppendDecimal(s, v[0], false);
            runner.PushString(std::move(s));
        }
        return CONTINUE;
    case 4107:
        if (runner.PopString(t) && runner.PopString(s)) {
            const int compared = std::string_view(s).compare(t);
            runner.PushInt(compared < 0 ? -1 : compared > 0 ? 1 : 0);
        }
        return CONTINUE;
    case 4108:
    case 4109: {
        if (!runner.PopInts(v, 2) || !runner.PopString(s)) {
            return CONTINUE;
        }
        const vmk::shared_ptr<tidemark::PixFont> pFont = pClient != nullptr ? pClient->GetFontById(v[1]) : nullptr;
        if (pFont == nullptr) {
            runner.PushInt(0);
            return CONTINUE;
        }
        ChargeWalk(runner, s.size());
        runner.PushInt(code == 4108 ? pFont->GetLineCount(s, v[0]) : pFont->GetMaxLineWidth(s, v[0]));
        return CONTINUE;
    }
    case 4110:
        if (runner.PopInt(v[0]) && runner.PopString(t) && runner.PopString(s)) {
            runner.PushString(v[0] == 1 ? std::move(s) : std::move(t));
        }
        return CONTINUE;
    case 4111:
        if (runner.PopString(s)) {
            ChargeWalk(runner, s.size());
            runner.PushString(tidemark::PixFont::EscapeTags(s));
        }
        return CONTINUE;
    case 4113:
    case 4114:
    case 4115:
    case 4116: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        const uint32_t c = uint32_t(v[0]) & 0xFFFF;
        bool answer = false;
        switch (code) {
        case 4113: answer = IsPrintable(c); break;
        case 4114: answer = IsAsciiDigit(c) || IsAsciiLetter(c); break;
        case 4115: answer = IsAsciiLetter(c); break;
        default: answer = IsAsciiDigit(c); break;
        }
        runner.PushInt(answer ? 1 : 0);
        return CONTINUE;
    }
    case 4117:
        if (runner.PopString(s)) {
            ChargeWalk(runner, s.size());
            runner.PushInt(CountCharacters(s));
        }
        return CONTINUE;
    case 4118: {
        if (!runner.PopInts(v, 2) || !runner.PopString(s)) {
            return CONTINUE;
        }
        ChargeWalk(runner, s.size());
        // Positions outside the text are clamped to it.
        const int32_t start = std::max(v[0], 0);
        const size_t first = SkipCharacters(s, 0, start);
        const size_t last = v[1] > start ? SkipCharacters(s, first, v[1] - start) : first;
        runner.PushString(vmk::string(std::string_view(s).substr(first, last - first)));
        return CONTINUE;
    }
    case 4119:
        if (runner.PopString(s)) {
            ChargeWalk(runner, s.size());
            runner.PushString(RemoveTags(s));
        }
        return CONTINUE;
    case 4120:
        if (runner.PopInt(v[0]) && runner.PopString(s)) {
            ChargeWalk(runner, s.size());
            runner.PushInt(FindCharacter(s, uint32_t(v[0]) & 0xFFFF));
        }
        return CONTINUE;
    case 4121:
        if (runner.PopInt(v[0]) && runner.PopString(t) && runner.PopString(s)) {
            ChargeWalk(runner, s.size());
            runner.PushInt(FindText(s, t, v[0]));
        }
        return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
