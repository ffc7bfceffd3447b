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

void GameTickService::UpdateComponentDrag(Client& client)
{
    client.UpdateTouchInteraction();
}

void GameTickService::UpdateWorldClick(Client& client)
{
    client.UpdateWorldClick();
}

} // namespace zun
