#include "projects/etclient/worldmap/ClientWorldMap.h"

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

ClientWorldMap::ClientWorldMap() = default;

ClientWorldMap::~ClientWorldMap() = default;

void ClientWorldMap::Create(Client& client)
{
    tidemark::Xr4* pWorldMap = client.GetArchive(WORLD_MAP_ARCHIVE);
    tidemark::Xr4* pMapData = client.GetArchive(MAP_DATA_ARCHIVE);
    tidemark::Xr4* pGround = client.GetArchive(GROUND_IMAGE_ARCHIVE);
    if (pWorldMap == nullptr || pMapData == nullptr || pGround == nullptr || m_pManager) {
        return;
    }
    m_pClient = &client;
    vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> fonts;
    for (int32_t id = 3; id <= 5; ++id) {
        fonts[id] = client.GetFontById(id);
    }
    auto pScenes = vmk::make_shared<tidemark::WorldMapManager::SceneSprites>();
    const int32_t sceneSheet = client.GetGraphicsDefaults().m_spriteIds[MAP_SCENE_DEFAULTS_ITEM];
    if (tidemark::Xr4* pSprites = client.GetArchive(SPRITE_ARCHIVE); pSprites != nullptr && sceneSheet >= 0) {
        *pScenes = tidemark::IndexedSprite::LoadAll(*pSprites, sceneSheet, 0);
    }
    m_pManager = vmk::make_unique<tidemark::WorldMapManager>(*pWorldMap, *pMapData, *pGround,
                                                              client.GetFontById(TEXT_FONT), fonts, pScenes, *this);
    m_pManager->SetTextures(client.GetTextureSet());
    m_pManager->m_showCoordinate = client.IsShowingCoord();
}

int64_t ClientWorldMap::GetCurrentTimeMs()
{
    return Client::NowMs();
}

int32_t ClientWorldMap::GetPrivilegeLevel() const
{
    return m_pClient != nullptr ? m_pClient->GetSession().GetRightsLevel() : 0;
}

bool ClientWorldMap::IsKeyHeld(int32_t keyCode) const
{
    if (m_pClient == nullptr || keyCode < 0 || keyCode >= tidemark::TouchInputController::KEY_CODE_COUNT) {
        return false;
    }
    return m_pClient->GetTouchInput().m_keyHeld[keyCode] != 0;
}

bool ClientWorldMap::IsMembersWorld() const
{
    return m_pClient != nullptr && m_pClient->GetConfig().IsMembers();
}

void ClientWorldMap::GetPressOrigin(int32_t& x, int32_t& y) const
{
    x = m_pressOriginX;
    y = m_pressOriginY;
}

void ClientWorldMap::RunElementHook(int32_t event, int32_t elementId, const game::Coord& world,
                                    const game::Coord& map, std::span<const int32_t> ints)
{
    if (m_pClient == nullptr) {
        return;
    }
    HookRequest request;
    request.m_triggerKind = event;
    request.m_args.push_back(tidemark::HookArg::MapPos(tidemark::HookMapPos{elementId, world, map}));
    for (const int32_t value : ints) {
        request.m_args.push_back(tidemark::HookArg::Integer(value));
    }
    m_pClient->GetScripts().GetRunner().RunScript(request, tidemark::WorldMapManager::HOOK_BUDGET);
}

bool ClientWorldMap::AddMinimenuEntry(std::string_view option, std::string_view target, int32_t first,
                                      int32_t second, int32_t action, int32_t identifier)
{
    Minimenu* pMinimenu = m_pClient != nullptr ? m_pClient->GetMinimenu() : nullptr;
    if (pMinimenu == nullptr) {
        return false;
    }
    MinimenuSubject subject;
    subject.m_target = vmk::string(target);
    return pMinimenu->AddEntry(option, subject, first, second, action, identifier, 0);
}

void ClientWorldMap::SendMapTap(int32_t packedCoord)
{
    tidemark::ServerConnection* pConnection = m_pClient != nullptr ? m_pClient->GetServerConnection() : nullptr;
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(TAP_MESSAGE, pConnection->GetOutboundCipher());
    message.p.PutInt32ME(packedCoord);
    pConnection->Send(message);
}

void ClientWorldMap::SendFocusPosition(int32_t x, int32_t z, int32_t level)
{
    if (m_pClient != nullptr) {
        m_pClient->SendFocusPosition(x, z, level, 0);
    }
}

} // namespace zun
