// The interface draw: one level of a component tree into the frame's 2D
// surface, descending into every layer below it, recording the rectangle
// of each top-level component for the input side and the redraw gate.
//
// Component fields come from content and the server: positions, sizes,
// sprite sizes, scroll ranges and line widths are worked in 64 bits, every
// divisor is at least 1 and the tile loops stop at the clip. A component
// tree that reaches itself again (a group mounted in itself, a layer found
// again in its own list) draws once; the walk has a depth cap
// (docs/interface-drawing.md).

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/util/ComponentText.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientStages.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/titlescreen/TitleScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace zun {

namespace {

constinit WarningChannel g_interfaceDrawWarnings{"interface draw"};

constexpr int32_t SLOT_SIZE = 32;
constexpr int32_t DRAG_OPACITY = 128;
constexpr int32_t OBJECT_NAME_COLOUR = 0xFF9040;
constexpr uint32_t TOOLTIP_FILL = 0xFFFFA0;
constexpr int32_t FIRST_SLOT_OFFSETS = IfType::INVENTORY_SLOT_GRAPHICS;
// The inventory text's slot pitch.
constexpr int32_t TEXT_SLOT_WIDTH = 115;
constexpr int32_t TEXT_SLOT_HEIGHT = 12;

// Model type 5: the client's own player models (0 the character design,
// any other id the local player).
constexpr int32_t PLAYER_MODEL_TYPE = 5;
// The trigger that gives an item picture its label text.
constexpr int32_t ITEM_LABEL_TRIGGER = 77;
constexpr int32_t ITEM_LABEL_BUDGET = 500000;

// A chat-head component's head: the local player's appearance.
class AppearanceHeadSource final : public tidemark::ComponentHeadSource {
public:
    explicit AppearanceHeadSource(const PlayerAppearance* pAppearance) : m_pAppearance(pAppearance) {}
    vmk::shared_ptr<tidemark::ModelUnlit> GetComponentHead() const override
    {
        return m_pAppearance != nullptr ? m_pAppearance->GetHeadModel() : nullptr;
    }

private:
    const PlayerAppearance* m_pAppearance;
};

int32_t ClampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t RoundScaled(int32_t value, float scale)
{
    const double scaled = std::round(double(value) * double(scale));
    return ClampToInt(int64_t(std::clamp(scaled, -2147483648.0, 2147483647.0)));
}

struct ClipRect {
    int32_t m_left;
    int32_t m_top;
    int32_t m_right;
    int32_t m_bottom;
};

int32_t ChooseColour(const IfType& component, bool conditions, bool hovered)
{
    if (conditions) {
        return hovered && component.m_secondMouseOverColour != 0 ? component.m_secondMouseOverColour
                                                                 : component.m_secondColour;
    }
    return hovered && component.m_mouseOverColour != 0 ? component.m_mouseOverColour : component.m_colour;
}

vmk::string ObjectLabel(const tidemark::ObjType& object, int32_t count, bool countUnlessSingle)
{
    vmk::string text = tidemark::MakeColourTag(OBJECT_NAME_COLOUR);
    text += object.name.empty() ? vmk::string("null") : object.name;
    text += "</col>";
    if (countUnlessSingle && !(object.stackable == 0 && count == 1)) {
        text += " x";
        text += tidemark::FormatStackCount(count);
    }
    return text;
}

// A vertical gradient whose colour and opacity both run from the top's to
// the bottom's, row by row (the surface's gradient takes one opacity).
void FillGradientTwoAlphas(tidemark::Pix2D& surface, int32_t x, int32_t y, int32_t width, int32_t height,
                           const IfType& component)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const uint32_t top = uint32_t(component.m_colour);
    const uint32_t bottom = uint32_t(component.m_secondColour);
    const int64_t topAlpha = 255 - std::clamp(component.m_transparency, 0, 255);
    const int64_t bottomAlpha = 255 - std::clamp(component.m_secondTransparency, 0, 255);
    const int64_t span = std::max<int64_t>(1, int64_t(height) - 1);
    // Only the rows inside the clip.
    const int64_t first = std::max<int64_t>(0, int64_t(surface.GetClipTop()) - y);
    const int64_t last = std::min<int64_t>(height, int64_t(surface.GetClipBottom()) - y);
    for (int64_t i = first; i < last; ++i) {
        const int64_t j = height == 1 ? 0 : i;
        const auto channel = [&](int32_t shift) {
            const int64_t a = (top >> shift) & 0xFF;
            const int64_t b = (bottom >> shift) & 0xFF;
            return uint32_t((a * (span - j) + b * j) / span) << shift;
        };
        const uint32_t colour = channel(16) | channel(8) | channel(0);
        const int32_t alpha = int32_t((topAlpha * (span - j) + bottomAlpha * j) / span);
        surface.FillRectAlpha(x, ClampToInt(int64_t(y) + i), width, 1, colour, alpha);
    }
}

} // namespace

void ClientStages::DrawGame(Client& client, tidemark::Pix2D& surface)
{
    client.UpdateAmbientSounds();
    client.DrawRootInterface(surface);
    // The open minimenu and the click feedback lie over the interfaces.
    client.DrawMinimenu(surface);
    // World-map square images unused for a few frames go.
    if (tidemark::WorldMapManager* pMap = client.GetWorldMapManager()) {
        pMap->TrimImageCache();
    }
}

void Client::DrawRootInterface(tidemark::Pix2D& surface)
{
    const int32_t root = GetRootInterface();
    if (root == -1) {
        return;
    }
    tidemark::Pix2D* pPrevious = m_drawing.GetInterfaceDraw().m_pSurface;
    m_drawing.GetInterfaceDraw().m_pSurface = &surface;
    m_drawing.GetInterfaceDraw().m_groupsOnWalk.clear();
    m_drawing.GetInterfaceDraw().m_depth = 0;
    if (root < tidemark::IfType::GetGroupCount() && tidemark::IfType::IsGroupLoaded(root)) {
        AnimateInterfaceModels(tidemark::IfType::GetGroupSlots(root), -1);
    }
    m_interfaceDrawCycle = m_cycle;
    DrawInterfaceGroup(root, 0, 0, surface.GetWidth(), surface.GetHeight(), 0, 0, -1);
    m_drawing.GetInterfaceDraw().m_pSurface = pPrevious;
}

tidemark::Pix2D* Client::GetInterfaceSurface()
{
    if (m_drawing.GetInterfaceDraw().m_pSurface != nullptr) {
        return m_drawing.GetInterfaceDraw().m_pSurface;
    }
    return m_pToolkit != nullptr ? &m_pToolkit->GetPix2D() : nullptr;
}

tidemark::Rasteriser3D* Client::GetInterfaceRasteriser()
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr) {
        return nullptr;
    }
    if (m_drawing.GetInterfaceDraw().m_pSurface == nullptr && m_pSoftwareRasteriser != nullptr) {
        ApplyDrawSwitches(*m_pSoftwareRasteriser);
        return m_pSoftwareRasteriser.get();
    }
    if (m_drawing.GetInterfaceDraw().m_pRasteriser == nullptr) {
        m_drawing.GetInterfaceDraw().m_pRasteriser = vmk::make_unique<tidemark::SoftwareRasteriser3D>();
    }
    tidemark::SoftwareRasteriser3D& rasteriser = *m_drawing.GetInterfaceDraw().m_pRasteriser;
    ApplyDrawSwitches(rasteriser);
    if (rasteriser.GetTargetWidth() != pSurface->GetWidth() || rasteriser.GetTargetHeight() != pSurface->GetHeight() ||
        rasteriser.GetPixels() != pSurface->GetPixels()) {
        rasteriser.SetTarget(pSurface->GetSharedPixels(), pSurface->GetWidth(), pSurface->GetHeight());
    }
    return &rasteriser;
}

