#include "libs/game/kestrel5/config/loctype/LocType.h"

#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/ConfigTypeListWithLoader.h"
#include "libs/game/kestrel5/config/VarDomainType.h"
#include "libs/game/kestrel5/config/loctype/MapTileFlags.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/game/kestrel5/config/vartype/VarValueSource.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zun::game {

template class ConfigType<LocType>;

namespace {

using SoundDataPool = MakeSharedPool<LocType::LocationSoundData, LocType::LocationSoundData::POOL_CAPACITY>;

// A variable lookup that came back empty: NOTLOADED while its list (or the
// provider) may still bring it, MISSING once it never will.
const DataStatus* EmptyLookup(const DataStatus* status)
{
    return status == DataStatus::NOTLOADED ? DataStatus::NOTLOADED : DataStatus::MISSING;
}

// The variables that pick variants are of the provider's first domain.
const VarDomainType* VariantDomain()
{
    return VarDomainType::FromId(0);
}

// The value of a variable as an index: false (no value) when the variable
// holds anything but an integer.
bool IntegerOf(const VarValue& value, int32_t& out)
{
    if (value.GetType() != BaseVarType::INTEGER) {
        return false;
    }
    out = value.GetInt();
    return true;
}

} // namespace

vmk::shared_ptr<LocType::LocationSoundData> LocType::LocationSoundData::Create()
{
    return SoundDataPool::Create();
}

vmk::shared_ptr<LocType> LocType::Create(ConfigTypeList* pList, int32_t id)
{
    return vmk::make_shared<LocType>(pList, id);
}

const DataStatus* LocType::DecodeOpcode(CheckedPacket&, uint8_t)
{
    return DataStatus::MISSING;
}

int32_t LocType::GetFlaggedLevelBelow(const MapTileFlags& grid, int32_t level, int32_t x, int32_t z,
                                      int32_t rotation) const
{
    // The ring in 64 bits: a footprint from content may reach past int32,
    // and tiles below 0 do not exist.
    constexpr int64_t TOP = std::numeric_limits<int32_t>::max();
    const int64_t firstX = std::max<int64_t>(int64_t(x) - 1, 0);
    const int64_t lastX = std::min<int64_t>(int64_t(x) + GetRotatedWidth(rotation), TOP);
    const int64_t firstZ = std::max<int64_t>(int64_t(z) - 1, 0);
    const int64_t lastZ = std::min<int64_t>(int64_t(z) + GetRotatedLength(rotation), TOP);
    for (int32_t e = level - 1; e >= 0; --e) {
        for (int64_t i = firstX; i <= lastX; ++i) {
            for (int64_t j = firstZ; j <= lastZ; ++j) {
                if (grid.HasTileFlag4(e, int32_t(i), int32_t(j))) {
                    return grid.IsBridgeTile(int32_t(i), int32_t(j)) ? e + 1 : e;
                }
            }
        }
    }
    return -1;
}

const DataStatus* LocType::GetMultiVarInfo(int32_t& value, int32_t& varpId, int32_t& varBitId, int32_t& holdingVarpId,
                                           const VarValueSource* pSource, const ConfigProvider& provider) const
{
    value = 0;
    varpId = m_multiVarpId;
    varBitId = m_multiVarBitId;
    holdingVarpId = -1;
    if (pSource == nullptr) {
        return DataStatus::MISSING;
    }
    if (m_multiVarBitId != -1) {
        const DataStatus* status = DataStatus::MISSING;
        const vmk::shared_ptr<VarBitType>& bitType = provider.GetVarBitType(uint32_t(m_multiVarBitId), &status);
        if (bitType.get() == nullptr) {
            return EmptyLookup(status);
        }
        if (bitType->GetBaseVar().get() != nullptr) {
            holdingVarpId = bitType->GetBaseVar()->GetMyID();
        }
        value = pSource->GetBitValue(bitType);
    } else if (m_multiVarpId != -1) {
        const DataStatus* status = DataStatus::MISSING;
        const vmk::shared_ptr<VarType>& varType = provider.GetVarType(VariantDomain(), uint32_t(m_multiVarpId), &status);
        if (varType.get() == nullptr) {
            return EmptyLookup(status);
        }
        IntegerOf(pSource->GetValue(varType), value);
    }
    return DataStatus::READY;
}

