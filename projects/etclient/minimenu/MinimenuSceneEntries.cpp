// The minimenu entries of the world under the pointer: "Walk here", then
// what the last world draw picked there (players, NPCs, locs and ground
// objects) with their ops, "Use" and target lines, examines and the
// script-set extra options.

#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/util/ComponentText.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/minimenu/Minimenu.h"


namespace zun {

namespace {

constexpr uint32_t SCENE_LOC_COLOUR = 0x00FFFF;
constexpr uint32_t SCENE_NPC_COLOUR = 0xFFFF00;
constexpr uint32_t SCENE_OBJECT_COLOUR = 0xFF9040;
constexpr uint32_t SCENE_PLAYER_COLOUR = 0xFFFFFF;
constexpr int32_t SCENE_TILE_CENTRE = 0x40;
constexpr int32_t SCENE_USE_ITEM_MODE = 1;

// The extra-option categories.
constexpr int32_t EXTRA_NPC = 0;
constexpr int32_t EXTRA_LOC = 1;
constexpr int32_t EXTRA_OBJECT = 2;
constexpr int32_t EXTRA_PLAYER = 3;
constexpr int32_t EXTRA_TILE = 4;

// Target flags: what a target mode may aim at.
constexpr int32_t TARGET_GROUND_OBJECTS = 1;
constexpr int32_t TARGET_NPCS = 2;
constexpr int32_t TARGET_LOCS = 4;
constexpr int32_t TARGET_PLAYERS = 8;

// Appends "<col=" + the colour in lower-case hex without leading zeros +
// ">", without a temporary string or a format pass (every line of a crowded
// tile has one or two).
void AppendSceneColourTag(vmk::string& text, uint32_t colour)
{
    colour &= 0xFFFFFF;
    char digits[8];
    int32_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[colour & 0xF];
        colour >>= 4;
    } while (colour != 0);
    text.append("<col=");
    while (count > 0) {
        text.push_back(digits[--count]);
    }
    text.push_back('>');
}

// Appends the value in decimal, as "%d" writes it, without a format pass.
void AppendSceneNumber(vmk::string& text, int32_t value)
{
    char digits[12];
    int32_t count = 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        text.push_back('-');
    }
    while (count > 0) {
        text.push_back(digits[--count]);
    }
}

bool IsAttackText(std::string_view text)
{
    constexpr std::string_view ATTACK = "Attack";
    if (text.size() != ATTACK.size()) {
        return false;
    }
    // ASCII letters in either case (the locale plays no part).
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        const char wanted = ATTACK[i] >= 'A' && ATTACK[i] <= 'Z' ? char(ATTACK[i] - 'A' + 'a') : ATTACK[i];
        if (lower != wanted) {
            return false;
        }
    }
    return true;
}

bool IsTileCentre(int32_t fineX, int32_t fineZ)
{
    return (fineX & 0x7F) == SCENE_TILE_CENTRE && (fineZ & 0x7F) == SCENE_TILE_CENTRE;
}

} // namespace

uint32_t Minimenu::CombatLevelColour(int32_t otherLevel, int32_t ownLevel)
{
    const int64_t d = int64_t(ownLevel) - otherLevel;
    if (d <= -10) {
        return 0xFF0000;
    }
    if (d <= -7) {
        return 0xFF3000;
    }
    if (d <= -4) {
        return 0xFF7000;
    }
    if (d <= -1) {
        return 0xFFB000;
    }
    if (d == 0) {
        return 0xFFFF00;
    }
    if (d <= 3) {
        return 0xC0FF00;
    }
    if (d <= 6) {
        return 0x80FF00;
    }
    if (d <= 9) {
        return 0x40FF00;
    }
    return 0x00FF00;
}

vmk::string Minimenu::CombatLevelColourTag(int32_t otherLevel, int32_t ownLevel)
{
    return tidemark::MakeColourTag(int32_t(CombatLevelColour(otherLevel, ownLevel)));
}

