#pragma once
// The client's game option store behind its seam. The values last for the
// run; a new store starts from the defaults. Logic thread only.

#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/OptionStoreService.h"

namespace zun {

class GameOptions;

class GameOptionsService final : public OptionStoreService {
public:
    explicit GameOptionsService(bool hapticsAvailable);
    ~GameOptionsService() override;

    void Update() override;
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override;
    bool SetValue(std::string_view name, int32_t value) override;
    void HookClient(Client& client) override;
    void Recreate() override;
    OptionStore* GetStore() override;

    GameOptions& GetOptions() { return *m_pOptions; }

private:
    bool m_hapticsAvailable;
    vmk::unique_ptr<GameOptions> m_pOptions;
};

} // namespace zun
