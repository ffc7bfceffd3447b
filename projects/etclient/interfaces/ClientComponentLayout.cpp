// Component layout and redraw: sizes and positions from the layout modes,
// scroll clamps, resize and tree hooks, model animation and drag parents.
// Trees come from content and the server, so every walk is bounded: a
// layer's dynamic children (whose script-made layers share their parent's
// combined id) skip the same-list pass, a group already on the walk is not
// entered again, and levels nest at most MAX_INTERFACE_DEPTH deep.

#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/interfaces/ComponentLayout.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>
#include <limits>

namespace zun {

namespace {

constinit WarningChannel g_componentLayoutWarnings{"component layout"};
// The debug flag's least size of a layer.
constexpr int32_t LAYOUT_DEBUG_SMALL = 4;
constexpr int32_t LAYOUT_DEBUG_MIN_SIZE = 5;
constexpr int32_t ANGLE_MASK = 2047;
constexpr int32_t DRAG_DEPTH_SHIFT = 17;
constexpr int32_t DRAG_DEPTH_MASK = 7;

int32_t ClampToLayout(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t ClampScroll(int32_t scroll, int32_t scrollSize, int32_t size)
{
    const int64_t most = int64_t(scrollSize) - size;
    return ClampToLayout(std::max<int64_t>(0, std::min<int64_t>(scroll, most)));
}

// The component of a combined id when its interface is inside the table.
vmk::shared_ptr<IfType> FindLayoutComponent(int32_t id)
{
    if (id < 0 || (id >> 16) >= tidemark::IfType::GetGroupCount()) {
        return nullptr;
    }
    return tidemark::IfType::Get(id);
}

const tidemark::HookList* FindHook(IfType& component, int32_t op)
{
    const int32_t index = IfType::HookIndexOfOp(op);
    if (index < 0) {
        return nullptr;
    }
    const tidemark::HookList& hook = component.m_hooks[size_t(index)];
    return hook.empty() ? nullptr : &hook;
}

// With the interface debug flag, a layer too small to see or press gets
// the least size.
void GiveLayerLeastSize(IfType& c)
{
    if (c.m_type != tidemark::IfTypes::LAYER) {
        return;
    }
    int32_t& w = c.m_resolvedWidth;
    int32_t& h = c.m_resolvedHeight;
    if (h <= LAYOUT_DEBUG_SMALL && w <= LAYOUT_DEBUG_SMALL) {
        w = LAYOUT_DEBUG_MIN_SIZE;
        h = LAYOUT_DEBUG_MIN_SIZE;
    } else if (h <= LAYOUT_DEBUG_SMALL && h < 1) {
        h = LAYOUT_DEBUG_MIN_SIZE;
    } else if (h > LAYOUT_DEBUG_SMALL && w < 1) {
        w = LAYOUT_DEBUG_MIN_SIZE;
    }
}

} // namespace

void Client::InvalidateComponent(const IfType& component)
{
    const int32_t index = component.m_rectangleIndex;
    if (component.m_lastDrawnCycle == m_interfaceDrawCycle && m_interfaceDrawCycle >= 0 && index >= 0 &&
        index < MAX_SCREEN_RECTS) {
        m_drawing.GetScreenRects().m_redrawRequested[index] = 1;
    }
}

int32_t Client::GetComponentEvents(const IfType& component) const
{
    const std::optional<int32_t> stored = m_interfaceMounts.m_componentEvents.Get(component.m_id, component.m_subId);
    return stored.has_value() ? *stored : component.m_flags;
}

int32_t Client::GetTicksSinceInterfaceDraw() const
{
    return m_interfaceDrawCycle < 0 ? 0 : std::max(0, m_cycle - m_interfaceDrawCycle);
}

void Client::ResolveComponentSize(const vmk::shared_ptr<IfType>& pComponent, int32_t parentWidth,
                                  int32_t parentHeight, bool fireHook, bool force)
{
    IfType& c = *pComponent;
    const int32_t oldWidth = c.m_resolvedWidth;
    const int32_t oldHeight = c.m_resolvedHeight;
    ResolveLayoutSize(c, parentWidth, parentHeight);
    if (m_drawing.GetInterfaceDraw().m_showInteractive) {
        GiveLayerLeastSize(c);
    }
    if (c.m_contentType == CONTENT_WORLD_VIEW) {
        m_worldViewComponent = pComponent;
    }
    if (!fireHook) {
        return;
    }
    const tidemark::HookList* pHook = FindHook(c, HOOK_OP_RESIZE);
    if (pHook != nullptr && (force || c.m_resolvedWidth != oldWidth || c.m_resolvedHeight != oldHeight)) {
        HookRequest request;
        request.m_pSource = pComponent;
        request.m_args = *pHook;
        m_pScripts->GetComponents().QueueHookRequest(std::move(request));
    }
}

void Client::ResolveComponentPosition(IfType& c, int32_t parentWidth, int32_t parentHeight)
{
    ResolveLayoutPosition(c, parentWidth, parentHeight);
    if (m_drawing.GetInterfaceDraw().m_showInteractive && c.m_type == tidemark::IfTypes::LAYER) {
        if (c.m_resolvedX < 0) {
            c.m_resolvedX = 0;
        } else if (int64_t(c.m_resolvedX) + c.m_resolvedWidth > parentWidth) {
            c.m_resolvedX = ClampToLayout(int64_t(parentWidth) - c.m_resolvedWidth);
        }
        if (c.m_resolvedY < 0) {
            c.m_resolvedY = 0;
        } else if (int64_t(c.m_resolvedY) + c.m_resolvedHeight > parentHeight) {
            c.m_resolvedY = ClampToLayout(int64_t(parentHeight) - c.m_resolvedHeight);
        }
    }
}

void Client::LayoutComponent(IfType& component)
{
    int32_t parentWidth = 0;
    int32_t parentHeight = 0;
    if (component.m_layer == -1) {
        const tidemark::GameShell& shell = *this;
        parentWidth = shell.GetCanvasWidth();
        parentHeight = shell.GetCanvasHeight();
    } else {
        const vmk::shared_ptr<IfType> pParent = component.m_isOverlay
                                                    ? GetEntityOverlays().GetComponent(component.m_layer)
                                                    : FindLayoutComponent(component.m_layer);
        if (pParent != nullptr) {
            parentWidth = pParent->m_resolvedWidth;
            parentHeight = pParent->m_resolvedHeight;
        }
    }
    // No hook here: the size is resolved without firing.
    ResolveLayoutSize(component, parentWidth, parentHeight);
    if (m_drawing.GetInterfaceDraw().m_showInteractive) {
        GiveLayerLeastSize(component);
    }
    if (component.m_contentType == CONTENT_WORLD_VIEW && !component.m_isOverlay) {
        // Held weakly: the component goes with its interface or its parent.
        vmk::shared_ptr<IfType> pHeld = tidemark::IfType::GetChild(component.m_id, component.m_subId);
        if (pHeld.get() == &component) {
            m_worldViewComponent = pHeld;
        }
    }
    ResolveComponentPosition(component, parentWidth, parentHeight);
}

bool Client::EnterLayoutGroup(int32_t group)
{
    if (m_layoutDepth >= MAX_INTERFACE_DEPTH ||
        std::find(m_layoutGroupsOnWalk.begin(), m_layoutGroupsOnWalk.end(), group) != m_layoutGroupsOnWalk.end()) {
        return false;
    }
    m_layoutGroupsOnWalk.push_back(group);
    return true;
}

void Client::LeaveLayoutGroup()
{
    if (!m_layoutGroupsOnWalk.empty()) {
        m_layoutGroupsOnWalk.pop_back();
    }
}

void Client::LayoutComponentList(const ComponentList& list, int32_t parentId, int32_t parentWidth,
                                 int32_t parentHeight, bool fireHooks, bool force)
{
    LayoutListAt(list, parentId, parentWidth, parentHeight, fireHooks, force, false);
}

void Client::LayoutListAt(const ComponentList& list, int32_t parentId, int32_t parentWidth, int32_t parentHeight,
                          bool fireHooks, bool force, bool dynamicList)
{
    if (m_layoutDepth >= MAX_INTERFACE_DEPTH) {
        return;
    }
    ++m_layoutDepth;
    // By index and by reference: a resize hook only queues, and a nested
    // load fills another group's slots, so nothing here changes the list.
    for (size_t i = 0; i < list.size(); ++i) {
        const vmk::shared_ptr<IfType>& pComponent = list[i];
        if (pComponent == nullptr || pComponent->m_layer != parentId) {
            continue;
        }
        IfType& c = *pComponent;
        ResolveComponentSize(pComponent, parentWidth, parentHeight, fireHooks, force);
        ResolveComponentPosition(c, parentWidth, parentHeight);
        c.m_scrollX = ClampScroll(c.m_scrollX, c.m_scrollWidth, c.m_resolvedWidth);
        c.m_scrollY = ClampScroll(c.m_scrollY, c.m_scrollHeight, c.m_resolvedHeight);
        if (c.m_type == tidemark::IfTypes::LAYER) {
            LayoutChildrenAt(list, c, fireHooks, dynamicList);
        }
    }
    --m_layoutDepth;
}

void Client::LayoutComponentChildren(const ComponentList& list, IfType& layer, bool fireHooks)
{
    LayoutChildrenAt(list, layer, fireHooks, layer.m_subId >= 0);
}

void Client::LayoutChildrenAt(const ComponentList& list, IfType& layer, bool fireHooks, bool dynamicList)
{
    const int32_t width = layer.m_scrollWidth != 0 ? layer.m_scrollWidth : layer.m_resolvedWidth;
    const int32_t height = layer.m_scrollHeight != 0 ? layer.m_scrollHeight : layer.m_resolvedHeight;
    if (!dynamicList) {
        LayoutListAt(list, layer.m_id, width, height, fireHooks, false, false);
    }
    if (!layer.m_dynamicChildren.empty()) {
        LayoutListAt(layer.m_dynamicChildren, layer.m_id, width, height, fireHooks, false, true);
    }
    if (layer.m_isOverlay || layer.m_subId >= 0) {
        return;
    }
    const InterfaceMounts::Mount* pMount = m_interfaceMounts.FindMount(layer.m_id);
    if (pMount == nullptr || !m_services.m_pInterfaces->IsInterfaceId(pMount->m_interfaceId) ||
        !m_services.m_pInterfaces->LoadGroup(*this, pMount->m_interfaceId)) {
        return;
    }
    if (!EnterLayoutGroup(pMount->m_interfaceId)) {
        g_componentLayoutWarnings.Warn("interface %d is mounted inside itself: not laid out again", pMount->m_interfaceId);
        return;
    }
    LayoutListAt(tidemark::IfType::GetGroupSlots(pMount->m_interfaceId), -1, width, height, fireHooks, false, false);
    LeaveLayoutGroup();
}

void Client::LayoutComponentChildrenOf(int32_t componentId)
{
    const vmk::shared_ptr<IfType> pComponent = FindLayoutComponent(componentId);
    if (pComponent == nullptr) {
        return;
    }
    m_layoutGroupsOnWalk.clear();
    m_layoutDepth = 0;
    const int32_t group = componentId >> 16;
    EnterLayoutGroup(group);
    LayoutComponentChildren(tidemark::IfType::GetGroupSlots(group), *pComponent, false);
    LeaveLayoutGroup();
}

void Client::LayoutInterfaceList(int32_t interfaceId, int32_t width, int32_t height)
{
    if (interfaceId < 0 || interfaceId >= tidemark::IfType::GetGroupCount() ||
        !m_services.m_pInterfaces->LoadGroup(*this, interfaceId)) {
        return;
    }
    m_layoutGroupsOnWalk.clear();
    m_layoutDepth = 0;
    EnterLayoutGroup(interfaceId);
    LayoutComponentList(tidemark::IfType::GetGroupSlots(interfaceId), -1, width, height, false, false);
    LeaveLayoutGroup();
}

void Client::SetComponentScroll(IfType& component, int32_t x, int32_t y)
{
    component.m_scrollX = ClampScroll(x, component.m_scrollWidth, component.m_resolvedWidth);
    component.m_scrollY = ClampScroll(y, component.m_scrollHeight, component.m_resolvedHeight);
    InvalidateComponent(component);
}

void Client::RunComponentTreeHooks(const ComponentList& list, int32_t kind)
{
    m_layoutGroupsOnWalk.clear();
    m_layoutDepth = 0;
    RunTreeHooksAt(list, kind);
}

void Client::RunInterfaceTreeHooks(int32_t root, int32_t kind)
{
    if (root < 0 || root >= tidemark::IfType::GetGroupCount() || !m_services.m_pInterfaces->LoadGroup(*this, root)) {
        return;
    }
    m_layoutGroupsOnWalk.clear();
    m_layoutDepth = 0;
    EnterLayoutGroup(root);
    RunTreeHooksAt(tidemark::IfType::GetGroupSlots(root), kind);
    LeaveLayoutGroup();
}

void Client::RunTreeHooksAt(const ComponentList& list, int32_t kind)
{
    const int32_t op = kind == TREE_HOOK_REFRESH                 ? HOOK_OP_REFRESH
                       : kind == TREE_HOOK_SUB_INTERFACE_CHANGE ? HOOK_OP_SUB_INTERFACE_CHANGE
                       : kind == TREE_HOOK_REGION_REBUILT       ? HOOK_OP_REGION_REBUILT
                                                                : -1;
    if (op < 0 || m_layoutDepth >= MAX_INTERFACE_DEPTH) {
        return;
    }
    ++m_layoutDepth;
    // A copy of each entry is held while its scripts run: they may close
    // the interface that holds it.
    for (size_t i = 0; i < list.size(); ++i) {
        const vmk::shared_ptr<IfType> pComponent = list[i];
        if (pComponent == nullptr) {
            continue;
        }
        IfType& c = *pComponent;
        if (c.m_type == tidemark::IfTypes::LAYER) {
            if (!c.m_dynamicChildren.empty()) {
                const ComponentList children = c.m_dynamicChildren;
                RunTreeHooksAt(children, kind);
            }
            const InterfaceMounts::Mount* pMount =
                c.m_isOverlay || c.m_subId >= 0 ? nullptr : m_interfaceMounts.FindMount(c.m_id);
            if (pMount != nullptr && m_services.m_pInterfaces->IsInterfaceId(pMount->m_interfaceId) &&
                m_services.m_pInterfaces->LoadGroup(*this, pMount->m_interfaceId)) {
                const int32_t group = pMount->m_interfaceId;
                if (EnterLayoutGroup(group)) {
                    const ComponentList mounted = tidemark::IfType::GetGroupSlots(group);
                    RunTreeHooksAt(mounted, kind);
                    LeaveLayoutGroup();
                }
            }
        }
        const tidemark::HookList* pHook = FindHook(c, op);
        if (pHook == nullptr) {
            continue;
        }
        if (kind == TREE_HOOK_SUB_INTERFACE_CHANGE && c.m_subId >= 0) {
            const vmk::shared_ptr<IfType> pParent =
                c.m_isOverlay ? GetEntityOverlays().GetComponent(c.m_layer) : FindLayoutComponent(c.m_id);
            if (pParent == nullptr || size_t(c.m_subId) >= pParent->m_dynamicChildren.size() ||
                pParent->m_dynamicChildren[size_t(c.m_subId)] != pComponent) {
                continue;
            }
        }
        HookRequest request;
        request.m_pSource = pComponent;
        request.m_args = *pHook;
        m_pScripts->GetRunner().RunScript(request, TREE_HOOK_BUDGET);
    }
    --m_layoutDepth;
}

void Client::MarkLegacySubInterfacesForRedraw()
{
    for (const auto& [componentId, mount] : m_interfaceMounts.m_openSubInterfaces) {
        if (!m_services.m_pInterfaces->IsInterfaceId(mount.m_interfaceId) ||
            !tidemark::IfType::IsGroupLoaded(mount.m_interfaceId)) {
            continue;
        }
        for (const vmk::shared_ptr<IfType>& pFirst : tidemark::IfType::GetGroupSlots(mount.m_interfaceId)) {
            if (pFirst == nullptr) {
                continue;
            }
            if (!pFirst->m_isNewFormat) {
                if (const vmk::shared_ptr<IfType> pMounting = FindLayoutComponent(componentId)) {
                    InvalidateComponent(*pMounting);
                }
            }
            break;
        }
    }
}

void Client::ResetInterfaceAnimations(int32_t interfaceId)
{
    if (interfaceId < 0 || interfaceId >= tidemark::IfType::GetGroupCount() ||
        !tidemark::IfType::LoadGroup(interfaceId)) {
        return;
    }
    for (const vmk::shared_ptr<IfType>& pComponent : tidemark::IfType::GetGroupSlots(interfaceId)) {
        if (pComponent != nullptr) {
            pComponent->m_animationFrame = 0;
            pComponent->m_frameTime = 0;
        }
    }
}

void Client::AnimateInterfaceModels(const ComponentList& list, int32_t parentId)
{
    m_layoutGroupsOnWalk.clear();
    m_layoutDepth = 0;
    AnimateModelsAt(list, parentId, false, GetTicksSinceInterfaceDraw());
}

void Client::AnimateModelsAt(const ComponentList& list, int32_t parentId, bool dynamicList, int32_t ticks)
{
    if (m_layoutDepth >= MAX_INTERFACE_DEPTH) {
        return;
    }
    ++m_layoutDepth;
    for (size_t i = 0; i < list.size(); ++i) {
        IfType* pComponent = list[i].get();
        if (pComponent == nullptr || pComponent->m_layer != parentId) {
            continue;
        }
        IfType& c = *pComponent;
        if (c.m_isNewFormat && IsComponentHidden(c)) {
            continue;
        }
        if (c.m_type == tidemark::IfTypes::LAYER) {
            if (!c.m_isNewFormat && c.m_hidden && &c != m_drawing.GetInterfaceDraw().m_pLegacyHovered) {
                continue;
            }
            if (!dynamicList) {
                AnimateModelsAt(list, c.m_id, false, ticks);
            }
            if (!c.m_dynamicChildren.empty()) {
                AnimateModelsAt(c.m_dynamicChildren, c.m_id, true, ticks);
            }
            const InterfaceMounts::Mount* pMount =
                c.m_isOverlay || c.m_subId >= 0 ? nullptr : m_interfaceMounts.FindMount(c.m_id);
            if (pMount != nullptr && m_services.m_pInterfaces->IsInterfaceId(pMount->m_interfaceId) &&
                tidemark::IfType::IsGroupLoaded(pMount->m_interfaceId) && EnterLayoutGroup(pMount->m_interfaceId)) {
                AnimateModelsAt(tidemark::IfType::GetGroupSlots(pMount->m_interfaceId), -1, false, ticks);
                LeaveLayoutGroup();
            }
            continue;
        }
        if (c.m_type == tidemark::IfTypes::MODEL) {
            AnimateModel(c, ticks);
        }
    }
    --m_layoutDepth;
}

void Client::AnimateModel(IfType& c, int32_t ticks)
{
    const int32_t sequence = ComponentConditionsMet(c) ? c.m_secondAnimation : c.m_animation;
    if (sequence != -1) {
        const vmk::shared_ptr<tidemark::SeqType> pSeq = tidemark::SeqType::Get(sequence);
        const int32_t frameCount = pSeq->GetFrameCount();
        if (frameCount > 0) {
            c.m_frameTime = ClampToLayout(int64_t(c.m_frameTime) + ticks);
            // At most one pass over the sequence per call: a long pause
            // does not walk every frame it missed.
            for (int32_t step = 0; step <= frameCount; ++step) {
                // A frame of length 0 in content counts as one tick.
                const int32_t length = std::max(pSeq->GetFrameDelay(c.m_animationFrame), 1);
                if (c.m_frameTime <= length) {
                    break;
                }
                c.m_frameTime -= length;
                ++c.m_animationFrame;
                if (c.m_animationFrame >= frameCount) {
                    c.m_animationFrame -= pSeq->loopOffset;
                    if (c.m_animationFrame < 0 || c.m_animationFrame >= frameCount) {
                        c.m_animationFrame = 0;
                    }
                }
                InvalidateComponent(c);
            }
            c.m_frameTime = std::min(c.m_frameTime, std::max(pSeq->GetFrameDelay(c.m_animationFrame), 1));
        }
    }
    if (!c.m_isNewFormat && c.m_rotationSpeeds != 0) {
        const int64_t xSpeed = int64_t(c.m_rotationSpeeds >> 16);
        const int64_t ySpeed = int64_t(c.m_rotationSpeeds & 0xFFFF);
        c.m_xAngle = int32_t((c.m_xAngle + xSpeed * ticks) & ANGLE_MASK);
        c.m_yAngle = int32_t((c.m_yAngle + ySpeed * ticks) & ANGLE_MASK);
        InvalidateComponent(c);
    }
}

vmk::shared_ptr<IfType> Client::GetDragParent(const vmk::shared_ptr<IfType>& pComponent)
{
    if (pComponent == nullptr || pComponent->m_isOverlay) {
        return pComponent;
    }
    const int32_t depth = (GetComponentEvents(*pComponent) >> DRAG_DEPTH_SHIFT) & DRAG_DEPTH_MASK;
    vmk::shared_ptr<IfType> pParent = pComponent;
    for (int32_t i = 0; i < depth; ++i) {
        // A depth past the top ends at the top.
        if (pParent->m_layer < 0) {
            break;
        }
        vmk::shared_ptr<IfType> pNext = FindLayoutComponent(pParent->m_layer);
        if (pNext == nullptr) {
            return pComponent;
        }
        pParent = std::move(pNext);
    }
    return depth == 0 ? pComponent : pParent;
}

} // namespace zun
