// The operations of location records on any field values: shape names and
// placements (any shape, rotation, amount and float scale), rotated sizes,
// the flagged-level search over a tile-flag grid made from the input, the
// variant picks through a variable source made from the input (against a
// provider with loaded variable, bit-field and location lists, or one that
// is not ready), the weighted draw and the pick test. Checks: no fault, a
// rotation counts by its low two bits, statuses are READY, NOTLOADED or
// MISSING, NOTLOADED only while the provider is not ready, and a READY pick
// is a record the variants (or the record itself) name.

#include "fuzz/FuzzCheck.h"
#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/config/loctype/MapTileFlags.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/game/kestrel5/config/vartype/VarValueSource.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using zun::DataStatus;
using namespace zun::game;
using zun::fuzz::Check;

// An 8 x 8 patch of flags on levels 0 to 3 at (baseX, baseZ); the grid
// answers -1 left of or below the patch and 0 elsewhere.
class PatchFlags final : public MapTileFlags {
public:
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) const override
    {
        Check(level >= 0 && x >= 0 && z >= 0);
        if (x < baseX || z < baseZ) {
            return -1;
        }
        const int64_t dx = int64_t(x) - baseX;
        const int64_t dz = int64_t(z) - baseZ;
        if (level > 3 || dx >= 8 || dz >= 8) {
            return 0;
        }
        return flags[level][dx][dz];
    }

    int32_t baseX = 0;
    int32_t baseZ = 0;
    uint8_t flags[4][8][8] = {};
};

class InputValues final : public VarValueSource {
public:
    const VarValue& GetValue(const vmk::shared_ptr<VarType>&) const override { return value; }
    int32_t GetBitValue(const vmk::shared_ptr<VarBitType>&) const override { return bitValue; }

    VarValue value;
    int32_t bitValue = 0;
};

vmk::shared_ptr<VarType> MakeVarType(ConfigTypeList* pList, int32_t id)
{
    return vmk::make_shared<VarType>(pList, id);
}

// Variables 0 to 3 of domain 0, bit-field variable 0 (bits 0 to 3 of
// variable 2), location types 0 to 15 but 7.
struct Lists {
    testing_config::ScriptedResourceProvider varFiles;
    testing_config::ScriptedResourceProvider bitFiles;
    testing_config::ScriptedResourceProvider locFiles;
    zun::Xr4Archive archive;
    ConfigTypeDescriptor varDescriptor{0, 0};
    ConfigTypeDescriptor bitDescriptor{69, 0};
    vmk::shared_ptr<ConfigTypeListWithLoader<LocType>> locs;
    ConfigProvider provider;

    Lists()
    {
        varFiles.SetIndex({4});
        for (int32_t id = 0; id < 4; ++id) {
            varFiles.SetFile(0, id, {0});
        }
        std::vector<uint16_t> bitCounts(70, 0);
        bitCounts[69] = 1;
        bitFiles.SetIndex(bitCounts);
        bitFiles.SetFile(69, 0, {1, 0, 0x00, 0x02, 2, 0, 3, 0});
        locFiles.SetIndex({16}, {{0, 7}});
        for (int32_t id = 0; id < 16; ++id) {
            locFiles.SetFile(0, id, {0});
        }
        locs = vmk::make_shared<ConfigTypeListWithLoader<LocType>>(
            zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &locFiles, &archive,
            ConfigTypeDescriptor::Get(LocType::CONFIG_TYPE_NUMBER), &LocType::Create);
        provider.SetVarTypeList(VarDomainType::FromId(0),
                                vmk::make_shared<ConfigTypeListWithLoader<VarType>>(
                                    zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &varFiles, &archive,
                                    &varDescriptor, &MakeVarType));
        provider.SetVarBitTypeList(vmk::make_shared<ConfigTypeListWithLoader<VarBitType>>(
            zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &bitFiles, &archive, &bitDescriptor,
            &VarBitType::Create));
        provider.SetTypeList(locs);
        provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
        for (int tick = 0; tick < 20 && provider.Update() != DataStatus::READY; ++tick) {
        }
        Check(provider.Update() == DataStatus::READY);
    }
};

Lists* g_pLists = nullptr;
FuzzedDataProvider* g_pInput = nullptr;

int DrawFromInput()
{
    return g_pInput->ConsumeIntegralInRange<int>(0, 0x7FFFFFFF);
}

// A coordinate near the patch's corner, or any.
int32_t NearOrAny(FuzzedDataProvider& input, int32_t base)
{
    if (!input.ConsumeBool()) {
        return input.ConsumeIntegral<int32_t>();
    }
    const int64_t near = int64_t(base) + input.ConsumeIntegralInRange<int32_t>(-2, 9);
    return int32_t(std::clamp<int64_t>(near, INT32_MIN, INT32_MAX));
}

bool SamePlacement(const LocShape::Placement& a, const LocShape::Placement& b)
{
    return std::memcmp(&a.angle, &b.angle, sizeof(float)) == 0 && a.offsetX == b.offsetX && a.offsetZ == b.offsetZ;
}

