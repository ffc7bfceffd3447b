// The client's minimenu: made by the loading stage, drawn over the in-game
// frame, and its actions handed to the client's executor.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

namespace {
constexpr int32_t CLIENT_MESSAGE_CONTINUE = 39;
constexpr int32_t LOGIN_ATTACK_MODE = 3;
} // namespace

void Client::CreateMinimenu(vmk::shared_ptr<tidemark::PixFont> pFont,
                            vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> crossSprites)
{
    vmk::shared_ptr<Minimenu::SpriteSet> pCross;
    if (!crossSprites.empty()) {
        pCross = vmk::make_shared<Minimenu::SpriteSet>(std::move(crossSprites));
    }
    const bool rowBackgrounds = m_minimenuHost.IsMobileLayout();
    m_pMinimenu = vmk::make_unique<Minimenu>(m_minimenuHost, std::move(pFont), std::move(pCross), rowBackgrounds);
    m_pMinimenu->Reset();
}

void Client::SendContinue(int32_t combinedId, int32_t subId)
{
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_CONTINUE, pConnection->GetOutboundCipher());
    message.p.PutUInt16LEAdd(uint32_t(subId) & 0xFFFF);
    message.p.PutInt32LE(combinedId);
    pConnection->Send(message);
}

void Client::RunQueuedMinimenuAction()
{
    const MinimenuEntry* pQueued = Minimenu::GetQueuedAction();
    if (pQueued == nullptr) {
        return;
    }
    const MinimenuEntry entry = *pQueued;
    Minimenu::ClearQueuedAction();
    const MinimenuTargetPart target{entry.target, entry.subjectTypecode, entry.subjectCount};
    DoMinimenuAction(entry.param0, entry.param1, entry.action, entry.identifier, target, entry.GetComponent());
}

void Client::UpdateMinimenu()
{
    RunQueuedMinimenuAction();
    if (m_pMinimenu == nullptr) {
        return;
    }
    // The interface input reset a closed menu before adding this tick's
    // entries.
    m_pMinimenu->Update();
    m_drawing.GetInterfaceDraw().m_minimenuOpen = m_pMinimenu->IsOpen();
}

void Client::ResetMinimenu(bool login)
{
    if (m_pMinimenu == nullptr) {
        return;
    }
    m_pMinimenu->Reset();
    if (login) {
        m_pMinimenu->SetTargetModeFlag(false);
        m_pMinimenu->SetPlayerAttackOption(LOGIN_ATTACK_MODE);
        m_pMinimenu->SetNpcAttackOption(LOGIN_ATTACK_MODE);
        m_pMinimenu->ClearPlayerOptions();
    }
}

bool Client::IsLocPresent(int32_t x, int32_t z, uint64_t typecode)
{
    if (uint32_t(x) >= uint32_t(BUILD_AREA_SIZE) || uint32_t(z) >= uint32_t(BUILD_AREA_SIZE)) {
        return false;
    }
    const LocSlot slot = GetLocAt(GetCurrentLevel(), x, z, tidemark::TypeCode::GetLayer(typecode));
    return slot.m_id >= 0 && slot.m_id == tidemark::TypeCode::GetId(typecode);
}

void Client::DrawMinimenu(tidemark::Pix2D& canvas)
{
    if (m_pMinimenu == nullptr) {
        return;
    }
    if (m_pMinimenu->IsOpen()) {
        m_pMinimenu->Draw(canvas);
    }
    m_pMinimenu->DrawClickFeedback(canvas);
}

} // namespace zun
