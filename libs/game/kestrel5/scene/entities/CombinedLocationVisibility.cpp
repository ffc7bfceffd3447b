// The pass visibility of a combined location: which members each kind of
// render pass hides (initially hidden, roof removal, the visible level,
// flat ground decorations), how hiding a member hides its section and
// withdraws its height offsets, and the developer's labels.

#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocationSection.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/math/primitives/ScreenProjection.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/TextConvert.h"

#include <algorithm>
#include <cstdio>

namespace zun::game {

namespace {

constexpr uint8_t HIDE_ROOF = PartStateMap::HIDE_ROOF_OR_LEVEL;
constexpr uint8_t HIDE_GROUND = PartStateMap::HIDE_GROUND_DECORATION;

bool IsCentrepiece(uint8_t shape)
{
    return shape == CombinedLocation::SHAPE_CENTREPIECE_STRAIGHT || shape == CombinedLocation::SHAPE_CENTREPIECE_DIAGONAL;
}

void AddLabelVector(DebugTextBuilder& text, const char*& prefix, const char* name, const float (&v)[3])
{
    text.AddVector(prefix, name, v);
    prefix = ", ";
}

} // namespace

void CombinedLocation::SyncSection(CombinedLocationEntry& entry, uint8_t before)
{
    if (entry.m_section == nullptr) {
        return;
    }
    const uint8_t now = m_forward.parts.GetHideFlags(entry.m_partId);
    CombinedLocationSection& section = *entry.m_section;
    section.SetRoofHidden((now & HIDE_ROOF) != 0);
    section.SetHidden((now & ~HIDE_ROOF) != 0);
    // The offsets go with the first hide flag and come back with the last.
    if (before == 0 && now != 0) {
        section.ApplyHeightOffsets(CombinedLocationSection::HEIGHT_OFFSETS_REMOVE);
    } else if (before != 0 && now == 0) {
        section.ApplyHeightOffsets(CombinedLocationSection::HEIGHT_OFFSETS_ADD);
    }
}

void CombinedLocation::SetHideFlags(PassVisibility& pass, CombinedLocationEntry& entry, uint8_t flags)
{
    PartStateMap::State& state = pass.parts.FindOrInsert(entry.m_partId);
    if ((state.hide & flags) == flags) {
        return;
    }
    const uint8_t before = state.hide;
    state.hide = uint8_t(state.hide | flags);
    if (&pass == &m_forward) {
        SyncSection(entry, before);
        m_forward.changed = 1;
    }
}

void CombinedLocation::HideInAllPasses(CombinedLocationEntry& entry, uint8_t flags)
{
    SetHideFlags(m_forward, entry, flags);
    for (PassVisibility* pPass : {&m_reflection, &m_minimap}) {
        PartStateMap::State& state = pPass->parts.FindOrInsert(entry.m_partId);
        state.hide = uint8_t(state.hide | flags);
    }
}

void CombinedLocation::HideInitiallyHiddenParts()
{
    for (CombinedLocationEntry& entry : m_entries) {
        if (entry.m_initiallyHidden != 0) {
            HideInAllPasses(entry, PartStateMap::HIDE_INITIALLY_HIDDEN);
        }
    }
}

const PartStateMap* CombinedLocation::SelectPassState(const SceneRenderContext& context, bool shadow, bool water,
                                                      bool forward, bool minimap)
{
    ZUN_ASSERT_MSG((shadow ^ water ^ forward) != minimap,
                   "shadowMapPass ^ waterReflectionPass ^ forwardLightingPass ^ minimapPass");
    ZUN_ASSERT_MSG(m_scene != nullptr, "m_scene != nullptr");
    PassVisibility* pPass = &m_forward;
    int32_t level = m_scene->m_visibleLevel;
    if (minimap) {
        // The minimap pass carries the level it shows.
        level = context.m_value;
        pPass = shadow || water ? &m_reflection : &m_minimap;
    } else if (shadow || water) {
        level = NO_LEVEL_LIMIT;
        pPass = &m_reflection;
    }
    PassVisibility& pass = *pPass;
    if (forward && m_scene->m_roofRemovalEnabled != 0) {
        ApplyRoofRemoval(pass);
    } else if (!shadow) {
        ApplyLevelHiding(level, forward, pass);
    }
    ApplyGroundDecorationHiding(pass, minimap || m_scene->m_hideGroundDecorations != 0);
    DrawDebugText(forward);
    if (pass.parts.HasInitialHideOrHighlight() || pass.hiddenPresent != 0 || pass.groundDecorHidden != 0) {
        return &pass.parts;
    }
    return nullptr;
}

bool CombinedLocation::SetRoofHidden(PassVisibility& pass, CombinedLocationEntry& entry, bool hidden, bool notify)
{
    const uint8_t before = pass.parts.GetHideFlags(entry.m_partId);
    if (hidden) {
        if ((before & HIDE_ROOF) != 0) {
            return false;
        }
        PartStateMap::State& state = pass.parts.FindOrInsert(entry.m_partId);
        state.hide = uint8_t(state.hide | HIDE_ROOF);
    } else if (!pass.parts.ClearHideFlags(entry.m_partId, HIDE_ROOF)) {
        return false;
    }
    if (notify && &pass == &m_forward) {
        SyncSection(entry, before);
    }
    return true;
}

void CombinedLocation::ApplyRoofRemoval(PassVisibility& pass)
{
    const RemoveRoof& removeRoof = m_scene->m_removeRoof;
    if (removeRoof.GetAreaCount() == 0 && pass.hiddenPresent == 0) {
        return;
    }
    pass.hiddenPresent = 0;
    bool changed = false;
    for (CombinedLocationEntry& entry : m_entries) {
        entry.m_roofState = 0;
        if (entry.m_level != -1) {
            if (removeRoof.IsRoofRemoved(entry.m_level, entry.m_tileX, entry.m_tileZ)) {
                entry.m_roofState = 1;
            } else if (IsCentrepiece(entry.m_shape) &&
                       (entry.m_widthTiles > 1 || (entry.m_widthTiles == 1 && entry.m_lengthTiles >= 2))) {
                for (int32_t i = 0; i < entry.m_widthTiles && entry.m_roofState == 0; ++i) {
                    for (int32_t j = 0; j < entry.m_lengthTiles; ++j) {
                        if (removeRoof.IsRoofRemoved(entry.m_level, entry.m_tileX + i, entry.m_tileZ + j)) {
                            entry.m_roofState = 2;
                            break;
                        }
                    }
                }
            }
        }
        const bool hidden = entry.m_roofState != 0;
        if (hidden) {
            pass.hiddenPresent = 1;
        }
        changed = SetRoofHidden(pass, entry, hidden, true) || changed;
    }
    if (changed) {
        pass.changed = 1;
    }
}

int32_t CombinedLocation::GetCombinedTileFlags(const CombinedLocationEntry& entry) const
{
    const MapSquareGrid& grid = m_scene->m_grid;
    int32_t flags = std::max(grid.GetTileFlags(entry.m_level, entry.m_tileX, entry.m_tileZ), 0);
    if (!IsCentrepiece(entry.m_shape) || entry.m_widthTiles < 1) {
        return flags;
    }
    for (int32_t x = entry.m_tileX; x < entry.m_tileX + entry.m_widthTiles; ++x) {
        for (int32_t z = entry.m_tileZ; z < entry.m_tileZ + entry.m_lengthTiles; ++z) {
            const int32_t tile = grid.GetTileFlags(entry.m_level, x, z);
            if (tile == -1) {
                return 0;
            }
            flags &= tile;
        }
    }
    return flags;
}

void CombinedLocation::ApplyLevelHiding(int32_t level, bool notify, PassVisibility& pass)
{
    if (level == NO_LEVEL_LIMIT && pass.hiddenPresent == 0) {
        return;
    }
    ZUN_ASSERT_MSG(m_scene != nullptr, "m_scene != nullptr");
    bool changed = false;
    for (CombinedLocationEntry& entry : m_entries) {
        const bool candidate = entry.m_roofLevel != -1 && level < entry.m_level && entry.m_roofLevel >= level;
        if (candidate && (GetCombinedTileFlags(entry) & TILE_FLAG_VISIBLE_ABOVE) == 0) {
            entry.m_roofState = 1;
            if (SetRoofHidden(pass, entry, true, notify)) {
                changed = true;
                pass.hiddenPresent = 1;
            }
        } else {
            entry.m_roofState = 0;
            changed = SetRoofHidden(pass, entry, false, notify) || changed;
        }
    }
    if (level == NO_LEVEL_LIMIT) {
        pass.hiddenPresent = 0;
    }
    if (changed) {
        pass.changed = 1;
    }
}

void CombinedLocation::ApplyGroundDecorationHiding(PassVisibility& pass, bool hide)
{
    if (uint8_t(hide ? 1 : 0) == pass.groundDecorHidden) {
        return;
    }
    const bool forward = &pass == &m_forward;
    for (CombinedLocationEntry& entry : m_entries) {
        if (entry.m_flatGroundDecor == 0) {
            continue;
        }
        const uint8_t before = pass.parts.GetHideFlags(entry.m_partId);
        if (hide) {
            if ((before & HIDE_GROUND) != 0) {
                continue;
            }
            PartStateMap::State& state = pass.parts.FindOrInsert(entry.m_partId);
            state.hide = uint8_t(state.hide | HIDE_GROUND);
        } else if (!pass.parts.ClearHideFlags(entry.m_partId, HIDE_GROUND)) {
            continue;
        }
        if (forward) {
            SyncSection(entry, before);
            m_forward.changed = 1;
        }
    }
    pass.groundDecorHidden = hide ? 1 : 0;
}

size_t CombinedLocation::FormatLabel(CombinedLocationEntry& entry, char* pBuffer, size_t size)
{
    DebugTextBuilder text(pBuffer, size);
    text.Add("[COMBINEDLOCATION %p] [%d,%d,%d] ", static_cast<const void*>(this), entry.m_level, entry.m_tileX & 63,
             entry.m_tileZ & 63);
    if (entry.m_effectiveLevel != entry.m_level) {
        text.Add("(lvl %d) ", entry.m_effectiveLevel);
    }
    text.Add("%d", entry.m_locId);
    const auto lookUp = [&]() -> vmk::shared_ptr<LocType> {
        if (entry.m_locId == -1 || m_pConfigProvider == nullptr) {
            return nullptr;
        }
        return m_pConfigProvider->Get<LocType>(uint32_t(entry.m_locId));
    };
    if (entry.m_locId != -1) {
        const vmk::shared_ptr<LocType> type = lookUp();
        if (type == nullptr) {
            text.Add("?");
        } else if (!type->m_name.empty()) {
            text.Add("(%s)", type->m_name.c_str());
        }
    }
    text.Add("\n%s", LocShape::GetName(entry.m_shape));
    const int32_t height =
        entry.m_shape == SHAPE_GROUND_DECOR ? entry.m_heightMapFineOffsetGroundDecor : entry.m_heightMapFineOffset;
    if (height != 0) {
        text.Add(" [Height=%d]", height);
    }
    if (entry.m_partId != 0) {
        text.Add(" [eid:%d]", entry.m_partId);
    }
    if (entry.m_roofState != 0) {
        text.Add(" [-ROOF%s]", entry.m_roofState == 2 ? " CP" : "");
    }
    if (!IsCentrepiece(entry.m_shape)) {
        return text.Length();
    }
    if (entry.m_locType == nullptr) {
        entry.m_locType = lookUp();
    }
    if (const LocType* pType = entry.m_locType.get()) {
        const char* prefix = "\nLocType: ";
        if (!IsUniformVector(pType->m_resize, 1.0f)) {
            AddLabelVector(text, prefix, "Resize", pType->m_resize);
        }
        if (!IsUniformVector(pType->m_offset, 0.0f)) {
            AddLabelVector(text, prefix, "Offset", pType->m_offset);
        }
        if (!IsUniformVector(pType->m_postOffset, 0.0f)) {
            AddLabelVector(text, prefix, "Post-Offset", pType->m_postOffset);
        }
    }
    const char* prefix = "\nMSL: ";
    if (entry.m_rotation != 0) {
        static const char* const s_rotations[] = {"0", "90", "180", "270"};
        text.Add("%sRotation90=%s", prefix, s_rotations[entry.m_rotation & 3]);
        prefix = ", ";
    }
    if (entry.m_position[0] != 0.0f || entry.m_position[1] != 0.0f || entry.m_position[2] != 0.0f) {
        char parts[3][32];
        for (int i = 0; i < 3; ++i) {
            TextConvert::FloatToString(parts[i], sizeof(parts[i]), 10, entry.m_position[i]);
        }
        text.Add("%sOffsetFine={Vec3: %s, %s, %s}", prefix, parts[0], parts[1], parts[2]);
    }
    return text.Length();
}

void CombinedLocation::DrawDebugText(bool forward)
{
    if (!forward || m_pNode == nullptr) {
        return;
    }
    const bool all = s_debugLabelsAll;
    if (!all && !(s_debugLabelUnderCursor && m_scene != nullptr && IsCursorOver())) {
        return;
    }
    graphics::DebugPrimitiveCollector* pCollector = graphics::DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    const SceneView* pView = m_scene != nullptr ? m_scene->m_pView : nullptr;
    for (CombinedLocationEntry& entry : m_entries) {
        AABB box;
        if (!all) {
            if (entry.m_roofState != 0 || pView == nullptr) {
                continue;
            }
            if (entry.m_section != nullptr && entry.m_section->GetNode() != nullptr) {
                box = entry.m_section->GetNode()->GetWorldAABB();
            } else {
                box = entry.m_bounds;
                if (box.IsValid()) {
                    box.Transform(m_pNode->UpdateWorldTransform());
                }
            }
            ScreenCircle circle;
            circle.Reset();
            if (!box.IsValid() ||
                !ProjectBoundsToScreen(m_scene->m_viewMatrix, m_scene->m_projectionMatrix,
                                       m_scene->m_viewProjectionMatrix, pView->m_width, pView->m_height, box, circle) ||
                !circle.m_valid || !circle.Contains(int32_t(pView->m_cursorX), int32_t(pView->m_cursorY), 0)) {
                continue;
            }
        }
        const int32_t height =
            entry.m_shape == SHAPE_GROUND_DECOR ? entry.m_heightMapFineOffsetGroundDecor : entry.m_heightMapFineOffset;
        const Vector3 where((float(entry.m_tileX) + float(entry.m_widthTiles) / 2.0f) * 512.0f,
                            entry.m_position[1] + float(height),
                            (float(entry.m_tileZ) + float(entry.m_lengthTiles) / 2.0f) * 512.0f);
        char text[LABEL_SIZE];
        FormatLabel(entry, text, sizeof(text));
        pCollector->AddText(where, text, {entry.m_roofState != 0 ? 0xFFFF0000u : 0xFF80FFFFu, 0});
        if (!all) {
            pCollector->AddAABB(box, {0xFF4040FFu, 2});
        }
    }
}

} // namespace zun::game
