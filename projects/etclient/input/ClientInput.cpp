// The client's touch input: what its controller asks of the client.

#include "libs/hal/system/Clipboard.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "projects/etclient/Client.h"

namespace zun {

void ClientTouchInputHost::ScreenToCanvas(int32_t screenX, int32_t screenY, int32_t& canvasX,
                                          int32_t& canvasY) const
{
    canvasX = screenX;
    canvasY = screenY;
    if (tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit()) {
        pToolkit->GetTarget().ScreenToCanvas(screenX, screenY, canvasX, canvasY);
    }
}

int64_t ClientTouchInputHost::NowMs() const
{
    return Client::NowMs();
}

int32_t ClientTouchInputHost::GetCameraYaw() const
{
    return m_client.GetCamera().GetDrawnYaw();
}

bool ClientTouchInputHost::IsTouchInputHoldSet() const
{
    return m_client.GetSwitches().m_touchInputHold != 0;
}

bool ClientTouchInputHost::IsPointerOverMinimap() const
{
    return m_client.GetMinimap().GetHover() != nullptr;
}

int32_t ClientTouchInputHost::GetPrivilegeLevel() const
{
    return m_client.GetSession().GetRightsLevel();
}

int32_t ClientTouchInputHost::GetLongPressTimeMs() const
{
    const OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    return pOptions != nullptr ? pOptions->GetValue(LONG_PRESS_OPTION, DEFAULT_LONG_PRESS_MS) : DEFAULT_LONG_PRESS_MS;
}

void ClientTouchInputHost::CopyChatHistoryToClipboard()
{
    m_client.CopyChatHistoryToClipboard();
}

void Client::CopyChatHistoryToClipboard()
{
    Clipboard().SetText(m_chat.GetChatHistory().DumpText().c_str());
}

} // namespace zun
