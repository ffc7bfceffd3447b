// Player moves and the clan mark.

#include "projects/etclient/entities/Player.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/PlayerAppearance.h"

#include <array>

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

vmk::shared_ptr<tidemark::ModelLit> Player::GetModel()
{
    if (m_appearance == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<tidemark::SeqType> primary;
    if (m_seq != -1 && m_seqDelay == 0) {
        primary = tidemark::SeqType::Get(m_seq);
    }
    vmk::shared_ptr<tidemark::SeqType> secondary;
    if (m_movementAnim != -1 && !m_noExtras && !(m_movementAnim == m_readyAnim && primary != nullptr)) {
        secondary = tidemark::SeqType::Get(m_movementAnim);
    }
    vmk::shared_ptr<tidemark::ModelLit> model =
        m_appearance->GetModel(primary.get(), m_seqFrame, secondary.get(), m_movementAnimFrame);
    if (model == nullptr) {
        return nullptr;
    }
    model->CalculateBounds();
    m_modelHeight = model->m_height;
    const int32_t cycle = GetCycle();
    std::array<vmk::shared_ptr<tidemark::ModelLit>, 3> parts = {model, nullptr, nullptr};
    if (!m_noExtras) {
        if (m_spotAnim != -1 && m_spotAnimFrame != -1) {
            vmk::shared_ptr<tidemark::ModelLit> effect = tidemark::EffectAnimType::Get(m_spotAnim)->GetModel(m_spotAnimFrame);
            if (effect != nullptr) {
                effect->Translate(0, -m_spotAnimHeight, 0);
                parts[1] = std::move(effect);
            }
        }
        if (m_lentLocModel != nullptr && cycle >= m_lentLocEndCycle) {
            m_lentLocModel = nullptr;
        }
        if (m_lentLocModel != nullptr && cycle >= m_lentLocStartCycle && cycle < m_lentLocEndCycle) {
            parts[2] = m_lentLocModel;
        }
    }
    // The unposed body is the cached model itself, and the marker and tint
    // below change the model: a merge or a scratch copy takes them.
    vmk::shared_ptr<tidemark::ModelLit> result;
    if (parts[1] != nullptr || parts[2] != nullptr) {
        tidemark::ModelLit* pLoc = parts[2].get();
        const int32_t dx = m_lentLocX - m_fineX;
        const int32_t dy = m_lentLocHeight - m_groundHeight;
        const int32_t dz = m_lentLocZ - m_fineZ;
        const int32_t turns = (m_orientation & 2047) / 512;
        if (pLoc != nullptr) {
            pLoc->Translate(dx, dy, dz);
            // Into the player's frame of reference, then back after the merge.
            if (turns == 1) {
                pLoc->Rotate270();
            } else if (turns == 2) {
                pLoc->Rotate180();
            } else if (turns == 3) {
                pLoc->Rotate90();
            }
        }
        result = tidemark::ModelLit::Create();
        result->ConstructMerged(parts);
        if (pLoc != nullptr) {
            if (turns == 1) {
                pLoc->Rotate90();
            } else if (turns == 2) {
                pLoc->Rotate180();
            } else if (turns == 3) {
                pLoc->Rotate270();
            }
            pLoc->Translate(-dx, -dy, -dz);
        }
    } else if (primary == nullptr && secondary == nullptr) {
        result = model->CopyForAnimation(tidemark::ModelLit::SHARE_ALPHAS);
    } else {
        result = std::move(model);
    }
    result->m_padAabb = true;
    if (m_tintAmount != 0 && cycle >= m_tintStartCycle && cycle < m_tintEndCycle) {
        result->m_tint[0] = m_tintHue;
        result->m_tint[1] = m_tintSaturation;
        result->m_tint[2] = m_tintLightness;
        result->m_tintEnabled = m_tintAmount;
    } else {
        result->m_tintEnabled = 0;
    }
    return result;
}

} // namespace zun
