#pragma once
// The engine's one place to look up a configuration record by type and id:
// one list per configuration type (indexed by the type's number), one list
// of variable types per variable domain and one list of bit-field
// variables. Every lookup answers a reference to the record's shared
// pointer (the caller copies it to keep the record); the empty pointer of
// the type while the provider is not ready, or while the record is not
// loaded. Lookups take no lock, allocate nothing and touch no reference
// count.
//
// Building one (the owner's thread):
//   ConfigProvider provider;
//   provider.SetVarTypeList(VarDomainType::FromId(0), varList);  // per domain
//   provider.SetVarBitTypeList(bitList);
//   provider.SetTypeList(underlayList);   // ConfigTypeListWithLoader<FloorUnderlayType>
//   provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
//   while (provider.Update() != DataStatus::READY) { ... next tick ... }
//
// A record type T reached through Get<T> names its type number as
// `static constexpr int32_t CONFIG_TYPE_NUMBER`, and its list's descriptor
// group must be that number. Registering sets the list's back-reference to
// the provider (records that need other records look them up through it)
// and the provider keeps the list alive. Lists are registered before the
// provider is marked ready and never replaced afterwards (fatal): lookups
// on other threads read them without a lock. The load state is published
// with release and read with acquire, so a thread that sees the provider
// ready sees its lists. A list's records are safe to read from another
// thread once that list is loaded (see ConfigTypeListLoader).
//
// Failures of our own code are fatal: a variable domain that is not one of
// the seven, a type without a list. Ids come from content and messages: an
// id outside a list answers the empty pointer.

#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/config/ConfigTypeListLoader.h"
#include "libs/game/kestrel5/config/ConfigTypeListWithLoader.h"
#include "libs/game/kestrel5/config/VarDefaultValueSource.h"
#include "libs/game/kestrel5/config/VarDomainType.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>

namespace zun::game {

class VarBitType;
class VarType;

class ConfigProvider final : public VarDefaultValueSource {
public:
    static constexpr int32_t LOAD_STATE_EMPTY = 0;
    static constexpr int32_t LOAD_STATE_READY = 4;

    ConfigProvider();
    ~ConfigProvider() override;
    ConfigProvider(const ConfigProvider&) = delete;
    ConfigProvider& operator=(const ConfigProvider&) = delete;

    // Registration (before the provider is ready).
    template <class T>
    void SetTypeList(const vmk::shared_ptr<ConfigTypeListWithLoader<T>>& list)
    {
        constexpr int32_t number = T::CONFIG_TYPE_NUMBER;
        static_assert(number >= 0 && number < ConfigTypeDescriptor::COUNT, "not a configuration type number");
        ZUN_ASSERT(list.get() != nullptr);
        ZUN_ASSERT_MSG(list->GetDescriptor()->group == number, "ConfigProvider: list of type %d registered as %d",
                       list->GetDescriptor()->group, number);
        ZUN_ASSERT_MSG(m_typeTags[number] == nullptr || m_typeTags[number] == &s_typeTag<T>,
                       "ConfigProvider: two record types share config type %d", number);
        Adopt(m_typeLists[number], list);
        m_typeTags[number] = &s_typeTag<T>;
    }
    void SetVarTypeList(const VarDomainType* pDomain, const vmk::shared_ptr<ConfigTypeListWithLoader<VarType>>& list);
    void SetVarBitTypeList(const vmk::shared_ptr<ConfigTypeListWithLoader<VarBitType>>& list);

    void SetLoadState(int32_t state) { m_loadState.store(state, std::memory_order_release); }
    int32_t GetLoadState() const { return m_loadState.load(std::memory_order_acquire); }
    bool IsReady() const { return GetLoadState() == LOAD_STATE_READY; }

    // Steps every registered list once, variable lists first (bit-field
    // variables need their base variables), then the bit-field list, then
    // the type lists in type-number order. READY once every list is loaded.
    const DataStatus* Update();