void Client::RequestComponentRedraw(const IfType& component)
{
    const int32_t index = component.m_rectangleIndex;
    if (component.m_lastDrawnCycle == m_cycle && index >= 0 && index < MAX_SCREEN_RECTS) {
        m_drawing.GetScreenRects().m_redrawRequested[index] = 1;
    }
}

void Client::DrawTopLevelInterface(int32_t interfaceId, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                                   int32_t clipBottom, int32_t offsetX, int32_t offsetY, int32_t rectIndex)
{
    DrawInterfaceGroup(interfaceId, clipLeft, clipTop, clipRight, clipBottom, offsetX, offsetY, rectIndex);
}

void Client::DrawInterfaceGroup(int32_t group, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                                int32_t y, int32_t rectIndex)
{
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    if (!m_services.m_pInterfaces->LoadGroup(*this, group)) {
        // Drawn once the group is here.
        if (rectIndex == -1) {
            std::fill(std::begin(m_drawing.GetScreenRects().m_redrawRequested), std::end(m_drawing.GetScreenRects().m_redrawRequested), 1);
        } else if (rectIndex >= 0 && rectIndex < MAX_SCREEN_RECTS) {
            m_drawing.GetScreenRects().m_redrawRequested[rectIndex] = 1;
        }
        return;
    }
    if (std::find(state.m_groupsOnWalk.begin(), state.m_groupsOnWalk.end(), group) != state.m_groupsOnWalk.end()) {
        g_interfaceDrawWarnings.Warn("interface %d is mounted inside itself; drawn once", group);
        return;
    }
    if (state.m_depth >= MAX_INTERFACE_DEPTH) {
        g_interfaceDrawWarnings.Warn("interface %d lies deeper than %d levels; not drawn", group, MAX_INTERFACE_DEPTH);
        return;
    }
    state.m_groupsOnWalk.push_back(group);
    DrawComponentTree(IfType::GetGroupSlots(group), left, top, right, bottom, x, y, rectIndex);
    state.m_groupsOnWalk.pop_back();
}

void Client::DrawComponentTree(const ComponentList& list, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t x, int32_t y, int32_t rectIndex)
{
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    // Only the outermost tree has the drag layer: a dragged component in a
    // mounted group is deferred to it.
    const bool outermost = state.m_depth == 0;
    if (outermost) {
        state.m_pDeferredList = nullptr;
    }
    DrawInterfaceLevel(list, -1, left, top, right, bottom, x, y, rectIndex, false);
    if (outermost && state.m_pDeferredList != nullptr) {
        // The dragged component, above the whole tree.
        const ComponentList* pList = state.m_pDeferredList;
        state.m_pDeferredList = nullptr;
        DrawInterfaceLevel(*pList, DRAG_LAYER, left, top, right, bottom, state.m_deferredX, state.m_deferredY,
                           rectIndex, state.m_deferredDynamic);
    }
}

void Client::DrawInterface(const ComponentList& list, int32_t parentLayer, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, int32_t xOffset, int32_t yOffset, int32_t rectIndex)
{
    DrawInterfaceLevel(list, parentLayer, left, top, right, bottom, xOffset, yOffset, rectIndex, false);
}

bool Client::IsComponentHidden(const IfType& component) const
{
    if (m_drawing.GetInterfaceDraw().m_showInteractive) {
        const std::optional<int32_t> stored =
            m_interfaceMounts.m_componentEvents.Get(component.m_id, component.m_subId);
        const int32_t flags = stored.has_value() ? *stored : component.m_flags;
        if (flags != 0 || component.m_type == tidemark::IfTypes::LAYER) {
            return false;
        }
    }
    return component.m_hidden;
}

void Client::ApplyComponentPreset(IfType& component)
{
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    switch (component.m_contentType) {
    case CONTENT_GENDER_MALE:
    case CONTENT_GENDER_FEMALE: {
        if (state.m_savedGenderGraphic == -1) {
            state.m_savedGenderGraphic = component.m_graphic;
            state.m_savedGenderSecondGraphic = component.m_secondGraphic;
        }
        const bool female = m_designAppearance.m_female;
        const bool showFirst = (component.m_contentType == CONTENT_GENDER_MALE) == female;
        component.m_graphic = showFirst ? state.m_savedGenderGraphic : state.m_savedGenderSecondGraphic;
        break;
    }
    case CONTENT_DESIGN_MODEL:
    case CONTENT_PLAYER_MODEL:
        component.m_modelType = 5;
        component.m_modelId = component.m_contentType == CONTENT_DESIGN_MODEL ? 0 : 1;
        component.m_xAngle = 150;
        component.m_yAngle = int32_t(std::trunc(std::sin(double(m_cycle) * 0.025) * 256.0)) & 0x7FF;
        break;
    default:
        break;
    }
}

bool Client::ComponentConditionsMet(const IfType& component)
{
    const size_t count = std::min(component.m_conditionComparators.size(), component.m_conditionValues.size());
    if (count == 0) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const int32_t value = RunComponentValueScript(component, int32_t(i));
        const int32_t target = component.m_conditionValues[i];
        switch (component.m_conditionComparators[i]) {
        case 2:
            if (value >= target) {
                return false;
            }
            break;
        case 3:
            if (value <= target) {
                return false;
            }
            break;
        case 4:
            if (value == target) {
                return false;
            }
            break;
        default:
            if (value != target) {
                return false;
            }
            break;
        }
    }
    return true;
}

vmk::shared_ptr<tidemark::Sprite32> Client::GetItemSprite(int32_t objectId, int32_t count, int32_t outline,
                                                          int32_t shadowColour, int32_t flags)
{
    vmk::shared_ptr<tidemark::ObjType> pObject;
    if ((flags & 4) != 0) {
        pObject = tidemark::ObjType::Get(objectId);
    }
    int32_t countMode = 0;
    if ((flags & 1) != 0 && count != -1 &&
        ((pObject != nullptr && pObject->stackable != 0) || count != 1 || (flags & 2) != 0)) {
        countMode = tidemark::ObjType::TEXT_COUNT;
    }
    vmk::string label;
    if (countMode == 0 && pObject != nullptr) {
        // An object whose label script ran once keeps asking it; one that
        // had none shows the record's own label from then on.
        bool scripted = false;
        if (pObject->labelScriptState != 0 && m_pScripts != nullptr) {
            scripted = m_pScripts->GetRunner().RunTriggerScriptForString(label, ITEM_LABEL_TRIGGER, objectId, -1,
                                                                         ITEM_LABEL_BUDGET);
            pObject->labelScriptState = scripted ? 1 : 0;
        }
        if (!scripted) {
            label = pObject->label;
        }
        if (!label.empty()) {
            countMode = tidemark::ObjType::TEXT_LABEL;
        }
    }
    return tidemark::ObjType::GetPicture(objectId, count, outline, uint32_t(shadowColour), countMode, false, label);
}

