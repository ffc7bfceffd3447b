// The per-tick step of players and NPCs: forced moves, the route walk,
// turning towards the wanted facing and the three animations (base
// animation, spot animation and sequence), which also queue the sounds of
// animation frames. Angles are 2048 per turn (0 south, 512 west, 1024
// north, 1536 east); positions are fine units of the build area.

#include "projects/etclient/entities/ClientEntities.h"

#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/entities/ClientEntity.h"
#include "projects/etclient/entities/EntitiesHost.h"
#include "projects/etclient/entities/EntityService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace zun {

namespace {

constexpr int32_t MOVE_ANGLE_MASK = 2047;
constexpr int32_t HALF_TURN = 1024;
constexpr int32_t FULL_TURN = 2048;
// Further than this from the next step in either axis, the entity jumps.
constexpr int32_t MAX_STEP_DISTANCE = 256;
// Before this many ticks of turning a turn that ends at once shows no turn
// animation.
constexpr int32_t SHORT_TURN_TICKS = 25;
// Player indexes in the face-entity field start here.
constexpr int32_t MOVE_FACE_PLAYER_BASE = 32768;

// The facing of a walk from (x, z) to (tx, tz); the same place keeps
// `current`.
int32_t WalkDirection(int32_t x, int32_t z, int32_t tx, int32_t tz, int32_t current)
{
    if (x < tx) {
        return z < tz ? 1280 : z == tz ? 1536 : 1792;
    }
    if (x > tx) {
        return z < tz ? 768 : z == tz ? 512 : 256;
    }
    if (z < tz) {
        return 1024;
    }
    if (z > tz) {
        return 0;
    }
    return current;
}

int32_t MoveTowards(int32_t value, int32_t target, int32_t speed)
{
    if (value < target) {
        return value + speed < target ? value + speed : target;
    }
    if (value > target) {
        return value - speed > target ? value - speed : target;
    }
    return value;
}

bool IsSeqFrameWaiting(const ClientEntity& entity)
{
    if (entity.m_seq == -1 || entity.m_seqDelay != 0) {
        return false;
    }
    return entity.m_seqFrameCycle < tidemark::SeqType::Get(entity.m_seq)->GetFrameDelay(entity.m_seqFrame);
}

// A classic sequence's frame clock: one more tick in the frame, and the
// next frame once the frame's delay has passed. True when the frame moved
// on.
bool AdvanceClassicFrame(const tidemark::SeqType& seq, int32_t& frame, int32_t& frameCycle)
{
    const int32_t before = frameCycle;
    ++frameCycle;
    if (frame < seq.GetFrameCount() && before >= seq.GetFrameDelay(frame)) {
        frameCycle = 1;
        ++frame;
        return true;
    }
    return false;
}

} // namespace

void ClientEntities::UpdatePlayerMovement(const int32_t* indexes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indexes[i];
        Player* const pPlayer = GetPlayer(static_cast<uint32_t>(index));
        if (pPlayer == nullptr) {
            continue;
        }
        const int32_t routeLength = pPlayer->m_routeLength;
        UpdateEntityMovement(*pPlayer);
        if (pPlayer->m_routeLength != routeLength) {
            m_host.GetEntityService().RunPlayerTrigger(EntityService::TRIGGER_PLAYER_MOVED, index,
                                                      EntityService::TRIGGER_BUDGET);
        }
    }
}

void ClientEntities::UpdateNpcs()
{
    for (int32_t i = 0; i < m_npcCount; ++i) {
        NPC* const pNpc = GetNpc(static_cast<uint32_t>(m_npcList[static_cast<size_t>(i)]));
        if (pNpc == nullptr) {
            continue;
        }
        const int32_t routeLength = pNpc->m_routeLength;
        UpdateEntityMovement(*pNpc);
        if (pNpc->m_routeLength != routeLength) {
            RunNpcTrigger(EntityService::TRIGGER_NPC_MOVED, *pNpc);
        }
    }
}

