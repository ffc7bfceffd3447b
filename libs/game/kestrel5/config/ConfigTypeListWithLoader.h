#pragma once
// A configuration list that owns a loader for its records of type T and
// forwards the list operations to it. Derived lists may watch the records as
// they are loaded (OnRecordLoaded, which may hold a record back with an
// answer other than READY) and the end of loading (OnLoadComplete).
//
//   auto list = vmk::make_shared<ConfigTypeListWithLoader<SkyBoxType>>(
//       pGameMode, pLanguage, pProvider, &archive, pDescriptor, &MakeSkyBox);
//   while (list->Update() != DataStatus::READY) { ... next tick ... }
//   const vmk::shared_ptr<SkyBoxType>& box = list->GetLoader().Get(7);

#include "libs/game/kestrel5/config/ConfigTypeList.h"
#include "libs/game/kestrel5/config/ConfigTypeListLoader.h"

namespace zun::game {

template <class T>
class ConfigTypeListWithLoader : public ConfigTypeList {
public:
    using Record = T;
    using Loader = ConfigTypeListLoader<T>;
    using Factory = typename Loader::Factory;

    ConfigTypeListWithLoader(const ModeGame* pGameMode, const Language* pLanguage, Xr4ResourceProvider* pProvider,
                             const Xr4Archive* pArchive, const ConfigTypeDescriptor* pDescriptor, Factory factory)
        : ConfigTypeList(pGameMode, pLanguage, pProvider, pArchive, pDescriptor)
        , m_pLoader(vmk::make_unique<Loader>(this, pProvider, pArchive, pDescriptor, factory))
    {
    }
    ~ConfigTypeListWithLoader() override = default;

    const DataStatus* Update() override { return m_pLoader->Step(); }
    bool IsLoaded() const override { return m_pLoader->IsDone(); }
    uint32_t GetLoadedCount() const override { return m_pLoader->GetLoadedCount(); }

    // A record decoded and finished; READY keeps it.
    virtual const DataStatus* OnRecordLoaded(const vmk::shared_ptr<T>&) { return DataStatus::READY; }
    virtual void OnLoadComplete() {}

    // The loader's record of an id, with its answer (ConfigTypeListLoader::Get).
    const vmk::shared_ptr<T>& GetRecord(uint32_t id, const DataStatus** pStatus = nullptr) const
    {
        return m_pLoader->Get(id, pStatus);
    }

    const Loader& GetLoader() const { return *m_pLoader; }
    Loader& GetLoader() { return *m_pLoader; }

private:
    vmk::unique_ptr<Loader> m_pLoader;
};

} // namespace zun::game