void Client::DrawScrollbar(int32_t x, int32_t y, int32_t scrollY, int32_t height, int32_t scrollHeight)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr) {
        return;
    }
    tidemark::Pix2D& surface = *pSurface;
    if (m_drawing.GetScrollbarArrow(0) != nullptr) {
        surface.DrawSprite(*m_drawing.GetScrollbarArrow(0), x, y);
    }
    if (m_drawing.GetScrollbarArrow(1) != nullptr) {
        surface.DrawSprite(*m_drawing.GetScrollbarArrow(1), x, ClampToInt(int64_t(y) + height - 16));
    }
    surface.FillRect(x, ClampToInt(int64_t(y) + 16), 16, ClampToInt(int64_t(height) - 32), SCROLLBAR_TRACK);
    const int64_t track = int64_t(height) - 32;
    const int64_t thumb = std::max<int64_t>(8, track * height / std::max<int64_t>(1, scrollHeight));
    const int64_t range = std::max<int64_t>(1, int64_t(scrollHeight) - height);
    const int32_t t = ClampToInt(thumb);
    const int32_t top = ClampToInt(int64_t(y) + 16 + (track - thumb) * scrollY / range);
    surface.FillRect(x, top, 16, t, SCROLLBAR_THUMB);
    surface.VLine(x, top, t, SCROLLBAR_LIGHT);
    surface.VLine(x + 1, top, t, SCROLLBAR_LIGHT);
    surface.HLine(x, top, 16, SCROLLBAR_LIGHT);
    surface.HLine(x, top + 1, 16, SCROLLBAR_LIGHT);
    surface.VLine(x + 15, top, t, SCROLLBAR_DARK);
    surface.VLine(x + 14, top + 1, t - 1, SCROLLBAR_DARK);
    surface.HLine(x, top + t - 1, 16, SCROLLBAR_DARK);
    surface.HLine(x + 1, top + t - 2, 15, SCROLLBAR_DARK);
}

void Client::DrawThickLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width)
{
    tidemark::Rasteriser3D* pRasteriser = GetInterfaceRasteriser();
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pRasteriser == nullptr || pSurface == nullptr) {
        return;
    }
    const int64_t dx = int64_t(x2) - x1;
    const int64_t dy = int64_t(y2) - y1;
    const int64_t m = std::max(std::llabs(dx), std::llabs(dy));
    if (m == 0) {
        return;
    }
    int64_t ux = dx * 65536 / m;
    int64_t uy = dy * 65536 / m;
    if (uy <= ux) {
        ux = -ux;
    } else {
        uy = -uy;
    }
    const int64_t w = width;
    const int64_t hw = (w * uy) >> 17;
    const int64_t hw2 = (w * uy + 1) >> 17;
    const int64_t hh = (w * ux) >> 17;
    const int64_t hh2 = (w * ux + 1) >> 17;
    // The rasteriser's clip is that of the surface; corners relative to it.
    pRasteriser->SetClipRect(pSurface->GetClipLeft(), pSurface->GetClipTop(), pSurface->GetClipRight(),
                             pSurface->GetClipBottom());
    pRasteriser->ApplyClipRect();
    const int64_t ox = int64_t(x1) - pSurface->GetClipLeft();
    const int64_t oy = int64_t(y1) - pSurface->GetClipTop();
    const int32_t ax = ClampToInt(ox + hw);
    const int32_t ay = ClampToInt(oy + hh);
    const int32_t bx = ClampToInt(ox - hw2);
    const int32_t by = ClampToInt(oy - hh2);
    const int32_t cx = ClampToInt(ox + dx - hw2);
    const int32_t cy = ClampToInt(oy + dy - hh2);
    const int32_t ex = ClampToInt(ox + dx + hw);
    const int32_t ey = ClampToInt(oy + dy + hh);
    pRasteriser->FillTriangle(ax, ay, bx, by, cx, cy, colour);
    pRasteriser->FillTriangle(ax, ay, cx, cy, ex, ey, colour);
}

