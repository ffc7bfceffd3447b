// Route steps, placement, hit marks and head bars of players and NPCs.

#include "projects/etclient/entities/ClientEntity.h"

#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

#include <algorithm>
#include <cstdlib>

namespace zun {

namespace {

const int32_t* g_pClientEntityCycle = nullptr;

} // namespace

void ClientEntity::SetCycleSource(const int32_t* pCycle)
{
    g_pClientEntityCycle = pCycle;
}

int32_t ClientEntity::GetCycle()
{
    return g_pClientEntityCycle != nullptr ? *g_pClientEntityCycle : 0;
}

void HeadBar::AddUpdate(int32_t cycle, int32_t startFill, int32_t endFill, int32_t duration)
{
    const HeadBarUpdate update{cycle, startFill, endFill, duration};
    // The updates are in ascending cycle order: find the last one not after
    // the new cycle.
    auto after = m_updates.end();
    for (auto it = m_updates.begin(); it != m_updates.end(); ++it) {
        if (it->m_startCycle == cycle) {
            it->m_startFill = startFill;
            it->m_endFill = endFill;
            it->m_duration = duration;
            return;
        }
        if (it->m_startCycle <= cycle) {
            after = it;
        }
    }
    const bool full = m_updates.size() >= MAX_UPDATES;
    if (after != m_updates.end()) {
        m_updates.insert(after + 1, update);
        if (full) {
            m_updates.erase(m_updates.begin());
        }
    } else if (!full) {
        m_updates.insert(m_updates.begin(), update);
    }
}

void ClientEntity::CancelSequenceOnMove()
{
    if (m_seq != -1 && tidemark::SeqType::Get(m_seq)->standingMode == SEQ_CANCELLED_BY_MOVEMENT) {
        m_seq = -1;
    }
}

void ClientEntity::PushRouteStep(int32_t x, int32_t z, int32_t speed)
{
    if (m_routeLength < MAX_ROUTE_LENGTH) {
        ++m_routeLength;
    }
    for (int32_t i = m_routeLength; i > 0; --i) {
        m_routeX[i] = m_routeX[i - 1];
        m_routeZ[i] = m_routeZ[i - 1];
        m_routeSpeed[i] = m_routeSpeed[i - 1];
    }
    m_routeX[0] = x;
    m_routeZ[0] = z;
    m_routeSpeed[0] = static_cast<uint8_t>(speed);
}

void ClientEntity::ResetRouteAt(int32_t x, int32_t z, int32_t size)
{
    m_routeLength = 0;
    m_catchUpSteps = 0;
    m_seqRouteLength = 0;
    m_routeX[0] = x;
    m_routeZ[0] = z;
    m_fineX = x * FINE_PER_TILE + size * (FINE_PER_TILE / 2);
    m_fineZ = z * FINE_PER_TILE + size * (FINE_PER_TILE / 2);
}

void ClientEntity::Step(int32_t direction, int32_t speed)
{
    CancelSequenceOnMove();
    const int32_t d = direction & 7;
    PushRouteStep(m_routeX[0] + DIRECTION_DX[d], m_routeZ[0] + DIRECTION_DZ[d], speed);
}

void ClientEntity::PlaceAt(int32_t x, int32_t z, bool teleport)
{
    CancelSequenceOnMove();
    if (teleport || std::abs(int64_t(x) - m_routeX[0]) > MAX_WALK_DISTANCE ||
        std::abs(int64_t(z) - m_routeZ[0]) > MAX_WALK_DISTANCE) {
        ResetRouteAt(x, z, m_size);
        return;
    }
    PushRouteStep(x, z, 1);
}

bool ClientEntity::AddHitmark(int32_t type, int32_t value, int32_t type2, int32_t value2, int32_t cycle,
                              int32_t delay)
{
    bool allBusy = true;
    bool allFree = true;
    for (int32_t i = 0; i < HITMARK_SLOTS; ++i) {
        if (m_hitmarkEndCycle[i] > cycle) {
            allFree = false;
        } else {
            allBusy = false;
        }
    }
    int32_t replaceMode = -1;
    int32_t duration = 0;
    if (type >= 0) {
        const tidemark::HitmarkType& record = tidemark::HitmarkType::GetRef(type);
        replaceMode = record.replaceMode;
        duration = record.showCycles;
    }

    int32_t slot = -1;
    if (allBusy) {
        if (type < 0 || replaceMode == -1) {
            return false;
        }
        if (replaceMode == 1) {
            slot = 0;
            for (int32_t i = 1; i < HITMARK_SLOTS; ++i) {
                if (m_hitmarkValue[i] < m_hitmarkValue[slot]) {
                    slot = i;
                }
            }
            if (m_hitmarkValue[slot] >= value) {
                return false;
            }
        } else if (replaceMode == 0) {
            slot = 0;
            for (int32_t i = 1; i < HITMARK_SLOTS; ++i) {
                if (m_hitmarkEndCycle[i] < m_hitmarkEndCycle[slot]) {
                    slot = i;
                }
            }
        } else {
            slot = 0;
        }
    } else {
        if (allFree) {
            m_hitmarkNext = 0;
        }
        for (int32_t tries = 0; tries < HITMARK_SLOTS; ++tries) {
            const int32_t candidate = m_hitmarkNext;
            m_hitmarkNext = static_cast<int8_t>((m_hitmarkNext + 1) % HITMARK_SLOTS);
            if (m_hitmarkEndCycle[candidate] <= cycle) {
                slot = candidate;
                break;
            }
        }
        if (slot < 0) {
            return false;
        }
    }
    m_hitmarkType[slot] = type;
    m_hitmarkValue[slot] = value;
    m_hitmarkType2[slot] = type2;
    m_hitmarkValue2[slot] = value2;
    m_hitmarkEndCycle[slot] = cycle + delay + duration;
    return true;
}

bool ClientEntity::AddHeadBar(int32_t id, int32_t cycle, int32_t duration, int32_t delay, int32_t startFill,
                              int32_t endFill)
{
    // A bar of the type shown already takes the update: its own record
    // answers, with no look-up.
    for (const vmk::shared_ptr<HeadBar>& pBar : m_headBars) {
        if (pBar->GetType()->id == id) {
            pBar->AddUpdate(cycle + delay, startFill, endFill, duration);
            return true;
        }
    }
    vmk::shared_ptr<tidemark::HeadbarType> pType = tidemark::HeadbarType::Get(id);
    auto insertBefore = m_headBars.end();
    auto replace = m_headBars.end();
    int32_t replacePriority = pType->replacePriority;
    for (auto it = m_headBars.begin(); it != m_headBars.end(); ++it) {
        const tidemark::HeadbarType& barType = *(*it)->GetType();
        if (barType.sortOrder <= pType->sortOrder) {
            insertBefore = it;
        }
        if (barType.replacePriority > replacePriority) {
            replace = it;
            replacePriority = barType.replacePriority;
        }
    }
    const bool full = m_headBars.size() >= MAX_HEAD_BARS;
    if (full && replace == m_headBars.end()) {
        return false;
    }
    auto pBar = vmk::make_shared<HeadBar>(std::move(pType));
    pBar->AddUpdate(cycle + delay, startFill, endFill, duration);
    const auto where = insertBefore != m_headBars.end() ? insertBefore : m_headBars.begin();
    m_headBars.insert(where, std::move(pBar));
    if (full) {
        m_headBars.erase(replace);
    }
    return true;
}

void ClientEntity::RemoveHeadBar(int32_t id)
{
    m_headBars.remove_if([id](const vmk::shared_ptr<HeadBar>& pBar) { return pBar->GetType()->id == id; });
}

} // namespace zun