void ClientEntities::UpdateEntityMovement(ClientEntity& entity)
{
    const int32_t now = m_host.GetCycle();
    if (entity.m_forceMoveStartCycle < now) {
        if (entity.m_forceMoveEndCycle >= now) {
            UpdateExactMove(entity);
        } else {
            UpdatePathMove(entity);
        }
    } else {
        // Before the forced move starts the entity glides to its start.
        const int32_t remaining = std::max(entity.m_forceMoveStartCycle - now, 1);
        const int32_t half = entity.m_size * (ClientEntity::FINE_PER_TILE / 2);
        entity.m_fineX += (half + entity.m_forceMoveStartX * ClientEntity::FINE_PER_TILE - entity.m_fineX) / remaining;
        entity.m_fineZ += (half + entity.m_forceMoveStartZ * ClientEntity::FINE_PER_TILE - entity.m_fineZ) / remaining;
        entity.m_turnTicks = 0;
        entity.m_orientation = entity.m_forceMoveDirection;
        entity.m_targetOrientation = entity.m_forceMoveDirection;
    }

    const bool local = &entity == m_localPlayer.get();
    const int32_t low = local ? LOCAL_FINE_AREA_MIN : FINE_AREA_MIN;
    const int32_t high = local ? LOCAL_FINE_AREA_MAX : FINE_AREA_MAX;
    if (entity.m_fineX < low || entity.m_fineX > high || entity.m_fineZ < low || entity.m_fineZ > high) {
        // Pushed out of the area (a rebuilt area, a forced move past its
        // edge): back onto the route's destination, standing still.
        entity.m_seq = -1;
        entity.m_spotAnim = -1;
        entity.m_forceMoveStartCycle = 0;
        entity.m_forceMoveEndCycle = 0;
        entity.ResetRouteAt(entity.m_routeX[0], entity.m_routeZ[0], entity.m_size);
    }
    UpdateFacing(entity);
    UpdateEntityAnimation(entity);
}

void ClientEntities::UpdateExactMove(ClientEntity& entity)
{
    const int32_t now = m_host.GetCycle();
    // An action sequence holds the entity in place until its frame is
    // over, except on the move's last tick.
    if (now == entity.m_forceMoveEndCycle || !IsSeqFrameWaiting(entity)) {
        const int64_t half = entity.m_size * (ClientEntity::FINE_PER_TILE / 2);
        const int64_t start = entity.m_forceMoveStartCycle;
        const int64_t end = entity.m_forceMoveEndCycle;
        const int64_t span = end - start;
        if (span > 0) {
            const auto between = [&](int32_t from, int32_t to) {
                return static_cast<int32_t>(((half + from * int64_t{128}) * (end - now) +
                                             (half + to * int64_t{128}) * (now - start)) /
                                            span);
            };
            entity.m_fineX = between(entity.m_forceMoveStartX, entity.m_forceMoveEndX);
            entity.m_fineZ = between(entity.m_forceMoveStartZ, entity.m_forceMoveEndZ);
        }
    }
    entity.m_catchUpSteps = 0;
    entity.m_orientation = entity.m_forceMoveDirection;
    entity.m_targetOrientation = entity.m_forceMoveDirection;
}