void Client::DrawInterfaceLevel(const ComponentList& list, int32_t parentLayer, int32_t left, int32_t top,
                                int32_t right, int32_t bottom, int32_t xOffset, int32_t yOffset, int32_t rectIndex,
                                bool dynamicList)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr) {
        return;
    }
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    if (state.m_depth >= MAX_INTERFACE_DEPTH) {
        g_interfaceDrawWarnings.Warn("component tree deeper than %d levels below %d; not drawn", MAX_INTERFACE_DEPTH,
                                     parentLayer);
        return;
    }
    ++state.m_depth;
    tidemark::Pix2D& surface = *pSurface;
    tidemark::Rasteriser3D* pRasteriser = GetInterfaceRasteriser();
    const auto restoreClip = [&] {
        surface.SetClip(left, top, right, bottom);
        if (pRasteriser != nullptr) {
            pRasteriser->SetClipRect(left, top, right, bottom);
            pRasteriser->ApplyClipRect();
        }
    };
    restoreClip();

    for (size_t entry = 0; entry < list.size(); ++entry) {
        // A reference keeps the component while scripts or messages change
        // the list during the draw.
        const vmk::shared_ptr<IfType> pComponent = list[entry];
        if (pComponent == nullptr) {
            continue;
        }
        IfType& component = *pComponent;
        const bool dragLayerPass = parentLayer == DRAG_LAYER;
        if (dragLayerPass ? &component != state.m_pDragged : component.m_layer != parentLayer) {
            continue;
        }

        int32_t index = rectIndex;
        if (rectIndex == -1) {
            ScreenRects& rects = m_drawing.GetScreenRects();
            if (rects.m_count < MAX_SCREEN_RECTS) {
                index = rects.m_count++;
                rects.m_x[index] = ClampToInt(int64_t(component.m_resolvedX) + xOffset);
                rects.m_y[index] = ClampToInt(int64_t(component.m_resolvedY) + yOffset);
                rects.m_width[index] = component.m_resolvedWidth;
                rects.m_height[index] = component.m_resolvedHeight;
            } else {
                // No slot left: this one and what lies below it draw in full.
                if (!state.m_warnedRectangleOverflow) {
                    state.m_warnedRectangleOverflow = true;
                    g_interfaceDrawWarnings.Warn("more than %d top-level components; the rest draw in full",
                                                 MAX_SCREEN_RECTS);
                }
                index = NO_RECTANGLE;
            }
        }
        component.m_rectangleIndex = index >= 0 ? index : -1;
        component.m_lastDrawnCycle = m_cycle;

        if (component.m_isNewFormat && IsComponentHidden(component)) {
            continue;
        }
        if (component.m_contentType >= 1) {
            ApplyComponentPreset(component);
        }
        int64_t x = int64_t(component.m_resolvedX) + xOffset;
        int64_t y = int64_t(component.m_resolvedY) + yOffset;
        const int32_t width = component.m_resolvedWidth;
        const int32_t height = component.m_resolvedHeight;
        int32_t transparency = component.m_transparency;

        if (&component == state.m_pDragged) {
            if (!dragLayerPass && !component.m_dragInPlace) {
                state.m_pDeferredList = &list;
                state.m_deferredX = xOffset;
                state.m_deferredY = yOffset;
                state.m_deferredDynamic = dynamicList;
                continue;
            }
            if (state.m_dragging && state.m_dragMoved) {
                x = std::max<int64_t>(int64_t(state.m_pointerX) - state.m_grabOffsetX, state.m_dragAreaX);
                if (x + width > int64_t(state.m_dragAreaX) + state.m_dragParentWidth) {
                    x = int64_t(state.m_dragAreaX) + state.m_dragParentWidth - width;
                }
                y = std::max<int64_t>(int64_t(state.m_pointerY) - state.m_grabOffsetY, state.m_dragAreaY);
                if (y + height > int64_t(state.m_dragAreaY) + state.m_dragParentHeight) {
                    y = int64_t(state.m_dragAreaY) + state.m_dragParentHeight - height;
                }
            }
            if (!component.m_dragInPlace) {
                transparency = DRAG_OPACITY;
            }
        }
        const int32_t cx = ClampToInt(x);
        const int32_t cy = ClampToInt(y);

        ClipRect child{};
        if (component.m_type == tidemark::IfTypes::INVENTORY) {
            child = {left, top, right, bottom};
        } else if (component.m_type == tidemark::IfTypes::LINE) {
            const int64_t x2 = x + width;
            const int64_t y2 = y + height;
            child.m_left = ClampToInt(std::max<int64_t>(std::min(x, x2), left));
            child.m_top = ClampToInt(std::max<int64_t>(std::min(y, y2), top));
            child.m_right = ClampToInt(std::min<int64_t>(std::max(x, x2) + 1, right));
            child.m_bottom = ClampToInt(std::min<int64_t>(std::max(y, y2) + 1, bottom));
        } else {
            child.m_left = ClampToInt(std::max<int64_t>(x, left));
            child.m_top = ClampToInt(std::max<int64_t>(y, top));
            child.m_right = ClampToInt(std::min<int64_t>(x + width, right));
            child.m_bottom = ClampToInt(std::min<int64_t>(y + height, bottom));
        }
        if (component.m_isNewFormat && (child.m_top >= child.m_bottom || child.m_left >= child.m_right)) {
            continue;
        }

        const int32_t content = component.m_contentType;
        if (content >= CONTENT_DEBUG_OVERLAY && content <= CONTENT_COMPASS) {
            if (content == CONTENT_DEBUG_OVERLAY) {
                if (m_services.m_pDeviceOptions->GetValue("DisplayFps", 0) != 0) {
                    DrawDebugOverlay(cx, cy, width, height);
                }
                continue;
            }
            if (content == CONTENT_WORLD_VIEW) {
                state.m_worldViewX = cx;
                state.m_worldViewY = cy;
                state.m_worldViewInterface = component.m_id >> 16;
                const float scale = m_pToolkit != nullptr ? m_pToolkit->GetUIScale() : 1.0f;
                DrawWorldView(RoundScaled(cx, scale), RoundScaled(cy, scale), RoundScaled(width, scale),
                              RoundScaled(height, scale), index);
                if (index >= 0 && index < MAX_SCREEN_RECTS) {
                    m_drawing.GetScreenRects().m_redrawRequested[index] = 1;
                }
            }
            if (content == CONTENT_MINIMAP || content == CONTENT_COMPASS) {
                surface.SetClip(child.m_left, child.m_top, child.m_right, child.m_bottom);
                if (content == CONTENT_MINIMAP) {
                    DrawMinimap(component, cx, cy, index);
                } else {
                    DrawCompass(component, cx, cy);
                }
            }
            restoreClip();
            continue;
        }
        // The world map and its overview draw through the client's map, the
        // title flames through the title screen; the component still draws
        // as its type.
        if (content == CONTENT_WORLD_MAP || content == CONTENT_WORLD_MAP + 1) {
            if (tidemark::Pix2D* pSurface = GetInterfaceSurface()) {
                pSurface->SaveClip();
                pSurface->SetClip(child.m_left, child.m_top, child.m_right, child.m_bottom);
                DrawWorldMapComponent(content, cx, cy, ClampToInt(width), ClampToInt(height), *pSurface);
                pSurface->RestoreClip();
            }
        } else if (content == TitleScreen::FLAMES_CONTENT_TYPE) {
            TitleScreen::DrawComponentFlames(m_cycle, cx, surface);
        }

        if (component.m_type == tidemark::IfTypes::CRMVIEW) {
            if (component.m_hidden && &component != state.m_pHovered) {
                continue;
            }
            // A document that has just turned ready brings its children.
            tidemark::IfType::UpdateCrmView(component);
            if (!component.m_dynamicChildren.empty()) {
                DrawInterfaceLevel(component.m_dynamicChildren, component.m_id, child.m_left, child.m_top,
                                   child.m_right, child.m_bottom, ClampToInt(x - component.m_scrollX),
                                   ClampToInt(y - component.m_scrollY), index, true);
            }
            restoreClip();
            continue;
        }

        if (component.m_type == tidemark::IfTypes::LAYER) {
            if (!component.m_isNewFormat) {
                if (component.m_hidden && &component != state.m_pHovered) {
                    continue;
                }
                const int32_t most = std::max(0, component.m_scrollHeight - height);
                component.m_scrollY = std::clamp(component.m_scrollY, 0, most);
            }
            const int32_t childX = ClampToInt(x - component.m_scrollX);
            const int32_t childY = ClampToInt(y - component.m_scrollY);
            // A script-made layer has its parent's id: in a dynamic list
            // the same-list pass would find it again for ever.
            if (!dynamicList) {
                DrawInterfaceLevel(list, component.m_id, child.m_left, child.m_top, child.m_right, child.m_bottom,
                                   childX, childY, index, false);
            }
            if (!component.m_dynamicChildren.empty()) {
                DrawInterfaceLevel(component.m_dynamicChildren, component.m_id, child.m_left, child.m_top,
                                   child.m_right, child.m_bottom, childX, childY, index, true);
            }
            if (const InterfaceMounts::Mount* pMount = m_interfaceMounts.FindMount(component.m_id)) {
                DrawInterfaceGroup(pMount->m_interfaceId, child.m_left, child.m_top, child.m_right, child.m_bottom,
                                   cx, cy, index < 0 ? NO_RECTANGLE : index);
            }
            restoreClip();
        }

        // The redraw gate.
        const bool redraw = index < 0 || m_drawing.GetScreenRects().m_drawnThisFrame[index] != 0;
        if (!state.m_drawEverything && !redraw && state.m_drawingMode < 2) {
            continue;
        }
        if (component.m_type == tidemark::IfTypes::LAYER) {
            if (!component.m_isNewFormat && component.m_scrollHeight > height) {
                DrawScrollbar(ClampToInt(x + width), cy, component.m_scrollY, height, component.m_scrollHeight);
            }
            continue;
        }
        DrawComponentContent(list, parentLayer, component, cx, cy, transparency, left, top, right, bottom);
    }
    --state.m_depth;
}

