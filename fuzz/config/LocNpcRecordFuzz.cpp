// Decodes the input as a location record in normal and in low memory, and
// as an NPC record, then picks their variants by a player variable taken
// from the input. Decoding never reads outside the input or stops; list
// fields stay parallel, variant lists hold a default, derived fields are
// resolved, and a pick is the default or an entry of the list.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::fuzz::Check;

VarpValueArray g_values{};

// The pick by player variable `varp` (the var-bit path needs the archive):
// -1 for an empty list, else an entry of it.
void CheckPick(const vmk::vector<int32_t>& variants, int32_t varp)
{
    const int32_t chosen = SelectMultiVariant(-1, varp, variants);
    if (variants.empty()) {
        Check(chosen == -1);
        return;
    }
    Check(variants.size() >= 2);
    Check(std::find(variants.begin(), variants.end(), chosen) != variants.end());
    if (varp < 0 || varp >= VARP_VALUE_COUNT) {
        Check(chosen == variants.back());
    }
}

void CheckLoc(const uint8_t* pData, size_t size, bool lowMemory)
{
    LocType::SetProvider(nullptr, nullptr, lowMemory);
    LocType record(1);
    CheckedPacket packet(pData, size);
    const ConfigRecordDecodeResult result = LocType::Decode(packet, record);
    Check(packet.GetPos() <= packet.GetSize());
    if (!result.IsComplete()) {
        return;
    }
    record.PostDecode();
    Check(record.shapes.empty() || record.shapes.size() == record.models.size());
    Check(record.models.size() <= 255);
    Check(record.recolourFrom.size() == record.recolourTo.size());
    Check(record.retextureFrom.size() == record.retextureTo.size());
    Check(record.interactive >= 0 && record.interactive <= 255);
    Check(record.infoFlag >= 0 && record.infoFlag <= 255);
    if (record.clearBlocking) {
        Check(record.blockWalk == 0 && !record.blockRange);
    }
    for (const vmk::string& option : record.options) {
        Check(option != "Hidden" && option != "hidden" && option != "HIDDEN");
    }
    CheckPick(record.multiLocs, record.multiVarp);
}

void CheckNpc(const uint8_t* pData, size_t size)
{
    NpcType record(1);
    CheckedPacket packet(pData, size);
    const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
    Check(packet.GetPos() <= packet.GetSize());
    if (!result.IsComplete()) {
        return;
    }
    Check(record.recolourFrom.size() == record.recolourTo.size());
    Check(record.retextureFrom.size() == record.retextureTo.size());
    Check(record.size >= 0 && record.size <= 255);
    CheckPick(record.multiNpcs, record.multiVarp);
    if (record.multiVarBit == -1) {
        Check(record.HasActiveVariant() ==
              (record.multiNpcs.empty() || SelectMultiVariant(-1, record.multiVarp, record.multiNpcs) != -1));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigRecordLogSink([](const char*) {});
    SetVarpValues(&g_values);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    // Variables from the input's first bytes, so selectors reach every case.
    for (size_t i = 0; i < std::min<size_t>(size, 64); ++i) {
        g_values[i] = int32_t(int8_t(pData[i]));
    }
    CheckLoc(pData, size, false);
    CheckLoc(pData, size, true);
    CheckNpc(pData, size);
    return 0;
}