bool Minimenu::IsExtended() const
{
    return m_extendedEntries || m_host.IsTouchExtended();
}

void Minimenu::SetWalkTargetText(std::string_view text)
{
    for (int32_t i = 0; i < m_count; ++i) {
        MinimenuEntry& entry = EntryAt(i);
        if (entry.action == CODE_WALK) {
            entry.target.clear();
            AppendSceneColourTag(entry.target, SCENE_PLAYER_COLOUR);
            entry.target.append(text);
            return;
        }
    }
}

void Minimenu::AddSceneEntries(int32_t x, int32_t y)
{
    if (m_open) {
        return;
    }
    const MinimenuSelectedItem selected = m_host.GetSelectedItem();
    m_sceneUseMode = selected.m_active ? SCENE_USE_ITEM_MODE : 0;
    m_sceneUseName.assign(selected.m_name);
    const MinimenuSceneContext context = m_host.GetSceneContext();
    m_sceneLevel = context.m_level;
    m_sceneBaseX = context.m_baseX;
    m_sceneBaseZ = context.m_baseZ;
    m_sceneLocalIndex = context.m_localPlayerIndex;
    m_sceneLocalCombat = context.m_localCombatLevel;
    m_sceneLocalTeam = context.m_localTeam;
    m_sceneFollowerIndex = context.m_followerNpcIndex;

    if (m_sceneUseMode == 0 && !m_targetMode) {
        MinimenuSubject tile;
        tile.m_kind = MinimenuSubject::KIND_TILE;
        AddEntry("Walk here", tile, x, y, CODE_WALK, 0, 0);
        if (IsExtended()) {
            for (const auto& [key, option] : m_extraOptions[EXTRA_TILE]) {
                AddEntry(option.m_text, tile, option.m_value, 0, 1854, 0, MinimenuEntry::FLAG_EXTRA_OPTION);
            }
        }
    }

    int32_t screenX = x;
    int32_t screenY = y;
    m_host.CanvasToScreen(x, y, screenX, screenY);
    const tidemark::MousePick* pPick = m_host.GetMousePick();
    if (pPick == nullptr) {
        SortEntries();
        return;
    }
    if ((m_host.IsMobileLayout() || m_pickCheck) && !pPick->IsAt(screenX, screenY)) {
        // The pick list belongs to another pointer position: only the tile's
        // entries stand. Sorted all the same, so that "Walk here" stays the
        // default over the tile's extra options.
        m_pickStale = true;
        m_pickCheck = false;
        SortEntries();
        return;
    }
    m_pickStale = false;

    uint64_t previous = 0;
    for (int32_t n = 0; n < pPick->GetCount(); ++n) {
        const uint64_t typecode = pPick->GetTypecode(n);
        if (n > 0 && typecode == previous) {
            continue;
        }
        previous = typecode;
        const int32_t tileX = pPick->GetX(n);
        const int32_t tileZ = pPick->GetZ(n);
        const int32_t id = pPick->GetId(n);
        switch (pPick->GetKind(n)) {
        case tidemark::TypeCode::KIND_PLAYER: {
            MinimenuScenePlayer& player = m_scenePlayer[0];
            if (m_count >= ENTITY_BUILDER_LIMIT || !m_host.GetScenePlayer(id, player)) {
                break;
            }
            if (IsTileCentre(player.m_fineX, player.m_fineZ)) {
                AddColocatedNpcEntries(player.m_fineX, player.m_fineZ, -1, tileX, tileZ);
                AddColocatedPlayerEntries(player.m_fineX, player.m_fineZ, id, tileX, tileZ);
            }
            if (id != m_sceneLocalIndex) {
                AddPlayerEntries(player, id, tileX, tileZ);
            }
            break;
        }
        case tidemark::TypeCode::KIND_NPC: {
            MinimenuSceneNpc& npc = m_sceneNpc[0];
            if (m_count >= ENTITY_BUILDER_LIMIT || !m_host.GetSceneNpc(id, npc)) {
                break;
            }
            if (npc.m_hasType && npc.m_size == 1 && IsTileCentre(npc.m_fineX, npc.m_fineZ)) {
                AddColocatedNpcEntries(npc.m_fineX, npc.m_fineZ, id, tileX, tileZ);
                AddColocatedPlayerEntries(npc.m_fineX, npc.m_fineZ, -1, tileX, tileZ);
            }
            AddNpcEntries(npc, id, tileX, tileZ);
            break;
        }
        case tidemark::TypeCode::KIND_LOC: AddLocEntries(typecode, id, tileX, tileZ); break;
        case tidemark::TypeCode::KIND_OBJECT: AddGroundObjectEntries(tileX, tileZ); break;
        default: break;
        }
    }
    SortEntries();
}