void Client::DrawComponentContent(const ComponentList& list, int32_t parentLayer, IfType& component, int32_t x,
                                  int32_t y, int32_t transparency, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom)
{
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    const int32_t width = component.m_resolvedWidth;
    const int32_t height = component.m_resolvedHeight;
    const bool hovered = &component == state.m_pHovered;
    const int32_t opacity = 255 - std::clamp(transparency, 0, 255);

    switch (component.m_type) {
    case tidemark::IfTypes::RECTANGLE: {
        const bool conditions = !component.m_isNewFormat && ComponentConditionsMet(component);
        const uint32_t colour = uint32_t(ChooseColour(component, conditions, hovered));
        if (component.m_filled) {
            if (component.m_fillMode == 2) {
                FillGradientTwoAlphas(surface, x, y, width, height, component);
            } else if (component.m_fillMode == 1) {
                surface.FillRectGradient(x, y, width, height, uint32_t(component.m_colour),
                                         uint32_t(component.m_secondColour));
            } else if (transparency != 0) {
                surface.FillRectAlpha(x, y, width, height, colour, opacity);
            } else {
                surface.FillRect(x, y, width, height, colour);
            }
        } else if (transparency != 0) {
            surface.DrawRectAlpha(x, y, width, height, colour, opacity);
        } else {
            surface.DrawRect(x, y, width, height, colour);
        }
        break;
    }
    case tidemark::IfTypes::TEXT: {
        bool missing = false;
        const vmk::shared_ptr<tidemark::PixFont> pFont = IfType::GetFont(component, &missing);
        if (pFont == nullptr) {
            if (!missing) {
                RequestComponentRedraw(component);
            }
            break;
        }
        const bool conditions = !component.m_isNewFormat && ComponentConditionsMet(component);
        // A view of the component's own text unless the text is made here:
        // the common case draws without a copy.
        std::string_view text = conditions && !component.m_secondText.empty() ? std::string_view(component.m_secondText)
                                                                               : std::string_view(component.m_text);
        vmk::string made;
        uint32_t colour = uint32_t(ChooseColour(component, conditions, hovered));
        if (component.m_isNewFormat && component.m_objectId != -1) {
            if (const vmk::shared_ptr<tidemark::ObjType> pObject = tidemark::ObjType::Get(component.m_objectId)) {
                if ((pObject->stackable == 0 && component.m_objectCount == 1) || component.m_objectCount == -1) {
                    made = pObject->name.empty() ? vmk::string("null") : pObject->name;
                } else {
                    made = ObjectLabel(*pObject, component.m_objectCount, true);
                }
                text = made;
            }
        }
        if (IsPauseComponent(component)) {
            text = "Please wait...";
            colour = uint32_t(component.m_colour);
        }
        if (!component.m_isNewFormat) {
            vmk::string interpolated = InterpolateComponentText(component, text);
            made = std::move(interpolated);
            text = made;
        }
        pFont->DrawStringWrapped(text, x, y, width, height, colour, component.m_textShadow ? 0 : -1,
                                 component.m_xAlignment, component.m_yAlignment, component.m_lineHeight, surface);
        break;
    }
    case tidemark::IfTypes::GRAPHIC:
        DrawGraphicComponent(component, x, y, transparency, left, top, right, bottom);
        break;
    case tidemark::IfTypes::INVENTORY:
        DrawInventoryComponent(list, parentLayer, component, x, y);
        break;
    case tidemark::IfTypes::INVENTORY_TEXT:
        DrawInventoryText(component, x, y);
        break;
    case tidemark::IfTypes::TOOLTIP:
        DrawTooltip(component, x, y, right, bottom);
        break;
    case tidemark::IfTypes::LINE: {
        const int32_t x2 = ClampToInt(int64_t(x) + width);
        const int32_t y2 = ClampToInt(int64_t(y) + height);
        const int32_t fromY = component.m_lineDirection ? y2 : y;
        const int32_t toY = component.m_lineDirection ? y : y2;
        const uint32_t colour = uint32_t(component.m_colour);
        if (component.m_lineWidth == 1) {
            surface.Line(x, fromY, x2, toY, colour);
        } else {
            DrawThickLine(x, fromY, x2, toY, colour, component.m_lineWidth);
        }
        break;
    }
    case tidemark::IfTypes::SHAPE:
        DrawShapeComponent(component, x, y, transparency);
        break;
    case tidemark::IfTypes::MODEL:
        DrawModelComponent(component, x, y);
        break;
    default:
        break;
    }
}

bool Client::IsPauseComponent(const IfType& component) const
{
    return component.m_subId == -1 && component.m_id == m_interfaceMounts.m_pendingContinueComponent &&
           m_interfaceMounts.m_pendingContinueComponent != InterfaceMounts::NO_COMPONENT;
}

vmk::string Client::InterpolateComponentText(const IfType& component, std::string_view text)
{
    struct Context {
        Client* m_pClient;
        const IfType* m_pComponent;
    } context{this, &component};
    return tidemark::InterpolateComponentText(
        text,
        [](void* pContext, int32_t index) {
            Context& c = *static_cast<Context*>(pContext);
            return c.m_pClient->RunComponentValueScript(*c.m_pComponent, index);
        },
        &context);
}

void Client::DrawGraphicComponent(IfType& component, int32_t x, int32_t y, int32_t transparency, int32_t left,
                                  int32_t top, int32_t right, int32_t bottom)
{
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    const int32_t width = component.m_resolvedWidth;
    const int32_t height = component.m_resolvedHeight;
    const int32_t opacity = 255 - std::clamp(transparency, 0, 255);
    if (!component.m_isNewFormat) {
        bool missing = false;
        const auto pSprite = IfType::GetGraphic(component, ComponentConditionsMet(component), &missing);
        if (pSprite != nullptr) {
            surface.DrawSprite(*pSprite, x, y);
        } else if (!missing) {
            RequestComponentRedraw(component);
        }
        return;
    }
    vmk::shared_ptr<tidemark::Sprite32> pSprite;
    if (component.m_objectId == -1) {
        bool missing = false;
        pSprite = IfType::GetGraphic(component, false, &missing);
        if (pSprite == nullptr && !missing) {
            RequestComponentRedraw(component);
        }
    } else {
        pSprite = GetItemSprite(component.m_objectId, component.m_objectCount, component.m_outline,
                                component.m_shadowColour, component.m_quantityMode);
    }
    if (pSprite == nullptr) {
        return;
    }
    const tidemark::Sprite32& sprite = *pSprite;
    const int64_t sw = sprite.GetFullWidth();
    const int64_t sh = sprite.GetFullHeight();
    if (sw <= 0 || sh <= 0) {
        // An empty picture has nothing to tile or scale.
        return;
    }
    if (component.m_tiling) {
        surface.IntersectClip(x, y, ClampToInt(int64_t(x) + width), ClampToInt(int64_t(y) + height));
        const int64_t columns = (int64_t(width) + sw - 1) / sw;
        const int64_t rows = (int64_t(height) + sh - 1) / sh;
        // Only the tiles that reach into the clip.
        const int64_t firstColumn = std::max<int64_t>(0, (int64_t(surface.GetClipLeft()) - x - sw) / sw);
        const int64_t lastColumn = std::min<int64_t>(columns, (int64_t(surface.GetClipRight()) - x) / sw + 1);
        const int64_t firstRow = std::max<int64_t>(0, (int64_t(surface.GetClipTop()) - y - sh) / sh);
        const int64_t lastRow = std::min<int64_t>(rows, (int64_t(surface.GetClipBottom()) - y) / sh + 1);
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            for (int64_t row = firstRow; row < lastRow; ++row) {
                const int32_t tileX = ClampToInt(x + column * sw);
                const int32_t tileY = ClampToInt(y + row * sh);
                if (component.m_graphicAngle != 0) {
                    surface.DrawSpriteRotated(sprite, ClampToInt(tileX + sw / 2), ClampToInt(tileY + sh / 2),
                                              component.m_graphicAngle, 4096);
                } else if (transparency != 0) {
                    surface.DrawSpriteAlpha(sprite, tileX, tileY, opacity);
                } else {
                    surface.DrawSprite(sprite, tileX, tileY);
                }
            }
        }
        surface.SetClip(left, top, right, bottom);
        return;
    }
    if (component.m_graphicAngle != 0) {
        const int32_t scale = ClampToInt(int64_t(width) * 4096 / sw);
        surface.DrawSpriteRotated(sprite, ClampToInt(int64_t(x) + width / 2), ClampToInt(int64_t(y) + height / 2),
                                  component.m_graphicAngle, scale);
    } else if (transparency != 0) {
        surface.DrawSpriteScaledAlpha(sprite, x, y, width, height, opacity);
    } else if (sw == width && sh == height) {
        surface.DrawSprite(sprite, x, y);
    } else {
        surface.DrawSpriteScaled(sprite, x, y, width, height);
    }
}