    // `pStatus`, when given, receives the list's answer (ConfigTypeListLoader::
    // Get), or NOTLOADED while the provider is not ready: a caller can tell a
    // variable that is still coming from one that never will.
    const vmk::shared_ptr<VarType>& GetVarType(const VarDomainType* pDomain, uint32_t id,
                                               const DataStatus** pStatus = nullptr) const
    {
        if (!IsReady()) {
            if (pStatus != nullptr) {
                *pStatus = DataStatus::NOTLOADED;
            }
            return g_emptyConfigRecord<VarType>;
        }
        for (int32_t k = 0; k < VarDomainType::ENUM_SIZE; ++k) {
            if (pDomain == m_domains[k]) {
                const ConfigTypeListWithLoader<VarType>* pList = m_varLists[k];
                ZUN_ASSERT_MSG(pList != nullptr, "ConfigProvider: no variable list for domain %u", unsigned(k));
                return pList->GetLoader().Get(id, pStatus);
            }
        }
        ZUN_FAIL("ConfigProvider: Unsupported var domain type: %u", pDomain != nullptr ? unsigned(pDomain->id) : 0u);
    }

    // `pStatus` as for GetVarType.
    const vmk::shared_ptr<VarBitType>& GetVarBitType(uint32_t id, const DataStatus** pStatus = nullptr) const
    {
        if (!IsReady()) {
            if (pStatus != nullptr) {
                *pStatus = DataStatus::NOTLOADED;
            }
            return g_emptyConfigRecord<VarBitType>;
        }
        ZUN_ASSERT_MSG(m_pVarBitList != nullptr, "ConfigProvider: no bit variable list");
        return m_pVarBitList->GetLoader().Get(id, pStatus);
    }

    template <class T>
    const vmk::shared_ptr<T>& Get(uint32_t id) const
    {
        if (!IsReady()) {
            return g_emptyConfigRecord<T>;
        }
        const int32_t number = T::CONFIG_TYPE_NUMBER;
        ConfigTypeList* pList = m_typeLists[number];
        if (pList == nullptr) [[unlikely]] {
            ZUN_FAIL("ConfigProvider: Unknown config type: %u", unsigned(number));
        }
        return static_cast<const ConfigTypeListWithLoader<T>*>(pList)->GetLoader().Get(id);
    }

    // The default value of a variable: its script type's, or the empty value
    // for a variable without one.
    const VarValue& GetVarDefaultValue(const VarType& type) const override;

private:
    template <class T>
    static inline const char s_typeTag = 0;

    // Keeps the list, points `slot` at it and sets its back-reference; the
    // list that held the slot before is let go unless another slot holds it
    // (one list may serve several domains).
    template <class LIST, class SLOT>
    void Adopt(SLOT& slot, const vmk::shared_ptr<LIST>& list)
    {
        ZUN_ASSERT_MSG(!IsReady(), "ConfigProvider: lists are registered before the provider is ready");
        ZUN_ASSERT_MSG(list->GetConfigProvider() == nullptr || list->GetConfigProvider() == this,
                       "ConfigProvider: list registered with another provider");
        if (slot == list.get()) {
            return;
        }
        Release(slot);
        if (list->GetConfigProvider() == nullptr) {
            list->SetConfigProvider(this);
            m_owned.push_back(list);
        }
        slot = list.get();
    }
    void Release(const ConfigTypeList* pList);

    std::atomic<int32_t> m_loadState{LOAD_STATE_EMPTY};
    // By type number; null: no list of that type.
    vmk::Array<ConfigTypeList*> m_typeLists;
    vmk::Array<const void*> m_typeTags;
    const VarDomainType* m_domains[VarDomainType::ENUM_SIZE];
    ConfigTypeListWithLoader<VarType>* m_varLists[VarDomainType::ENUM_SIZE] = {};
    ConfigTypeListWithLoader<VarBitType>* m_pVarBitList = nullptr;
    // Every registered list, kept alive.
    vmk::vector<vmk::shared_ptr<ConfigTypeList>> m_owned;
};

} // namespace zun::game