void Minimenu::AddLocEntries(uint64_t typecode, int32_t id, int32_t x, int32_t z)
{
    MinimenuSceneLoc& loc = m_sceneLoc;
    if (!m_host.GetSceneLoc(x, z, typecode, loc)) {
        return;
    }
    m_sceneName.clear();
    AppendSceneColourTag(m_sceneName, SCENE_LOC_COLOUR);
    m_sceneName.append(loc.m_name);

    MinimenuSubject& subject = m_sceneSubject;
    subject.m_kind = MinimenuSubject::KIND_LOC;
    subject.m_typecode = int64_t(typecode);
    subject.m_count = 0;
    if (m_sceneUseMode == SCENE_USE_ITEM_MODE) {
        subject.m_target.assign(m_sceneUseName);
        subject.m_target.append(" -> ");
        subject.m_target.append(m_sceneName);
        AddEntry("Use", subject, x, z, 1, id, 0);
    } else if (!m_targetMode) {
        static constexpr int32_t LOC_OP_CODES[MinimenuSceneLoc::OP_COUNT] = {3, 4, 5, 6, 1001};
        subject.m_target.assign(m_sceneName);
        for (int32_t i = MinimenuSceneLoc::OP_COUNT - 1; i >= 0; --i) {
            if (!loc.m_ops[size_t(i)].empty()) {
                AddEntry(loc.m_ops[size_t(i)], subject, x, z, LOC_OP_CODES[i], id, 0);
            }
        }
        if (IsExtended()) {
            // The tile in absolute coordinates, packed as a coordinate.
            const int32_t packed = int32_t((uint32_t(m_sceneLevel) & 3) << 28 |
                                           (uint32_t(m_sceneBaseX + x) & 0x3FFF) << 14 |
                                           (uint32_t(m_sceneBaseZ + z) & 0x3FFF));
            for (const auto& [key, option] : m_extraOptions[EXTRA_LOC]) {
                AddEntry(option.m_text, subject, option.m_value, packed, 1851, id, MinimenuEntry::FLAG_EXTRA_OPTION);
            }
        }
        AddEntry("Examine", subject, x, z, 1002, loc.m_typeId, 0);
    } else if ((m_targetFlags & TARGET_LOCS) != 0) {
        subject.m_target.assign(m_targetName);
        subject.m_target.append(" -> ");
        subject.m_target.append(m_sceneName);
        AddEntry(m_targetVerb, subject, x, z, 2, id, 0);
    }
}

