#include "libs/game/kestrel5/config/ConfigProvider.h"

#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"

#include <algorithm>

namespace zun::game {

namespace {
// The default of a variable without a script type.
const VarValue g_emptyDefaultValue{};
} // namespace

ConfigProvider::ConfigProvider()
    : m_typeLists(uint64_t(ConfigTypeDescriptor::COUNT))
    , m_typeTags(uint64_t(ConfigTypeDescriptor::COUNT))
{
    for (int32_t k = 0; k < VarDomainType::ENUM_SIZE; ++k) {
        m_domains[k] = VarDomainType::FromId(k);
    }
}

ConfigProvider::~ConfigProvider()
{
    for (const vmk::shared_ptr<ConfigTypeList>& list : m_owned) {
        list->SetConfigProvider(nullptr);
    }
}

void ConfigProvider::SetVarTypeList(const VarDomainType* pDomain,
                                    const vmk::shared_ptr<ConfigTypeListWithLoader<VarType>>& list)
{
    ZUN_ASSERT(list.get() != nullptr);
    for (int32_t k = 0; k < VarDomainType::ENUM_SIZE; ++k) {
        if (pDomain == m_domains[k]) {
            Adopt(m_varLists[k], list);
            return;
        }
    }
    ZUN_FAIL("ConfigProvider: Unsupported var domain type: %u", pDomain != nullptr ? unsigned(pDomain->id) : 0u);
}

void ConfigProvider::SetVarBitTypeList(const vmk::shared_ptr<ConfigTypeListWithLoader<VarBitType>>& list)
{
    ZUN_ASSERT(list.get() != nullptr);
    Adopt(m_pVarBitList, list);
}

void ConfigProvider::Release(const ConfigTypeList* pList)
{
    if (pList == nullptr) {
        return;
    }
    const auto found = std::find_if(m_owned.begin(), m_owned.end(),
                                    [pList](const vmk::shared_ptr<ConfigTypeList>& owned) { return owned.get() == pList; });
    // The slot being replaced still points at the list: another slot holds
    // it when it is counted twice.
    const bool stillUsed =
        std::count(std::begin(m_varLists), std::end(m_varLists), pList) + (m_pVarBitList == pList ? 1 : 0) +
            std::count(m_typeLists.begin(), m_typeLists.end(), pList) >
        1;
    if (found != m_owned.end() && !stillUsed) {
        (*found)->SetConfigProvider(nullptr);
        m_owned.erase(found);
    }
}

const DataStatus* ConfigProvider::Update()
{
    bool allLoaded = true;
    auto step = [&allLoaded](ConfigTypeList* pList) {
        if (pList != nullptr && pList->Update() != DataStatus::READY) {
            allLoaded = false;
        }
    };
    for (ConfigTypeListWithLoader<VarType>* pList : m_varLists) {
        step(pList);
    }
    step(m_pVarBitList);
    for (ConfigTypeList* pList : m_typeLists) {
        step(pList);
    }
    return allLoaded ? DataStatus::READY : DataStatus::NOTLOADED;
}

const VarValue& ConfigProvider::GetVarDefaultValue(const VarType& type) const
{
    const ScriptVarType* pDataType = type.GetDataType();
    return pDataType != nullptr ? pDataType->defaultValue : g_emptyDefaultValue;
}

} // namespace zun::game