void ClientEntities::UpdatePathMove(ClientEntity& entity)
{
    entity.m_movementAnim = entity.m_readyAnim;
    if (entity.m_routeLength <= 0) {
        entity.m_catchUpSteps = 0;
        return;
    }
    if (entity.m_seq != -1 && entity.m_seqDelay == 0) {
        const tidemark::SeqType& seq = *tidemark::SeqType::Get(entity.m_seq);
        if ((entity.m_seqRouteLength > 0 && seq.movingMode == 0) ||
            (entity.m_seqRouteLength <= 0 && seq.standingMode == 0)) {
            ++entity.m_catchUpSteps;
            return;
        }
    }
    const int32_t length = std::min(entity.m_routeLength, ClientEntity::ROUTE_CAPACITY);
    const size_t next = static_cast<size_t>(length - 1);
    const int32_t half = entity.m_size * (ClientEntity::FINE_PER_TILE / 2);
    const int32_t tx = entity.m_routeX[next] * ClientEntity::FINE_PER_TILE + half;
    const int32_t tz = entity.m_routeZ[next] * ClientEntity::FINE_PER_TILE + half;
    const int32_t x = entity.m_fineX;
    const int32_t z = entity.m_fineZ;
    entity.m_targetOrientation = WalkDirection(x, z, tx, tz, entity.m_targetOrientation);

    if (std::abs(tx - x) > MAX_STEP_DISTANCE || std::abs(tz - z) > MAX_STEP_DISTANCE) {
        entity.m_fineX = tx;
        entity.m_fineZ = tz;
    } else {
        int32_t turn = (entity.m_targetOrientation - entity.m_orientation) & MOVE_ANGLE_MASK;
        if (turn > HALF_TURN) {
            turn -= FULL_TURN;
        }
        int32_t anim = entity.m_walkBackAnim;
        if (turn >= -256 && turn <= 256) {
            anim = entity.m_walkAnim;
        } else if (turn >= 257 && turn <= 767) {
            anim = entity.m_walkRightAnim;
        } else if (turn >= -768 && turn <= -257) {
            anim = entity.m_walkLeftAnim;
        }
        entity.m_movementAnim = anim != -1 ? anim : entity.m_walkAnim;

        int32_t speed = 4;
        const NPC* const pNpc = entity.IsNpc() ? static_cast<const NPC*>(&entity) : nullptr;
        if (pNpc != nullptr && pNpc->m_type != nullptr && !pNpc->m_type->slowTurnWalk) {
            if (length > 2) {
                speed = 8;
            } else if (length > 1) {
                speed = 6;
            }
        } else {
            if (entity.m_orientation != entity.m_targetOrientation && entity.m_faceEntity == -1 &&
                entity.m_turnSpeed != 0) {
                speed = 2;
            }
            if (length > 3) {
                speed = 8;
            } else if (length > 2) {
                speed = 6;
            }
        }
        if (length >= 2 && entity.m_catchUpSteps > 0) {
            --entity.m_catchUpSteps;
            speed = 8;
        }
        const uint8_t routeSpeed = entity.m_routeSpeed[next];
        if (routeSpeed == 0) {
            speed >>= 1;
        } else if (routeSpeed == 2) {
            speed <<= 1;
        }
        if (speed >= 8 && (routeSpeed == 1 || routeSpeed == 2) && entity.m_movementAnim == entity.m_walkAnim &&
            entity.m_runAnim != -1) {
            entity.m_movementAnim = entity.m_runAnim;
        }
        entity.m_fineX = MoveTowards(x, tx, speed);
        entity.m_fineZ = MoveTowards(z, tz, speed);
    }
    if (entity.m_fineX == tx && entity.m_fineZ == tz) {
        entity.m_routeLength = length - 1;
        if (entity.m_seqRouteLength > 0) {
            --entity.m_seqRouteLength;
        }
    }
}

