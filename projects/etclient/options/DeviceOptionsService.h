#pragma once
// The client's device option store behind its seam: reads and sets options
// by name for the client's code, hands option changes to the client's
// handlers and makes the store afresh when the client asks (the launch
// parameters and the client's start each do). Logic thread only after
// start-up.

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/OptionStoreService.h"

namespace zun {

class DeviceOptions;

class DeviceOptionsService final : public OptionStoreService {
public:
    // The store's file lies in the client's data folder when one was given
    // before the store is first made (tests), else in the user folder.
    explicit DeviceOptionsService(Client& client);
    ~DeviceOptionsService() override;

    void Update() override;
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override;
    bool SetValue(std::string_view name, int32_t value) override;
    void HookClient(Client& client) override;
    void Recreate() override;
    bool OfferBlock(std::string_view name, const vmk::vector<uint8_t>& block) override;
    vmk::vector<uint8_t> GetBlock(std::string_view name) const override;
    bool SetText(std::string_view name, std::string_view text) override;
    vmk::string GetText(std::string_view name) const override;
    OptionStore* GetStore() override;

    DeviceOptions& GetOptions();

private:
    Client& m_client;
    FilePath m_folder;
    bool m_folderChosen = false;
    vmk::unique_ptr<DeviceOptions> m_pOptions;
};

} // namespace zun
