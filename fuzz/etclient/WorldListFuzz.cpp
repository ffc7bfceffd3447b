// Any bytes as a world-list reply: the parser reads nothing outside them,
// takes the reply whole or leaves nothing, and every entry it keeps is
// numbered in order with its fields in their wire ranges.

#include "fuzz/FuzzCheck.h"
#include "projects/etclient/titlescreen/WorldListParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    zun::WorldListParser::Entries entries;
    const bool ok = zun::WorldListParser::Parse(pData, size, entries);
    if (!ok) {
        Check(entries.empty());
        return 0;
    }
    Check(size >= zun::WorldListParser::HEADER_BYTES);
    Check(entries.size() * zun::WorldListParser::MIN_ENTRY_BYTES <= size - zun::WorldListParser::HEADER_BYTES);
    for (size_t i = 0; i < entries.size(); ++i) {
        const zun::WorldEntry& entry = *entries[i];
        Check(entry.listIndex == static_cast<int32_t>(i));
        Check(entry.id >= 0 && entry.id <= 0xFFFF);
        Check(entry.location >= 0 && entry.location <= 0xFF);
        Check(entry.players >= -0x8000 && entry.players <= 0x7FFF);
        // Each byte becomes at most three of UTF-8.
        Check(entry.host.size() <= 3 * zun::WorldListParser::MAX_TEXT_BYTES);
        Check(entry.activity.size() <= 3 * zun::WorldListParser::MAX_TEXT_BYTES);
    }
    return 0;
}
