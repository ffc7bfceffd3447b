// Decodes the input as each of the engine's flat record types (base
// animation sets, effect animations, hitmarks, identity kits, inventories,
// world areas, sequence groups), each record from its pool. A decode ends on
// the record's 0 (READY), or answers MISSING with exactly one warning; it
// never reads outside the input or stops, and what it keeps holds together.
// Sequence groups also warn, once per list, about the transforms they skip.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/config/BASType.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/EffectAnimType.h"
#include "libs/game/kestrel5/config/HitmarkType.h"
#include "libs/game/kestrel5/config/IDKType.h"
#include "libs/game/kestrel5/config/InvType.h"
#include "libs/game/kestrel5/config/WorldAreaType.h"
#include "libs/game/kestrel5/config/seqtype/SeqGroupType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using namespace zun::game;

int g_warnings = 0;

using zun::fuzz::Check;

template <class T, class CHECK>
void DecodeAs(const uint8_t* pData, size_t size, CHECK check, bool warnsWhenReady = false)
{
    CheckedPacket packet(pData, size);
    vmk::shared_ptr<T> record = T::Create(nullptr, 1);
    g_warnings = 0;
    const DataStatus* status = record->DecodeRecord(packet);
    Check(packet.GetPos() <= packet.GetSize());
    if (status == DataStatus::READY) {
        Check(!packet.HasFailed() && packet.GetPos() >= 1 && pData[packet.GetPos() - 1] == 0);
        Check(warnsWhenReady || g_warnings == 0);
    } else {
        Check(status == DataStatus::MISSING && (warnsWhenReady ? g_warnings >= 1 : g_warnings == 1));
    }
    check(*record);
}

template <class E>
bool Pairs(const vmk::Array<E>& find, const vmk::Array<E>& replace)
{
    return find.size() == replace.size() && find.size() <= 255;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigLogSink([](const char*) { ++g_warnings; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    DecodeAs<BASType>(pData, size, [](const BASType& r) {
        const uint64_t n = r.m_weightedIds.size();
        Check(n <= 255 && r.m_weights.size() == n && r.m_weightedLists.size() == n);
        int32_t total = 0;
        for (uint64_t i = 0; i < n; ++i) {
            Check(r.m_weights[i] >= 0 && r.m_weights[i] <= 255 && r.m_weightedLists[i].size() <= 255);
            total += r.m_weights[i];
        }
        Check(r.m_totalWeight == total);
        Check(r.m_value26a % 4 == 0 && r.m_value26a <= 1020 && r.m_value45 >= 0 && r.m_value45 <= 0xFFFF);
    });
    DecodeAs<EffectAnimType>(pData, size, [](const EffectAnimType& r) {
        Check(Pairs(r.m_recolourFind, r.m_recolourReplace) && Pairs(r.m_retextureFind, r.m_retextureReplace));
        Check(r.m_ambient >= -64 && r.m_ambient <= 191 && r.m_modelId >= -1 && r.m_animationId >= -1);
        Check(r.m_mode == 0 || r.m_mode == 3);
    });
    DecodeAs<HitmarkType>(pData, size, [](const HitmarkType& r) {
        Check(r.m_multiIds.empty() || (r.m_multiIds.size() >= 2 && r.m_multiIds.size() <= 257));
        Check(r.m_textColour >= 0 && r.m_textColour <= 0xFFFFFF && (r.m_hasTextColour || r.m_textColour == 0));
        Check(r.m_fontId >= -1 && r.m_multiVar >= -1 && r.m_multiVar <= 0xFFFE);
    });
    DecodeAs<IDKType>(pData, size, [](const IDKType& r) {
        Check(r.m_headModelIds.size() == IDKType::HEAD_MODEL_COUNT && r.m_modelIds.size() <= 255);
        Check(Pairs(r.m_recolourFind, r.m_recolourReplace) && Pairs(r.m_retextureFind, r.m_retextureReplace));
        Check(r.m_recolourSlots.size() <= 16 && r.m_retextureSlots.size() <= 16);
        Check(r.m_recolourSlots.empty() || r.m_recolourSlots[r.m_recolourSlots.size() - 1] >= 0);
    });
    DecodeAs<InvType>(pData, size, [](const InvType& r) {
        Check(r.m_pairCount >= 0 && r.m_pairCount <= 255 && r.m_pairs.size() <= 0x10000);
        for (const auto& [key, value] : r.m_pairs) {
            Check(key >= 0 && key <= 0xFFFF && value >= 0 && value <= 0xFFFF);
        }
    });
    DecodeAs<WorldAreaType>(pData, size, [](const WorldAreaType& r) {
        Check(r.m_areaValue >= 0 && r.m_areaValue <= 0xFFFFFF);
        for (const auto& entry : r.m_tileValues) {
            Check(r.m_mapSquares.count(WorldAreaType::SquareOf(entry.first)) == 1);
        }
        for (const auto& entry : r.m_tileLinks) {
            Check(r.m_mapSquares.count(WorldAreaType::SquareOf(entry.first)) == 1);
        }
        Check(r.m_mapSquares.size() <= r.m_tileValues.size() + r.m_tileLinks.size());
    });
    DecodeAs<SeqGroupType>(
        pData, size,
        [](const SeqGroupType& r) {
            Check(r.transformMask.empty() || r.transformMask.size() == SeqGroupType::TRANSFORM_COUNT);
            bool any = false;
            for (uint8_t flag : r.transformMask) {
                Check(flag <= 1);
                any = any || flag != 0;
            }
            Check(r.hasTransformMask == any);
        },
        true);
    return 0;
}