void Minimenu::AddGroundObjectEntries(int32_t x, int32_t z)
{
    MinimenuSceneObject& object = m_sceneObject;
    MinimenuSubject& subject = m_sceneSubject;
    const int32_t count = m_host.GetGroundObjectCount(m_sceneLevel, x, z);
    for (int32_t i = 0; i < count; ++i) {
        if (!m_host.GetGroundObject(m_sceneLevel, x, z, i, object)) {
            continue;
        }
        const int32_t objId = object.m_id;
        subject.m_kind = MinimenuSubject::KIND_OBJECT;
        subject.m_typecode =
            int64_t(tidemark::TypeCode::Make(x, z, m_sceneLevel, tidemark::TypeCode::KIND_OBJECT, false, objId));
        subject.m_count = object.m_count;
        m_sceneName.clear();
        AppendSceneColourTag(m_sceneName, SCENE_OBJECT_COLOUR);
        m_sceneName.append(object.m_name);
        if (m_sceneUseMode == SCENE_USE_ITEM_MODE) {
            subject.m_target.assign(m_sceneUseName);
            subject.m_target.append(" -> ");
            subject.m_target.append(m_sceneName);
            AddEntry("Use", subject, x, z, 16, objId, 0);
        } else if (!m_targetMode) {
            subject.m_target.assign(m_sceneName);
            const auto addOp = [&](int32_t op, int32_t code) {
                if (!object.m_ops[size_t(op)].empty()) {
                    AddEntry(object.m_ops[size_t(op)], subject, x, z, code, objId, 0);
                }
            };
            addOp(4, 22);
            addOp(3, 21);
            if (object.m_ops[2].empty() || !object.m_hasGroundOps) {
                AddEntry("Take", subject, x, z, 20, objId, 0);
            } else {
                AddEntry(object.m_ops[2], subject, x, z, 20, objId, 0);
            }
            addOp(1, 19);
            addOp(0, 18);
            if (IsExtended()) {
                for (const auto& [key, option] : m_extraOptions[EXTRA_OBJECT]) {
                    AddEntry(option.m_text, subject, option.m_value, 0, 1852, 0, MinimenuEntry::FLAG_EXTRA_OPTION);
                }
            }
            AddEntry("Examine", subject, x, z, 1004, objId, 0);
        } else if ((m_targetFlags & TARGET_GROUND_OBJECTS) != 0) {
            subject.m_target.assign(m_targetName);
            subject.m_target.append(" -> ");
            subject.m_target.append(m_sceneName);
            AddEntry(m_targetVerb, subject, x, z, 17, objId, 0);
        }
    }
}