void FuzzShapes(FuzzedDataProvider& input)
{
    const int32_t shape = input.ConsumeIntegral<int32_t>();
    const char* name = LocShape::GetName(shape);
    Check(name != nullptr && (std::strcmp(name, "?") == 0) == (shape < 0 || shape > 24));
    const int32_t rotation = input.ConsumeIntegral<int32_t>();
    const int32_t amount = input.ConsumeIntegral<int32_t>();
    const bool halfOffset = input.ConsumeBool();
    float scale[3];
    for (float& s : scale) {
        const uint32_t bits = input.ConsumeIntegral<uint32_t>();
        std::memcpy(&s, &bits, sizeof(s));
    }
    const LocShape::Placement placement = LocShape::GetPlacement(shape, rotation, amount, halfOffset, scale);
    Check(SamePlacement(placement, LocShape::GetPlacement(shape, rotation & 3, amount, halfOffset, scale)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigLogSink([](const char*) {});
    BaseVarType::CreateAll();
    g_pLists = new Lists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    FuzzedDataProvider input(pData, size);
    g_pInput = &input;
    FuzzShapes(input);

    Lists& lists = *g_pLists;
    vmk::shared_ptr<LocType> loc = LocType::Create(lists.locs.get(), 100);
    loc->m_width = input.ConsumeIntegral<int32_t>();
    loc->m_length = input.ConsumeIntegral<int32_t>();
    loc->m_pickable = input.ConsumeBool();
    loc->m_groundDecorPickable = input.ConsumeBool();
    loc->m_multiFixedIndex = input.ConsumeIntegralInRange<int32_t>(-3, 20) == 20 ? input.ConsumeIntegral<int32_t>()
                                                                                    : input.ConsumeIntegralInRange<int32_t>(-3, 6);
    loc->m_multiVarpId = input.ConsumeIntegralInRange<int32_t>(-2, 6);
    loc->m_multiVarBitId = input.ConsumeIntegralInRange<int32_t>(-2, 2);
    const size_t variantCount = input.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t k = 0; k < variantCount; ++k) {
        loc->m_multiVariants.push_back(input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-1, 18)
                                                           : input.ConsumeIntegral<int32_t>());
    }
    const size_t weightCount = input.ConsumeIntegralInRange<size_t>(0, 5);
    for (size_t k = 0; k < weightCount; ++k) {
        loc->m_randomVariants.push_back({input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>()});
    }

    const int32_t rotation = input.ConsumeIntegral<int32_t>();
    Check(loc->GetRotatedWidth(rotation) == loc->GetRotatedWidth(rotation & 3));
    Check(loc->GetRotatedWidth(rotation) + 0ll + loc->GetRotatedLength(rotation) == loc->m_width + 0ll + loc->m_length);
    const int32_t shape = input.ConsumeIntegral<int32_t>();
    Check(!loc->IsPickable(shape) || loc->m_pickable);

    // The search walks the grown footprint on every level below: kept to
    // footprints a map holds (the record decoder bounds the sizes).
    PatchFlags grid;
    grid.baseX = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(0, 3) : input.ConsumeIntegral<int32_t>();
    grid.baseZ = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(0, 3) : input.ConsumeIntegral<int32_t>();
    for (auto& level : grid.flags) {
        for (auto& column : level) {
            for (uint8_t& flags : column) {
                flags = input.ConsumeBool() ? input.ConsumeIntegral<uint8_t>() : 0;
            }
        }
    }
    const int32_t level = input.ConsumeIntegralInRange<int32_t>(-2, 5);
    const int32_t x = NearOrAny(input, grid.baseX);
    const int32_t z = NearOrAny(input, grid.baseZ);
    if (std::abs(int64_t(loc->m_width)) <= 64 && std::abs(int64_t(loc->m_length)) <= 64) {
        const int32_t found = loc->GetFlaggedLevelBelow(grid, level, x, z, rotation);
        Check(found == -1 || (found >= 0 && found <= level));
    }

    InputValues values;
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        values.value.SetInt(input.ConsumeIntegral<int32_t>());
        break;
    case 1:
        values.value.SetString(input.ConsumeRandomLengthString(8));
        break;
    case 2:
        values.value.SetLong(input.ConsumeIntegral<int64_t>());
        break;
    default:
        break;
    }
    values.bitValue = input.ConsumeIntegral<int32_t>();
    const bool ready = input.ConsumeBool();
    lists.provider.SetLoadState(ready ? ConfigProvider::LOAD_STATE_READY : ConfigProvider::LOAD_STATE_EMPTY);
    const VarValueSource* pSource = input.ConsumeBool() ? &values : nullptr;

    int32_t value = 0, varpId = 0, varBitId = 0, holding = 0;
    const DataStatus* info = loc->GetMultiVarInfo(value, varpId, varBitId, holding, pSource, lists.provider);
    Check(info == DataStatus::READY || info == DataStatus::MISSING || (info == DataStatus::NOTLOADED && !ready));
    Check(varpId == loc->m_multiVarpId && varBitId == loc->m_multiVarBitId);
    Check(holding == -1 || holding == 2);

    vmk::shared_ptr<LocType> out;
    const DataStatus* status = loc->GetMultiLoc(out, pSource, lists.provider);
    Check(status == DataStatus::READY || status == DataStatus::MISSING || (status == DataStatus::NOTLOADED && !ready));
    Check((status == DataStatus::READY) == (out.get() != nullptr));
    if (out.get() != nullptr) {
        Check(loc->m_multiVariants.empty()
                  ? out.get() == loc.get()
                  : std::find(loc->m_multiVariants.begin(), loc->m_multiVariants.end(), out->GetMyID()) !=
                        loc->m_multiVariants.end());
    }
    lists.provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);

    const int32_t drawn = loc->GetRandomVariant(&DrawFromInput);
    Check(drawn == -1 || std::any_of(loc->m_randomVariants.begin(), loc->m_randomVariants.end(),
                                     [drawn](const LocType::RandomVariant& v) { return v.id == drawn; }));
    const int32_t roll = LocType::RollOf(input.ConsumeIntegralInRange<int32_t>(0, 0x7FFFFFFF));
    Check(roll >= 0 && roll <= 65535);
    return 0;
}
