#pragma once
// The platform services of this client: folders from the system paths, the
// settings store over the platform's user defaults, text entries, the
// sign-in wrapper made by the installed factory, and links through the
// system's opener. The store and the factory can be replaced for tests.

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"

namespace zun::platform {
class UserDefaults;
}

namespace zun::tidemark {

class PlatformServices_iOS : public PlatformServices {
public:
    // Makes the wrapper that CreateAuthLibWrapper installs. The default
    // makes one over the in-process mobile services stand-in
    // (MobileServicesStandIn).
    using AuthLibWrapperFactory = vmk::unique_ptr<AuthLibWrapper> (*)(PlatformServices& services,
                                                                      std::string_view first,
                                                                      std::string_view second,
                                                                      std::string_view accountAddress);
    // Null restores the default. Before the services are made.
    static void SetAuthLibWrapperFactory(AuthLibWrapperFactory factory);

    // The settings live in `defaults`, which outlives the object.
    explicit PlatformServices_iOS(platform::UserDefaults& defaults);
    PlatformServices_iOS();

    const vmk::string& GetUserFolder() override;
    vmk::shared_ptr<TextEntryTarget>& StartTextEntry(int32_t inputType) override;
    int32_t SpareIntQuery() override { return -1; }
    float SpareFloatQuery() override { return 0.0f; }
    void OpenStore() override {}
    void TitleScreenHook() override {}
    void SetInGame(bool) override {}

    void SetBool(std::string_view key, bool value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetInteger(std::string_view key, int32_t value) override;
    bool GetBool(std::string_view key, bool defaultValue) override;
    using PlatformServices::GetString;
    vmk::string GetString(std::string_view key, const vmk::string& defaultValue) override;
    int32_t GetInteger(std::string_view key, int32_t defaultValue) override;
    void RemoveKey(std::string_view key) override;
    void SpareHook() override {}

    void CreateAuthLibWrapper(std::string_view first, std::string_view second,
                              std::string_view accountAddress) override;
    bool OpenURL(std::string_view url, int32_t option) override;

private:
    platform::UserDefaults& m_defaults;
    vmk::string m_userFolder;
};

} // namespace zun::tidemark