void ClientEntities::UpdateFacing(ClientEntity& entity)
{
    if (entity.m_turnSpeed == 0) {
        return;
    }
    if (entity.m_faceEntity != -1) {
        const ClientEntity* pTarget = nullptr;
        if (entity.m_faceEntity >= MOVE_FACE_PLAYER_BASE) {
            pTarget = GetPlayer(static_cast<uint32_t>(entity.m_faceEntity - MOVE_FACE_PLAYER_BASE));
        } else {
            pTarget = GetNpc(static_cast<uint32_t>(entity.m_faceEntity));
        }
        if (pTarget != nullptr) {
            const int32_t dx = entity.m_fineX - pTarget->m_fineX;
            const int32_t dz = entity.m_fineZ - pTarget->m_fineZ;
            if (dx != 0 || dz != 0) {
                const double angle = std::atan2(static_cast<double>(dx), static_cast<double>(dz));
                entity.m_targetOrientation =
                    static_cast<int32_t>(angle * FULL_TURN / (2.0 * std::numbers::pi)) & MOVE_ANGLE_MASK;
            }
        } else if (entity.m_faceEntityClear) {
            entity.m_faceEntity = -1;
            entity.m_faceEntityClear = false;
        }
    }
    if (entity.m_faceCoordAngle != -1 && (entity.m_routeLength == 0 || entity.m_catchUpSteps > 0)) {
        entity.m_targetOrientation = entity.m_faceCoordAngle;
        entity.m_faceCoordAngle = -1;
    }
    const int32_t remaining = (entity.m_targetOrientation - entity.m_orientation) & MOVE_ANGLE_MASK;
    if (remaining == 0) {
        if (entity.m_faceEntityClear) {
            entity.m_faceEntity = -1;
            entity.m_faceEntityClear = false;
        }
        entity.m_turnTicks = 0;
        return;
    }
    const int32_t ticksBefore = entity.m_turnTicks;
    ++entity.m_turnTicks;
    const int32_t step = entity.m_instantTurn ? remaining : entity.m_turnSpeed;
    bool reached = false;
    if (entity.m_instantTurn || remaining < entity.m_turnSpeed || remaining > FULL_TURN - entity.m_turnSpeed) {
        entity.m_orientation = entity.m_targetOrientation;
        reached = true;
    } else if (remaining <= HALF_TURN) {
        entity.m_orientation += step;
    } else {
        entity.m_orientation -= step;
    }
    if (!entity.m_instantTurn && !(reached && ticksBefore < SHORT_TURN_TICKS) &&
        entity.m_movementAnim == entity.m_readyAnim) {
        const int32_t turnAnim = remaining <= HALF_TURN ? entity.m_turnRightAnim : entity.m_turnLeftAnim;
        entity.m_movementAnim = turnAnim != -1 ? turnAnim : entity.m_walkAnim;
    }
    entity.m_orientation &= MOVE_ANGLE_MASK;
    entity.m_instantTurn = false;
}