const DataStatus* LocType::GetMultiLoc(vmk::shared_ptr<LocType>& out, const VarValueSource* pSource,
                                       const ConfigProvider& provider) const
{
    out.reset();
    if (m_multiVariants.empty()) {
        // Records live under shared pointers (Create); one that does not
        // has no self to give.
        out = this->weak_from_this().lock();
        return out.get() != nullptr ? DataStatus::READY : DataStatus::MISSING;
    }

    const int64_t last = int64_t(m_multiVariants.size()) - 1;
    enum class Pick { INDEX, SCAN, DEFAULT };
    Pick pick = Pick::INDEX;
    int32_t index = m_multiFixedIndex;
    if (index < 0) {
        if (pSource == nullptr) {
            pick = Pick::SCAN;
        } else if (m_multiVarBitId != -1) {
            const DataStatus* status = DataStatus::MISSING;
            const vmk::shared_ptr<VarBitType>& bitType = provider.GetVarBitType(uint32_t(m_multiVarBitId), &status);
            if (bitType.get() == nullptr) {
                return EmptyLookup(status);
            }
            index = pSource->GetBitValue(bitType);
        } else if (m_multiVarpId != -1) {
            const DataStatus* status = DataStatus::MISSING;
            const vmk::shared_ptr<VarType>& varType =
                provider.GetVarType(VariantDomain(), uint32_t(m_multiVarpId), &status);
            if (varType.get() == nullptr) {
                return EmptyLookup(status);
            }
            if (!IntegerOf(pSource->GetValue(varType), index)) {
                pick = Pick::DEFAULT;
            }
        } else {
            pick = Pick::DEFAULT;
        }
        if (pick == Pick::INDEX && index < 0) {
            pick = Pick::DEFAULT;
        }
    }
    if (pick == Pick::INDEX && index > last) {
        pick = pSource == nullptr ? Pick::SCAN : Pick::DEFAULT;
    }

    int32_t id = -1;
    switch (pick) {
    case Pick::INDEX:
        id = m_multiVariants[size_t(index)];
        break;
    case Pick::SCAN:
        for (auto it = m_multiVariants.rbegin(); it != m_multiVariants.rend(); ++it) {
            if (*it != -1) {
                id = *it;
                break;
            }
        }
        break;
    case Pick::DEFAULT:
        id = m_multiVariants.back();
        break;
    }
    if (id == -1) {
        return DataStatus::MISSING;
    }

    // Records are made by their list's factory: the owner is a list of
    // location types. A record without one (built by hand) finds nothing.
    const ConfigTypeList* pOwner = GetOwnerList();
    if (pOwner == nullptr) {
        return DataStatus::MISSING;
    }
    const DataStatus* status = DataStatus::MISSING;
    out = static_cast<const ConfigTypeListWithLoader<LocType>*>(pOwner)->GetRecord(uint32_t(id), &status);
    if (out.get() != nullptr) {
        return DataStatus::READY;
    }
    return EmptyLookup(status);
}

int32_t LocType::RollOf(int32_t drawn)
{
    return static_cast<int32_t>(std::floor(static_cast<float>(drawn) * RANDOM_ROLL_FACTOR));
}

int32_t LocType::GetRandomVariantForRoll(int32_t roll) const
{
    // Weights from content: the walk runs in 64 bits so that no sum of them
    // wraps.
    int64_t r = roll;
    for (const RandomVariant& variant : m_randomVariants) {
        if (r - variant.weight <= 0) {
            return variant.id;
        }
        r -= variant.weight;
    }
    return -1;
}

int32_t LocType::GetRandomVariant(int (*draw)()) const
{
    if (m_randomVariants.empty()) {
        return -1;
    }
    if (m_randomVariants.size() == 1) {
        return m_randomVariants.front().id;
    }
    return GetRandomVariantForRoll(RollOf(draw != nullptr ? draw() : std::rand()));
}

bool LocType::IsPickable(int32_t shape) const
{
    if (!m_pickable) {
        return false;
    }
    if (shape == 22) {
        return m_groundDecorPickable;
    }
    return true;
}

} // namespace zun::game
