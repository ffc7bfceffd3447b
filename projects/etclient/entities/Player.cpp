// Player moves and the clan mark.

#include "projects/etclient/entities/Player.h"

#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/PlayerAppearance.h"

namespace zun {

namespace {

// The build area's side in tiles.
constexpr int32_t AREA_SIZE = 104;

bool InArea(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value < high;
}

} // namespace

Player::Player() = default;
Player::~Player() = default;

int32_t Player::GetSize() const
{
    if (m_appearance == nullptr || m_appearance->m_npcId == -1) {
        return 1;
    }
    return tidemark::NpcType::Get(m_appearance->m_npcId)->size;
}

void Player::Teleport(int32_t x, int32_t z)
{
    ResetRouteAt(x, z, GetSize());
}

void Player::MoveTo(int32_t x, int32_t z, int32_t speed, EntityService& services)
{
    CancelSequenceOnMove();
    m_faceCoordAngle = -1;
    if (!InArea(x, 0, AREA_SIZE) || !InArea(z, 0, AREA_SIZE) || !InArea(m_routeX[0], 0, AREA_SIZE) ||
        !InArea(m_routeZ[0], 0, AREA_SIZE)) {
        Teleport(x, z);
        return;
    }
    if (speed == SPEED_RUN) {
        AddRunPath(x, z, speed, services);
    }
    PushRouteStep(x, z, speed);
}

void Player::AddRunPath(int32_t x, int32_t z, int32_t speed, EntityService& services)
{
    const int32_t size = GetSize();
    const int32_t limit = AREA_SIZE - size;
    if (!InArea(m_routeX[0], size, limit) || !InArea(m_routeZ[0], size, limit) || !InArea(x, size, limit) ||
        !InArea(z, size, limit)) {
        return;
    }
    EntityService::Route route;
    services.FindRoute(m_routeX[0], m_routeZ[0], x, z, size, m_level, route);
    if (route.size() < 2) {
        return;
    }
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        PushRouteStep(route[i].first, route[i].second, speed);
    }
}

void Player::UpdateClanStatus(EntityService& services)
{
    // A player whose name has not arrived yet is nobody's member.
    if (!m_hasName) {
        m_clanStatus = MARK_NO;
        return;
    }
    const bool member =
        services.IsClanChannelMember(0, m_displayName) || services.IsClanChannelMember(1, m_displayName);
    m_clanStatus = member ? MARK_YES : MARK_NO;
}

} // namespace zun