void Minimenu::AddNpcEntries(const MinimenuSceneNpc& npc, int32_t npcIndex, int32_t x, int32_t z)
{
    if (m_count >= ENTITY_BUILDER_LIMIT) {
        return;
    }
    if (!npc.m_hasType) {
        GetWarnings().Warn("NPC %d has no type: no entries", npcIndex);
        return;
    }
    if (!npc.m_resolved || !npc.m_interactive) {
        return;
    }
    if (npc.m_follower && npcIndex != m_sceneFollowerIndex) {
        return;
    }
    MinimenuSubject& subject = m_sceneSubject;
    subject.m_kind = MinimenuSubject::KIND_NPC;
    subject.m_typecode =
        int64_t(tidemark::TypeCode::Make(x, z, m_sceneLevel, tidemark::TypeCode::KIND_NPC, false, npcIndex));
    subject.m_count = 0;

    // The coloured name: a type without a level (0, or -1 when its record
    // gives none) or an NPC shown without one has no level text.
    m_sceneName.clear();
    AppendSceneColourTag(m_sceneName, SCENE_NPC_COLOUR);
    m_sceneName.append(npc.m_name);
    if (npc.m_typeCombatLevel > 0 && npc.m_shownLevel != 0) {
        const int32_t level = npc.m_shownLevel == -1 ? npc.m_typeCombatLevel : npc.m_shownLevel;
        AppendSceneColourTag(m_sceneName, CombatLevelColour(level, m_sceneLocalCombat));
        m_sceneName.append("  (level-");
        AppendSceneNumber(m_sceneName, level);
        m_sceneName.append(")");
    }

    const bool followerLow = npc.m_follower && m_followerOpsLow;
    if (followerLow) {
        subject.m_target.assign(m_sceneName);
        AddEntry("Examine", subject, x, z, 1003, npcIndex, 0);
    }
    if (m_sceneUseMode == SCENE_USE_ITEM_MODE) {
        subject.m_target.assign(m_sceneUseName);
        subject.m_target.append(" -> ");
        subject.m_target.append(m_sceneName);
        AddEntry("Use", subject, x, z, 7, npcIndex, 0);
        return;
    }
    if (m_targetMode) {
        if ((m_targetFlags & TARGET_NPCS) != 0) {
            subject.m_target.assign(m_targetName);
            subject.m_target.append(" -> ");
            subject.m_target.append(m_sceneName);
            AddEntry(m_targetVerb, subject, x, z, 8, npcIndex, 0);
        }
        return;
    }
    subject.m_target.assign(m_sceneName);
    const int32_t offset = followerLow ? PRIORITY_OFFSET : 0;
    // Which ops attack, read once for both passes.
    bool attacks[MinimenuSceneNpc::OP_COUNT];
    for (int32_t i = 0; i < MinimenuSceneNpc::OP_COUNT; ++i) {
        attacks[i] = IsAttackText(npc.m_ops[size_t(i)]);
    }
    for (int32_t i = MinimenuSceneNpc::OP_COUNT - 1; i >= 0; --i) {
        const vmk::string& op = npc.m_ops[size_t(i)];
        if (!op.empty() && !attacks[i]) {
            AddEntry(op, subject, x, z, 9 + i + offset, npcIndex, 0);
        }
    }
    for (int32_t i = MinimenuSceneNpc::OP_COUNT - 1; i >= 0; --i) {
        const vmk::string& op = npc.m_ops[size_t(i)];
        if (!attacks[i]) {
            continue;
        }
        int32_t attackOffset = 0;
        switch (m_npcAttackMode) {
        case 0: attackOffset = npc.m_typeCombatLevel > m_sceneLocalCombat ? PRIORITY_OFFSET : 0; break;
        case 1: attackOffset = PRIORITY_OFFSET; break;
        case 3: continue;
        default: attackOffset = 0; break;
        }
        AddEntry(op, subject, x, z, 9 + i + attackOffset, npcIndex, 0);
    }
    if (IsExtended()) {
        for (const auto& [key, option] : m_extraOptions[EXTRA_NPC]) {
            AddEntry(option.m_text, subject, option.m_value, 0, 1850, npcIndex, MinimenuEntry::FLAG_EXTRA_OPTION);
        }
    }
    if (!followerLow) {
        AddEntry("Examine", subject, x, z, 1003, npcIndex, 0);
    }
}