void Client::DrawInventoryComponent(const ComponentList& list, int32_t parentLayer, IfType& component, int32_t x,
                                    int32_t y)
{
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    const int64_t columns = component.m_width;
    const int64_t rows = component.m_height;
    if (columns <= 0 || rows <= 0) {
        return;
    }
    // Slots the arrays do not hold are left out.
    const int64_t slots = std::min<int64_t>(columns * rows, int64_t(std::min(component.m_inventoryIds.size(),
                                                                              component.m_inventoryCounts.size())));
    const int64_t stepX = int64_t(component.m_slotGapX) + SLOT_SIZE;
    const int64_t stepY = int64_t(component.m_slotGapY) + SLOT_SIZE;
    const bool menuOpen = state.m_minimenuOpen;
    for (int64_t slot = 0; slot < slots; ++slot) {
        const int64_t column = slot % columns;
        const int64_t row = slot / columns;
        int64_t slotX = x + column * stepX;
        int64_t slotY = y + row * stepY;
        if (slot < FIRST_SLOT_OFFSETS) {
            if (size_t(slot) < component.m_slotXOffsets.size()) {
                slotX += component.m_slotXOffsets[size_t(slot)];
            }
            if (size_t(slot) < component.m_slotYOffsets.size()) {
                slotY += component.m_slotYOffsets[size_t(slot)];
            }
        }
        const int32_t sx = ClampToInt(slotX);
        const int32_t sy = ClampToInt(slotY);
        const int32_t inventoryId = component.m_inventoryIds[size_t(slot)];
        if (inventoryId <= 0) {
            if (slot < FIRST_SLOT_OFFSETS) {
                bool missing = true;
                const auto pBackground = IfType::GetSlotGraphic(component, int32_t(slot), &missing);
                if (pBackground != nullptr) {
                    surface.DrawSprite(*pBackground, sx, sy);
                } else if (!missing) {
                    RequestComponentRedraw(component);
                }
            }
            continue;
        }
        const bool dragged = &component == state.m_pInventoryDrag && slot == state.m_inventoryDragSlot;
        const bool visible = slotY < surface.GetClipBottom() && slotY + SLOT_SIZE > surface.GetClipTop() &&
                             slotX < surface.GetClipRight() && slotX + SLOT_SIZE > surface.GetClipLeft();
        if (!visible && !dragged) {
            continue;
        }
        const int32_t objectId = inventoryId - 1;
        const int32_t count = component.m_inventoryCounts[size_t(slot)];
        const bool selected =
            state.m_itemSelected && state.m_selectedSlot == slot && state.m_selectedComponent == component.m_id;
        const auto pSprite = selected ? GetItemSprite(objectId, count, 2, 0, 5)
                                      : GetItemSprite(objectId, count, 1, int32_t(0xFF302020u), 5);
        if (pSprite == nullptr) {
            RequestComponentRedraw(component);
            continue;
        }
        if (menuOpen) {
            surface.DrawSprite(*pSprite, sx, sy);
        } else if (dragged) {
            DrawDraggedSlot(list, parentLayer, component, *pSprite, sx, sy);
        } else if (&component == state.m_pPressedInventory && slot == state.m_pressedSlot) {
            surface.DrawSpriteAlpha(*pSprite, sx, sy, DRAG_OPACITY);
        } else {
            surface.DrawSprite(*pSprite, sx, sy);
        }
    }
}

void Client::DrawDraggedSlot(const ComponentList& list, int32_t parentLayer, IfType& component,
                             const tidemark::Sprite32& sprite, int32_t slotX, int32_t slotY)
{
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    int64_t dx = int64_t(state.m_pointerX) - state.m_inventoryDragStartX;
    int64_t dy = int64_t(state.m_pointerY) - state.m_inventoryDragStartY;
    if ((dx > -5 && dx < 5) || state.m_inventoryDragCycles < 5) {
        dx = 0;
    }
    if ((dy > -5 && dy < 5) || state.m_inventoryDragCycles < 5) {
        dy = 0;
    }
    const int64_t drawY = slotY + dy;
    surface.DrawSpriteAlpha(sprite, ClampToInt(slotX + dx), ClampToInt(drawY), DRAG_OPACITY);
    if (parentLayer == -1 || parentLayer == DRAG_LAYER) {
        return;
    }
    // The parent layer scrolls while the item is held past its edges.
    const size_t parentIndex = size_t(parentLayer & 0xFFFF);
    if (parentIndex >= list.size() || list[parentIndex] == nullptr) {
        return;
    }
    IfType& parent = *list[parentIndex];
    const int64_t cycles = std::max<int64_t>(0, m_drawing.GetElapsedCycles());
    bool scrolled = false;
    if (drawY < surface.GetClipTop() && parent.m_scrollY > 0) {
        const int64_t d = std::min({(surface.GetClipTop() - drawY) * cycles / 3, cycles * 10,
                                    int64_t(parent.m_scrollY)});
        parent.m_scrollY = ClampToInt(parent.m_scrollY - d);
        state.m_inventoryDragStartY = ClampToInt(state.m_inventoryDragStartY + d);
        scrolled = d != 0;
    }
    const int64_t room = int64_t(parent.m_scrollHeight) - parent.m_resolvedHeight - parent.m_scrollY;
    if (drawY + SLOT_SIZE > surface.GetClipBottom() && room > 0) {
        const int64_t d = std::min({(drawY + SLOT_SIZE - surface.GetClipBottom()) * cycles / 3, cycles * 10, room});
        parent.m_scrollY = ClampToInt(parent.m_scrollY + d);
        state.m_inventoryDragStartY = ClampToInt(state.m_inventoryDragStartY - d);
        scrolled = scrolled || d != 0;
    }
    (void)component;
    if (scrolled) {
        RequestComponentRedraw(parent);
    }
}

void Client::DrawInventoryText(IfType& component, int32_t x, int32_t y)
{
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    bool missing = false;
    const vmk::shared_ptr<tidemark::PixFont> pFont = IfType::GetFont(component, &missing);
    if (pFont == nullptr) {
        if (!missing) {
            RequestComponentRedraw(component);
        }
        return;
    }
    const int64_t columns = component.m_width;
    const int64_t rows = component.m_height;
    if (columns <= 0 || rows <= 0) {
        return;
    }
    const int64_t slots = std::min<int64_t>(columns * rows, int64_t(std::min(component.m_inventoryIds.size(),
                                                                              component.m_inventoryCounts.size())));
    const int32_t shadow = component.m_textShadow ? 0 : -1;
    const uint32_t colour = uint32_t(component.m_colour);
    for (int64_t slot = 0; slot < slots; ++slot) {
        const int32_t inventoryId = component.m_inventoryIds[size_t(slot)];
        if (inventoryId <= 0) {
            continue;
        }
        const vmk::shared_ptr<tidemark::ObjType> pObject = tidemark::ObjType::Get(inventoryId - 1);
        if (pObject == nullptr) {
            continue;
        }
        const int32_t count = component.m_inventoryCounts[size_t(slot)];
        const vmk::string text = ObjectLabel(*pObject, count, true);
        const int64_t slotX = x + (slot % columns) * (int64_t(component.m_slotGapX) + TEXT_SLOT_WIDTH);
        const int32_t slotY = ClampToInt(y + (slot / columns) * (int64_t(component.m_slotGapY) + TEXT_SLOT_HEIGHT));
        if (component.m_xAlignment == 0) {
            pFont->DrawString(text, ClampToInt(slotX), slotY, colour, shadow, surface);
        } else if (component.m_xAlignment == 1) {
            pFont->DrawStringCentre(text, ClampToInt(slotX + component.m_resolvedWidth / 2), slotY, colour, shadow,
                                    surface);
        } else {
            pFont->DrawStringRight(text, ClampToInt(slotX + component.m_resolvedWidth - 1), slotY, colour, shadow,
                                   surface);
        }
    }
}