void ClientEntities::UpdateEntityAnimation(ClientEntity& entity)
{
    const int32_t now = m_host.GetCycle();
    EntityService& sounds = m_host.GetEntityService();
    entity.m_seqFlag = 0;

    if (entity.m_movementAnim != -1) {
        const vmk::shared_ptr<tidemark::SeqType> pSeq = tidemark::SeqType::Get(entity.m_movementAnim);
        const tidemark::SeqType& seq = *pSeq;
        if (seq.UsesSkeleton()) {
            ++entity.m_movementAnimFrame;
            if (entity.m_movementAnimFrame >= seq.GetSkeletalLength()) {
                entity.m_movementAnimFrame = 0;
                entity.m_movementAnimFrameCycle = 0;
            }
            sounds.QueueSequenceSoundByFrame(seq, entity.m_movementAnimFrame, entity.m_fineX, entity.m_fineZ);
        } else if (seq.GetFrameCount() == 0) {
            entity.m_movementAnim = -1;
        } else {
            if (AdvanceClassicFrame(seq, entity.m_movementAnimFrame, entity.m_movementAnimFrameCycle) &&
                entity.m_movementAnimFrame < seq.GetFrameCount()) {
                sounds.QueueSequenceSound(seq, entity.m_movementAnimFrame, entity.m_fineX, entity.m_fineZ);
            }
            if (entity.m_movementAnimFrame >= seq.GetFrameCount()) {
                entity.m_movementAnimFrame = 0;
                entity.m_movementAnimFrameCycle = 0;
                sounds.QueueSequenceSound(seq, 0, entity.m_fineX, entity.m_fineZ);
            }
        }
    }

    if (entity.m_spotAnim != -1 && now >= entity.m_spotAnimStartCycle) {
        if (entity.m_spotAnimFrame < 0) {
            entity.m_spotAnimFrame = 0;
        }
        const int32_t seqId = tidemark::EffectAnimType::Get(entity.m_spotAnim)->seqId;
        if (seqId == -1) {
            entity.m_spotAnim = -1;
        } else {
            const vmk::shared_ptr<tidemark::SeqType> pSeq = tidemark::SeqType::Get(seqId);
            const tidemark::SeqType& seq = *pSeq;
            if (seq.UsesSkeleton()) {
                ++entity.m_spotAnimFrame;
                if (entity.m_spotAnimFrame >= seq.GetSkeletalLength()) {
                    entity.m_spotAnim = -1;
                } else {
                    sounds.QueueSequenceSoundByFrame(seq, entity.m_spotAnimFrame, entity.m_fineX, entity.m_fineZ);
                }
            } else if (seq.GetFrameCount() == 0) {
                entity.m_spotAnim = -1;
            } else {
                if (AdvanceClassicFrame(seq, entity.m_spotAnimFrame, entity.m_spotAnimFrameCycle) &&
                    entity.m_spotAnimFrame < seq.GetFrameCount()) {
                    sounds.QueueSequenceSound(seq, entity.m_spotAnimFrame, entity.m_fineX, entity.m_fineZ);
                }
                if (entity.m_spotAnimFrame >= seq.GetFrameCount()) {
                    entity.m_spotAnim = -1;
                }
            }
        }
    }

    if (entity.m_seq != -1 && entity.m_seqDelay <= 1) {
        const vmk::shared_ptr<tidemark::SeqType> pSeq = tidemark::SeqType::Get(entity.m_seq);
        const tidemark::SeqType& seq = *pSeq;
        // A sequence that waits for the walk to end holds while a route is
        // left and no forced move runs.
        if (seq.movingMode == 1 && entity.m_seqRouteLength > 0 && entity.m_forceMoveStartCycle <= now &&
            entity.m_forceMoveEndCycle < now) {
            entity.m_seqDelay = 1;
            return;
        }
        if (entity.m_seqDelay == 0) {
            // The loop rule: back by the loop offset, and on while the loops
            // allow and the frame lies inside the sequence.
            const auto loop = [&](int32_t length, bool skeletal) {
                entity.m_seqFrame -= seq.loopOffset;
                ++entity.m_seqLoops;
                if (entity.m_seqLoops < seq.maxLoops && entity.m_seqFrame >= 0 && entity.m_seqFrame < length) {
                    if (skeletal) {
                        sounds.QueueSequenceSoundByFrame(seq, entity.m_seqFrame, entity.m_fineX, entity.m_fineZ);
                    } else {
                        sounds.QueueSequenceSound(seq, entity.m_seqFrame, entity.m_fineX, entity.m_fineZ);
                    }
                } else {
                    entity.m_seq = -1;
                }
            };
            if (seq.UsesSkeleton()) {
                ++entity.m_seqFrame;
                // An action runs over its skeletal animation's own frames
                // (the base and spot animations over the sequence's range);
                // until the animation has arrived, over the range.
                const vmk::shared_ptr<tidemark::SkeletalAnim> pAnim =
                    tidemark::SeqType::GetSkeletalAnimById(seq.skeletalAnimId);
                const int32_t length = pAnim != nullptr ? pAnim->GetLength() : seq.GetSkeletalLength();
                if (entity.m_seqFrame < length) {
                    sounds.QueueSequenceSoundByFrame(seq, entity.m_seqFrame, entity.m_fineX, entity.m_fineZ);
                } else {
                    loop(length, true);
                }
            } else {
                const int32_t count = seq.GetFrameCount();
                if (AdvanceClassicFrame(seq, entity.m_seqFrame, entity.m_seqFrameCycle) && entity.m_seqFrame < count) {
                    sounds.QueueSequenceSound(seq, entity.m_seqFrame, entity.m_fineX, entity.m_fineZ);
                }
                if (entity.m_seqFrame >= count) {
                    loop(count, false);
                }
                entity.m_seqFlag = seq.extendsFootprint ? 1 : 0;
            }
        }
    }
    if (entity.m_seqDelay > 0) {
        --entity.m_seqDelay;
    }
}

} // namespace zun
