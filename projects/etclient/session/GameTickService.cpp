#include "projects/etclient/session/GameTickService.h"

#include "projects/etclient/Client.h"

namespace zun {

void GameTickService::UpdateHoveredTile(Client& client)
{
    client.UpdateHoveredTile();
}

void GameTickService::RefreshFriendsChatMarks(Client& client)
{
    client.RefreshFriendsChatMarks();
}

void GameTickService::UpdateWorldMap(Client& client)
{
    client.UpdateWorldMap();
}

void GameTickService::UpdateComponentDrag(Client& client)
{
    client.UpdateTouchInteraction();
}

void GameTickService::UpdateComponentListInput(Client& client,
                                               const vmk::vector<vmk::shared_ptr<tidemark::IfType>>& list,
                                               int32_t parentId, int32_t clipLeft, int32_t clipTop,
                                               int32_t clipRight, int32_t clipBottom, int32_t offsetX,
                                               int32_t offsetY)
{
    client.UpdateComponentInput(list, parentId, clipLeft, clipTop, clipRight, clipBottom, offsetX, offsetY);
}

void GameTickService::UpdateWorldClick(Client& client)
{
    client.UpdateWorldClick();
}

} // namespace zun
