#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"

#include "libs/hal/system/Clipboard.h"
#include "libs/tidemark/apphost/AppHost.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"

namespace zun::tidemark {

FilePath PlatformServices::GetUserFolderPath(std::string_view, std::string_view, int32_t)
{
    return FilePath(GetUserFolder());
}

FilePath PlatformServices::GetCacheFolderPath(std::string_view, std::string_view, int32_t)
{
    return FilePath(GetUserFolder());
}

FilePath PlatformServices::GetUidFilePath(int32_t)
{
    return FilePath(GetUserFolder()).Join("random.dat");
}

vmk::shared_ptr<PlatformServices>& GetPlatformServices()
{
    // Made by the first caller, whichever thread that is (the main thread's
    // pause handler may come first), and released at exit.
    static vmk::shared_ptr<PlatformServices> s_services(vmk::make_shared<PlatformServices_iOS>());
    return s_services;
}

void CloseKeyboardInput(PlatformServices& services)
{
    if (!services.m_textEntry) {
        return;
    }
    services.m_textEntry->m_id = -1;
    if (AppHost* pHost = GetAppHost()) {
        // The keyboard belongs to the main thread.
        pHost->StopTextInputOnMainThread();
    }
    services.m_textEntry.reset();
}

void RequestStoreReview(PlatformServices& services)
{
    if (AuthLibWrapper* pWrapper = services.GetAuthLibWrapper()) {
        pWrapper->RequestReview();
    }
}

bool AuthLibWrapper::CopyDeviceToken()
{
    if (StartDeviceTokenCopy()) {
        return false;
    }
    const vmk::string token = GetLatestDeviceToken();
    if (token.empty()) {
        return false;
    }
    Clipboard clipboard;
    return clipboard.SetText(token.c_str());
}

} // namespace zun::tidemark