void Client::DrawTooltip(IfType& component, int32_t x, int32_t y, int32_t right, int32_t bottom)
{
    const InterfaceDrawState& state = m_drawing.GetInterfaceDraw();
    const tidemark::PixFont* pFont = m_drawing.GetFont(1).get();
    if (&component != state.m_pTooltip || state.m_tooltipHoverCycle != state.m_tooltipShownCycle ||
        pFont == nullptr) {
        return;
    }
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    const vmk::string text = InterpolateComponentText(component, component.m_text);
    vmk::vector<std::string_view> lines;
    std::string_view rest = text;
    for (;;) {
        const size_t at = rest.find("<br>");
        lines.push_back(rest.substr(0, at));
        if (at == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(at + 4);
    }
    int64_t widest = 0;
    for (const std::string_view line : lines) {
        widest = std::max<int64_t>(widest, pFont->StringWidth(line));
    }
    const int64_t step = int64_t(pFont->GetAscent()) + 1;
    const int64_t boxWidth = widest + 6;
    const int64_t boxHeight = int64_t(lines.size()) * step + 7;
    int64_t boxX = std::max<int64_t>(int64_t(x) + component.m_resolvedWidth - widest - 11, int64_t(x) + 5);
    if (boxX + boxWidth > right) {
        boxX = right - boxWidth;
    }
    int64_t boxY = int64_t(y) + component.m_resolvedHeight + 5;
    if (boxY + boxHeight > bottom) {
        boxY = bottom - boxHeight;
    }
    surface.FillRect(ClampToInt(boxX), ClampToInt(boxY), ClampToInt(boxWidth), ClampToInt(boxHeight), TOOLTIP_FILL);
    surface.DrawRect(ClampToInt(boxX), ClampToInt(boxY), ClampToInt(boxWidth), ClampToInt(boxHeight), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        pFont->DrawString(lines[i], ClampToInt(boxX + 3), ClampToInt(boxY + pFont->GetAscent() + 2 + int64_t(i) * step),
                          0, -1, surface);
    }
}

void Client::DrawShapeComponent(IfType& component, int32_t x, int32_t y, int32_t transparency)
{
    tidemark::Pix2D& surface = *GetInterfaceSurface();
    const int64_t r = (int64_t(std::min(component.m_resolvedWidth, component.m_resolvedHeight)) - 1) / 2;
    if (r <= 0) {
        return;
    }
    const int32_t radius = ClampToInt(r);
    const int32_t centreX = ClampToInt(int64_t(x) + r);
    const int32_t centreY = ClampToInt(int64_t(y) + r);
    const uint32_t colour = uint32_t(component.m_colour);
    const int32_t opacity = 255 - std::clamp(transparency, 0, 255);
    const bool alpha = transparency != 0;
    const bool full = component.m_arcStart == component.m_arcEnd;
    // Arcs are kept in 65536ths of a turn; the surface takes 2048ths.
    const int32_t start = (component.m_arcStart & 0xFFFF) >> 5;
    const int32_t sweep = int32_t(uint32_t(component.m_arcEnd - component.m_arcStart) & 0xFFFF) >> 5;
    const int32_t lineWidth = component.m_lineWidth;
    if (component.m_filled) {
        if (full) {
            alpha ? surface.FillCircleAlpha(centreX, centreY, radius, colour, opacity)
                  : surface.FillCircle(centreX, centreY, radius, colour);
        } else {
            alpha ? surface.FillPieAlpha(centreX, centreY, radius, start, sweep, colour, opacity)
                  : surface.FillPie(centreX, centreY, radius, start, sweep, colour);
        }
    } else if (full) {
        alpha ? surface.RingAlpha(centreX, centreY, radius, lineWidth, colour, opacity)
              : surface.Ring(centreX, centreY, radius, lineWidth, colour);
    } else {
        alpha ? surface.RingArcAlpha(centreX, centreY, radius, lineWidth, start, sweep, colour, opacity)
              : surface.RingArc(centreX, centreY, radius, lineWidth, start, sweep, colour);
    }
}

tidemark::ModelDrawer* Client::GetInterfaceModelDrawer()
{
    tidemark::Rasteriser3D* pRasteriser = GetInterfaceRasteriser();
    if (pRasteriser == nullptr) {
        return nullptr;
    }
    if (pRasteriser == m_pSoftwareRasteriser.get() && m_pSoftwareSceneDrawer != nullptr) {
        return &m_pSoftwareSceneDrawer->GetModelDrawer();
    }
    if (m_drawing.GetInterfaceDraw().m_pModelDrawer == nullptr || &m_drawing.GetInterfaceDraw().m_pModelDrawer->GetRasteriser3D() != pRasteriser) {
        m_drawing.GetInterfaceDraw().m_pModelDrawer = vmk::make_unique<tidemark::ModelDrawer>(*pRasteriser);
    }
    return m_drawing.GetInterfaceDraw().m_pModelDrawer.get();
}

void Client::DrawModelComponent(IfType& component, int32_t x, int32_t y)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    tidemark::ModelDrawer* pDrawer = GetInterfaceModelDrawer();
    if (pSurface == nullptr || pDrawer == nullptr) {
        return;
    }
    const bool conditions = !component.m_isNewFormat && ComponentConditionsMet(component);
    const int32_t animation = conditions ? component.m_secondAnimation : component.m_animation;
    vmk::shared_ptr<tidemark::ModelLit> model;
    int64_t halfHeight = 0;
    if (component.m_objectId != -1) {
        const vmk::shared_ptr<tidemark::ObjType> object =
            tidemark::ObjType::GetCountVariant(tidemark::ObjType::Get(component.m_objectId), component.m_objectCount);
        model = object->GetModel(1);
        if (model == nullptr) {
            RequestComponentRedraw(component);
            return;
        }
        model->CalculateBounds();
        halfHeight = model->m_height / 2;
    } else if (component.m_modelType == PLAYER_MODEL_TYPE) {
        if (component.m_modelId != 0) {
            const vmk::shared_ptr<Player>& player = GetLocalPlayer();
            model = player != nullptr ? player->GetModel() : nullptr;
        } else {
            model = m_designAppearance.GetModel(nullptr, -1, nullptr, -1);
        }
        if (model == nullptr) {
            RequestComponentRedraw(component);
            return;
        }
    } else {
        vmk::shared_ptr<tidemark::SeqType> sequence;
        if (animation != -1) {
            sequence = tidemark::SeqType::Get(animation);
        }
        const vmk::shared_ptr<Player>& player = GetLocalPlayer();
        const AppearanceHeadSource head(player != nullptr ? player->m_appearance.get() : nullptr);
        bool missing = false;
        model = IfType::GetModel(component, sequence.get(), sequence != nullptr ? component.m_animationFrame : -1,
                                 conditions, &head, &missing);
        if (model == nullptr) {
            if (!missing) {
                RequestComponentRedraw(component);
            }
            return;
        }
    }
    const int32_t xAngle = component.m_xAngle & tidemark::Trig::MASK;
    const int32_t yAngle = component.m_yAngle & tidemark::Trig::MASK;
    const int32_t zAngle = component.m_zAngle & tidemark::Trig::MASK;
    const int64_t zoom = component.m_zoom;
    // Zoom comes from content and scripts: the products are 64-bit.
    const int64_t sine = int64_t(tidemark::Trig::GetSinTable()[xAngle]) * zoom >> 16;
    const int64_t cosine = int64_t(tidemark::Trig::GetCosTable()[xAngle]) * zoom >> 16;
    const bool newer = component.m_isNewFormat;
    const int32_t offsetX = newer ? component.m_modelXOffset : 0;
    const int32_t drawY = ClampToInt(newer ? sine + halfHeight + component.m_modelYOffset : sine);
    const int32_t drawZ = ClampToInt(newer ? cosine + component.m_modelYOffset : cosine);
    if (component.m_modelTransparency && m_pToolkit != nullptr && m_drawing.GetInterfaceDraw().m_pSurface == nullptr) {
        // Transparent faces blend only in the renderer's own model drawer:
        // the clip in screen pixels, the projection centred on it at a zoom
        // of 512 x the UI scale; no orthographic view, no z angle.
        const float scale = m_pToolkit->GetUIScale() > 0.0f ? m_pToolkit->GetUIScale() : 1.0f;
        const auto toScreen = [scale](int32_t value) { return ClampToInt(std::llround(double(value) * scale)); };
        const int32_t left = toScreen(pSurface->GetClipLeft());
        const int32_t top = toScreen(pSurface->GetClipTop());
        const int32_t right = toScreen(pSurface->GetClipRight());
        const int32_t bottom = toScreen(pSurface->GetClipBottom());
        tidemark::Rasteriser3D& renderer = m_pToolkit->GetRasteriser3D();
        ApplyDrawSwitches(renderer);
        renderer.SetClipRect(left, top, right, bottom);
        renderer.ApplyClipRect();
        renderer.SetCentre(ClampToInt((int64_t(left) + right) / 2), ClampToInt((int64_t(top) + bottom) / 2));
        const int32_t zoom = renderer.GetZoom();
        renderer.SetZoom(ClampToInt(int64_t(512.0 * double(scale))));
        const bool blending = renderer.IsBlending();
        renderer.SetBlending(true);
        model->CalculateBounds();
        const int32_t* pSin = tidemark::Trig::GetSinTable();
        const int32_t* pCos = tidemark::Trig::GetCosTable();
        // The y angle turns the model about its own axis, as the other path
        // does; as the scene's camera yaw it would swing the model's
        // position sideways, out of the component. The camera only pitches
        // by the x angle, which brings the (s, c) position straight ahead.
        m_pToolkit->GetSceneDrawer().GetModelDrawer().DrawModelInScene(
            *model, yAngle, pSin[xAngle], pCos[xAngle], 0, pCos[0], offsetX, drawY, drawZ,
            tidemark::TypeCode::Make(0, 0, 0, 0, true, -1), 0, 0, false);
        renderer.SetBlending(blending);
        renderer.SetZoom(zoom);
        renderer.ResetCentre();
        return;
    }
    tidemark::Rasteriser3D& rasteriser = pDrawer->GetRasteriser3D();
    rasteriser.SetClipRect(pSurface->GetClipLeft(), pSurface->GetClipTop(), pSurface->GetClipRight(),
                           pSurface->GetClipBottom());
    rasteriser.ApplyClipRect();
    const bool blending = rasteriser.IsBlending();
    rasteriser.SetBlending(component.m_modelTransparency);
    rasteriser.SetCentre(ClampToInt(int64_t(x) + component.m_resolvedWidth / 2),
                         ClampToInt(int64_t(y) + component.m_resolvedHeight / 2));
    model->CalculateBounds();
    if (newer && component.m_orthographic && !component.m_modelTransparency) {
        pDrawer->DrawModelOrthographic(*model, 0, yAngle, zAngle, xAngle, offsetX, drawY, drawZ,
                                       ClampToInt(zoom));
    } else if (newer && !component.m_modelTransparency) {
        pDrawer->DrawModel(*model, 0, yAngle, zAngle, xAngle, offsetX, drawY, drawZ);
    } else {
        // The older format, and transparent models (which blend their
        // faces and take no z angle), draw in perspective.
        pDrawer->DrawModel(*model, 0, yAngle, 0, xAngle, offsetX, drawY, drawZ);
    }
    rasteriser.ResetCentre();
    rasteriser.SetBlending(blending);
}

