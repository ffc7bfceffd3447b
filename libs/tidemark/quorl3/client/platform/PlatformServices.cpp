#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/hal/input/InputHAL.h"

namespace zun::tidemark {

void CloseKeyboardInput(PlatformServices& services)
{
    if (!services.m_textEntry) {
        return;
    }
    services.m_textEntry->m_id = -1;
    if (BaseApp* pApplication = GetApplication()) {
        // The keyboard belongs to the main thread.
        pApplication->PostMainThreadTask([](BaseApp& application) {
            if (InputHAL* pInput = application.GetInput()) {
                pInput->StopTextInput();
            }
        });
    }
    services.m_textEntry.reset();
}

void RequestStoreReview(PlatformServices& services)
{
    if (AuthLibWrapper* pWrapper = services.GetAuthLibWrapper()) {
        pWrapper->RequestReview();
    }
}

} // namespace zun::tidemark