void Minimenu::AddPlayerEntries(const MinimenuScenePlayer& player, int32_t playerIndex, int32_t x, int32_t z)
{
    if (playerIndex == m_sceneLocalIndex || !player.m_ready || m_count >= ENTITY_BUILDER_LIMIT) {
        return;
    }
    MinimenuSubject& subject = m_sceneSubject;
    subject.m_kind = MinimenuSubject::KIND_PLAYER;
    subject.m_typecode =
        int64_t(tidemark::TypeCode::Make(x, z, m_sceneLevel, tidemark::TypeCode::KIND_PLAYER, false, playerIndex));
    subject.m_count = 0;

    // The plain name (no colour yet): "Walk here" takes it too.
    vmk::string& name = m_sceneLine;
    name.assign(player.m_name);
    if (player.m_skillTotal != 0) {
        name.append("  (skill-");
        AppendSceneNumber(name, player.m_skillTotal);
        name.append(")");
    } else {
        AppendSceneColourTag(name, CombatLevelColour(player.m_combatLevel, m_sceneLocalCombat));
        name.append("  (level-");
        AppendSceneNumber(name, player.m_combatLevel);
        name.append(")");
    }
    m_sceneName.clear();
    AppendSceneColourTag(m_sceneName, SCENE_PLAYER_COLOUR);
    m_sceneName.append(name);

    if (m_sceneUseMode == SCENE_USE_ITEM_MODE) {
        subject.m_target.assign(m_sceneUseName);
        subject.m_target.append(" -> ");
        subject.m_target.append(m_sceneName);
        AddEntry("Use", subject, x, z, 14, playerIndex, 0);
    } else if (m_targetMode) {
        if ((m_targetFlags & TARGET_PLAYERS) != 0) {
            subject.m_target.assign(m_targetName);
            subject.m_target.append(" -> ");
            subject.m_target.append(m_sceneName);
            AddEntry(m_targetVerb, subject, x, z, 15, playerIndex, 0);
        }
    } else {
        subject.m_target.assign(m_sceneName);
        for (int32_t slot = PLAYER_OPTION_COUNT; slot >= 1; --slot) {
            const vmk::string& text = m_playerOptions[size_t(slot - 1)];
            if (text.empty()) {
                continue;
            }
            int32_t offset = 0;
            if (IsAttackText(text)) {
                switch (m_playerAttackMode) {
                case 3: continue;
                case 1: offset = PRIORITY_OFFSET; break;
                case 0: offset = player.m_combatLevel > m_sceneLocalCombat ? PRIORITY_OFFSET : 0; break;
                default: offset = 0; break;
                }
                if (m_sceneLocalTeam != 0 && player.m_team != 0) {
                    // Team mates sink; a player of another team is always
                    // offered first.
                    offset = m_sceneLocalTeam == player.m_team ? PRIORITY_OFFSET : 0;
                } else if (m_playerAttackMode == 4 && m_host.IsSocialMarked(playerIndex)) {
                    offset = PRIORITY_OFFSET;
                }
            } else if (m_playerOptionLow[size_t(slot - 1)]) {
                offset = PRIORITY_OFFSET;
            }
            AddEntry(text, subject, x, z, m_playerOptionCodes[size_t(slot - 1)] + offset, playerIndex, 0);
        }
        if (IsExtended()) {
            for (const auto& [key, option] : m_extraOptions[EXTRA_PLAYER]) {
                AddEntry(option.m_text, subject, option.m_value, 0, 1853, playerIndex,
                         MinimenuEntry::FLAG_EXTRA_OPTION);
            }
        }
    }
    SetWalkTargetText(name);
}

void Minimenu::AddColocatedNpcEntries(int32_t fineX, int32_t fineZ, int32_t selfNpcIndex, int32_t x, int32_t z)
{
    MinimenuSceneNpc& other = m_sceneNpc[1];
    const int32_t count = m_host.GetNpcListCount();
    // Past the entity builders' limit nothing more would be added.
    for (int32_t i = 0; i < count && m_count < ENTITY_BUILDER_LIMIT; ++i) {
        const int32_t index = m_host.GetNpcListIndex(i);
        if (index == selfNpcIndex || !m_host.GetSceneNpc(index, other)) {
            continue;
        }
        if (other.m_hasType && other.m_size == 1 && other.m_fineX == fineX && other.m_fineZ == fineZ) {
            AddNpcEntries(other, index, x, z);
        }
    }
}

void Minimenu::AddColocatedPlayerEntries(int32_t fineX, int32_t fineZ, int32_t selfPlayerIndex, int32_t x,
                                         int32_t z)
{
    MinimenuScenePlayer& other = m_scenePlayer[1];
    const int32_t count = m_host.GetPlayerListCount();
    // Past the entity builders' limit nothing more would be added.
    for (int32_t i = 0; i < count && m_count < ENTITY_BUILDER_LIMIT; ++i) {
        const int32_t index = m_host.GetPlayerListIndex(i);
        if (index == selfPlayerIndex || !m_host.GetScenePlayer(index, other)) {
            continue;
        }
        if (other.m_fineX == fineX && other.m_fineZ == fineZ) {
            AddPlayerEntries(other, index, x, z);
        }
    }
}

} // namespace zun