void Client::DrawDebugText(int32_t x, int32_t y, const char* format, ...)
{
    const tidemark::PixFont* pFont = m_drawing.GetFont(3).get();
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pFont == nullptr || pSurface == nullptr) {
        // The loading stage loads the fonts before any interface draws; a
        // client without them shows no statistics.
        return;
    }
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    pFont->DrawStringRight(std::string_view(buffer, std::min<size_t>(size_t(length), sizeof buffer - 1)), x, y,
                           DEBUG_TEXT_COLOUR, -1, *pSurface);
}

void Client::DrawDebugOverlay(int32_t x, int32_t y, int32_t width, int32_t height)
{
    (void)height;
    const DebugStatistics& stats = m_drawing.GetInterfaceDraw().m_debugStatistics;
    const int32_t right = ClampToInt(int64_t(x) + width);
    DrawDebugText(right, ClampToInt(int64_t(y) + 15), "Fps:%0.1f", double(stats.m_framesPerSecond));
    int64_t line = int64_t(y) + 30;
    if (stats.m_extended) {
        if (const tidemark::ServerConnection* pConnection = GetServerConnection()) {
            DrawDebugText(right, ClampToInt(line), "TCP I/O: %zu/%zu Avg: %zu/%zu",
                          size_t(pConnection->GetBytesReceived()), size_t(pConnection->GetBytesSent()), size_t(0),
                          size_t(0));
            line = int64_t(y) + 45;
        }
        DrawDebugText(right, ClampToInt(line), "Logic:%6i Redraw:%6i Flip:%6i", int(stats.m_logicMicroseconds),
                      int(stats.m_drawMicroseconds - stats.m_presentMicroseconds), int(stats.m_presentMicroseconds));
        DrawDebugText(right, ClampToInt(line + 15), "IF3:%i", int(stats.m_interfaceMicroseconds));
        DrawDebugText(right, ClampToInt(line + 30), "GDM:%i", int(m_drawing.GetWorldView().m_lastDrawNanoseconds / 1000));
        DrawDebugText(right, ClampToInt(line + 45), "Model:%i (%i/%i/%i/%i)", int(m_drawing.GetWorldView().m_modelNanoseconds / 1000),
                      int(m_drawing.GetWorldView().m_modelsUploaded), int(m_drawing.GetWorldView().m_modelsDrawn), 0, 0);
        const int64_t second = line + 60;
        DrawDebugText(right, ClampToInt(second), "Pointer 0 Press:%i,%i", int(stats.m_pressX), int(stats.m_pressY));
        DrawDebugText(right, ClampToInt(second + 15), "Pointer 0 Release:%i,%i", int(stats.m_releaseX),
                      int(stats.m_releaseY));
        DrawDebugText(right, ClampToInt(second + 30), "Action Current:%i, Last:%i", int(stats.m_currentAction),
                      int(stats.m_lastAction));
        const int32_t fineX = GetLocalPlayer() != nullptr ? GetLocalPlayer()->m_fineX : 0;
        const int32_t fineZ = GetLocalPlayer() != nullptr ? GetLocalPlayer()->m_fineZ : 0;
        DrawDebugText(right, ClampToInt(second + 45), "Loc:%d,%d (%d,%d)", fineX, fineZ, fineX / 128, fineZ / 128);
        line = second + 60;
    }
    DrawDebugText(right, ClampToInt(line), "Mem:%zik", size_t(stats.m_rendererMemoryBytes / 1024));
}


} // namespace zun
