#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordFields.h"

#include "libs/tidemark/quorl3/core/StringTools.h"

namespace zun::tidemark {

int32_t DecodeId16(zun::CheckedPacket& packet)
{
    const int32_t value = packet.GetUInt16();
    return value == 0xFFFF ? -1 : value;
}

void DecodeReplacementPairs(zun::CheckedPacket& packet, vmk::vector<int16_t>& from, vmk::vector<int16_t>& to)
{
    const uint32_t n = packet.GetUInt8();
    if (uint64_t(n) * 4 > packet.GetRemaining()) {
        // Cut short: nothing is sized by the count, and the packet fails.
        from.clear();
        to.clear();
        packet.Skip(packet.GetRemaining() + 1);
        return;
    }
    from.resize(n);
    to.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        from[i] = int16_t(packet.GetUInt16());
        to[i] = int16_t(packet.GetUInt16());
    }
}

void DecodeOptionText(zun::CheckedPacket& packet, vmk::string& option)
{
    packet.GetString(option);
    if (Cp1252EqualsIgnoreCase(option, "Hidden")) {
        option.clear();
    }
}

void DecodeVariantList(zun::CheckedPacket& packet, bool withDefault, int32_t& varBit, int32_t& varp,
                       vmk::vector<int32_t>& variants)
{
    varBit = DecodeId16(packet);
    varp = DecodeId16(packet);
    const int32_t defaultId = withDefault ? DecodeId16(packet) : -1;
    const uint32_t n = packet.GetUInt8();
    variants.resize(n + 2);
    for (uint32_t i = 0; i <= n; ++i) {
        variants[i] = DecodeId16(packet);
    }
    variants[n + 1] = defaultId;
}

} // namespace zun::tidemark
