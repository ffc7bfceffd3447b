#include "libs/game/kestrel5/config/vartype/VarValueStore.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/vmk/Assert.h"

namespace zun::game {

namespace {

// The INTEGER a bit-field variable works on: false for a base value of
// another kind. An empty value (a variable without a default) counts as 0.
bool BaseIntegerOf(const VarValue& value, int32_t& integer)
{
    if (value.IsEmpty()) {
        integer = 0;
        return true;
    }
    if (value.GetType() != BaseVarType::INTEGER) {
        return false;
    }
    integer = value.GetInt();
    return true;
}

} // namespace

VarValueStore::VarValueStore() : m_values(1)
{
    m_values.max_load_factor(1.0f);
}

VarValueStore::~VarValueStore() = default;

const VarValue& VarValueStore::GetValue(const vmk::shared_ptr<VarType>& type) const
{
    ZUN_ASSERT_MSG(type.get() != nullptr, "m_data != nullptr");
    const auto found = m_values.find(type->GetMyID());
    return found != m_values.end() ? found->second : type->GetDefaultValue();
}

void VarValueStore::SetValue(const vmk::shared_ptr<VarType>& type, const VarValue& value)
{
    ZUN_ASSERT_MSG(type.get() != nullptr, "m_data != nullptr");
    m_values[type->GetMyID()] = value;
}

int32_t VarValueStore::GetBitValue(const vmk::shared_ptr<VarBitType>& bitType) const
{
    ZUN_ASSERT_MSG(bitType.get() != nullptr, "m_data != nullptr");
    const vmk::shared_ptr<VarType>& base = bitType->GetBaseVar();
    int32_t current = 0;
    if (base.get() == nullptr || !BaseIntegerOf(GetValue(base), current)) {
        return 0;
    }
    return bitType->GetBits(current);
}

void VarValueStore::SetBitValue(const vmk::shared_ptr<VarBitType>& bitType, int32_t value, bool* pFitted)
{
    ZUN_ASSERT_MSG(bitType.get() != nullptr, "m_data != nullptr");
    const vmk::shared_ptr<VarType>& base = bitType->GetBaseVar();
    int32_t current = 0;
    if (base.get() == nullptr || !BaseIntegerOf(GetValue(base), current)) {
        ConfigLogWarning("VarBitType %d: its base variable holds no integer; the write is refused", bitType->GetMyID());
        if (pFitted != nullptr) {
            *pFitted = false;
        }
        return;
    }
    const int32_t updated = bitType->SetBits(current, value, pFitted);
    m_values[base->GetMyID()].SetInt(updated);
}

VarValue VarValueStore::FindValue(int32_t id) const
{
    const auto found = m_values.find(id);
    return found != m_values.end() ? found->second : VarValue();
}

} // namespace zun::game
