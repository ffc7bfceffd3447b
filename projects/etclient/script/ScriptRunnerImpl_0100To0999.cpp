// Operations 100-999: dynamic components (created by scripts under a parent
// component, or under an entity overlay's component) and the finds that make
// a component the active one.
//
// Every operand comes from content: an index is checked against the
// parent's list (no gaps, at most MAX_DYNAMIC_CHILDREN entries) before the
// list changes, and a creation or deletion that cannot be done changes
// nothing and stops the script with status 1 and a warning.

#include "projects/etclient/script/ScriptComponentFrame.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerHost.h"

#include <cstdio>
#include <utility>

namespace zun {

namespace {

using namespace scriptcomponents;

// A refused creation or deletion: status 1 and a warning, no report.
int32_t RefuseComponentChange(ScriptRunnerImpl& runner, const char* format, int32_t a, int32_t b)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, static_cast<int>(a), static_cast<int>(b));
    runner.Fault(text);
    return STOP;
}

// The parent of a new or deleted dynamic component: an overlay slot's
// component, or the component with that id.
ComponentPtr FindDynamicParent(ScriptRunnerImpl& runner, bool overlay, int32_t id)
{
    return overlay ? runner.GetHost().GetComponentHost().GetOverlayComponent(id) : FindComponent(id);
}

int32_t CreateDynamicComponent(ScriptRunnerImpl& runner, bool overlay, bool useSecondActive)
{
    int32_t v[3];
    if (!runner.PopInts(v, 3)) {
        return CONTINUE;
    }
    const int32_t parentId = v[0];
    const int32_t type = v[1];
    const int32_t index = v[2];
    if (type == tidemark::IfTypes::LAYER) {
        return RefuseComponentChange(runner, "Dynamic layers aren't allowed (%d, %d)", parentId, index);
    }
    const ComponentPtr pParent = FindDynamicParent(runner, overlay, parentId);
    if (pParent == nullptr) {
        return RefuseComponentChange(runner,
                                     overlay ? "No entity overlay %d for dynamic component %d"
                                             : "No component %08X for dynamic component %d",
                                     parentId, index);
    }
    vmk::vector<ComponentPtr>& children = pParent->m_dynamicChildren;
    if (index < 0 || index >= ScriptRunnerImpl::MAX_DYNAMIC_CHILDREN || size_t(index) > children.size() ||
        (index > 0 && children[size_t(index - 1)] == nullptr)) {
        return RefuseComponentChange(runner,
                                     overlay ? "Creating component %d would leave a gap in entity overlay %d"
                                             : "Creating component %d would leave a gap in IfType %d",
                                     index, parentId);
    }
    ComponentPtr pComponent = vmk::make_shared<IfType>(pParent->m_id);
    pComponent->m_isNewFormat = true;
    pComponent->m_subId = index;
    pComponent->m_type = type;
    pComponent->m_layer = pParent->m_id;
    pComponent->m_isOverlay = overlay;
    ActiveSlot(runner, useSecondActive) = pComponent;
    // Creating at an existing index replaces that child and cuts the list
    // above it.
    children.resize(size_t(index) + 1);
    children[size_t(index)] = std::move(pComponent);
    runner.GetHost().GetComponentHost().InvalidateComponent(*pParent);
    return CONTINUE;
}

int32_t DeleteActiveComponent(ScriptRunnerImpl& runner, bool useSecondActive)
{
    const ComponentPtr pComponent = ActiveSlot(runner, useSecondActive);
    if (pComponent == nullptr || pComponent->m_subId < 0) {
        return RefuseComponentChange(runner, "Deleting a component that is not dynamic (%08X, %d)",
                                     pComponent != nullptr ? pComponent->m_id : -1, -1);
    }
    const ComponentPtr pParent = FindDynamicParent(runner, pComponent->m_isOverlay, pComponent->m_id);
    if (pParent == nullptr) {
        return RefuseComponentChange(runner, "No parent %08X of dynamic component %d", pComponent->m_id,
                                     pComponent->m_subId);
    }
    // The entry keeps its place: the list does not shrink.
    if (size_t(pComponent->m_subId) < pParent->m_dynamicChildren.size()) {
        ComponentPtr pGone = std::move(pParent->m_dynamicChildren[size_t(pComponent->m_subId)]);
        pParent->m_dynamicChildren[size_t(pComponent->m_subId)] = nullptr;
    }
    runner.GetHost().GetComponentHost().InvalidateComponent(*pParent);
    return CONTINUE;
}

int32_t DeleteAllDynamicComponents(ScriptRunnerImpl& runner, bool overlay)
{
    int32_t id = -1;
    if (!runner.PopInt(id)) {
        return CONTINUE;
    }
    const ComponentPtr pParent = FindDynamicParent(runner, overlay, id);
    if (pParent == nullptr) {
        return RefuseComponentChange(runner, overlay ? "No entity overlay %d (%d)" : "No component %08X (%d)", id, -1);
    }
    vmk::vector<ComponentPtr> children;
    children.swap(pParent->m_dynamicChildren);
    for (ComponentPtr& pChild : children) {
        pChild = nullptr;
    }
    runner.GetHost().GetComponentHost().InvalidateComponent(*pParent);
    return CONTINUE;
}

// Finds push exactly one value; a found component becomes the active one.
int32_t PushFound(ScriptRunnerImpl& runner, bool useSecondActive, ComponentPtr pFound)
{
    const bool found = pFound != nullptr;
    if (found) {
        ActiveSlot(runner, useSecondActive) = std::move(pFound);
    }
    runner.PushInt(found ? 1 : 0);
    return CONTINUE;
}

} // namespace

int32_t RunComponentCreateRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                bool useSecondActive, bool componentFromStack);

int32_t RunComponentCreateRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)componentFromStack;
    switch (code) {
    case 100: return CreateDynamicComponent(runner, false, useSecondActive);
    case 101: return DeleteActiveComponent(runner, useSecondActive);
    case 102: return DeleteAllDynamicComponents(runner, false);
    case 103: return CreateDynamicComponent(runner, true, useSecondActive);
    case 104: return DeleteAllDynamicComponents(runner, true);
    case 200: {
        int32_t v[2];
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        return PushFound(runner, useSecondActive, v[1] == -1 ? nullptr : FindChild(v[0], v[1]));
    }
    case 201: {
        int32_t id = -1;
        if (!runner.PopInt(id)) {
            return CONTINUE;
        }
        return PushFound(runner, useSecondActive, FindComponent(id));
    }
    case 202: {
        int32_t slot = -1;
        if (!runner.PopInt(slot)) {
            return CONTINUE;
        }
        return PushFound(runner, useSecondActive, runner.GetHost().GetComponentHost().GetOverlayComponent(slot));
    }
    case 203: {
        int32_t v[2];
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        const ComponentPtr pOverlay = runner.GetHost().GetComponentHost().GetOverlayComponent(v[0]);
        return PushFound(runner, useSecondActive, IfType::GetChildByIndex(pOverlay, v[1]));
    }
    default: return UNKNOWN;
    }
}

} // namespace zun
