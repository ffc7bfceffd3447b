#pragma once
// What the component instructions of the script machine need of the client
// beyond the components themselves: the entity-overlay roots, redraw and
// layout, the continue message, the CRM address builder, the local
// player's head, the object records, the pending hook requests and the
// interface mounts. The client implements it over its own state; tests with
// recording objects. Every method has a do-nothing default. Logic thread
// only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class CRMUrlBuilder;
struct HookRequest;
namespace tidemark {
class IfType;
}

class ScriptComponentHost {
public:
    // The inventory view of an object.
    struct ObjectIcon {
        int32_t m_angleX = 0;
        int32_t m_angleY = 0;
        int32_t m_angleZ = 0;
        int32_t m_offsetX = 0;
        int32_t m_offsetY = 0;
        int32_t m_zoom = 0;
        bool m_stackable = false;
    };

    virtual ~ScriptComponentHost() = default;

    // The component of an entity-overlay slot; empty when the slot is not
    // in use.
    virtual vmk::shared_ptr<tidemark::IfType> GetOverlayComponent(int32_t slot)
    {
        (void)slot;
        return nullptr;
    }
    // Marks the component's rectangle for redraw.
    virtual void InvalidateComponent(const tidemark::IfType& component) { (void)component; }
    // The component's scroll position changed: its redraw flag is set when
    // it belongs to the root interface being drawn.
    virtual void RedrawScrolled(const tidemark::IfType& component) { (void)component; }
    // Recomputes the component's layout position and size.
    virtual void LayoutComponent(tidemark::IfType& component) { (void)component; }
    // Lays out the component's children (static, dynamic, mounted).
    virtual void LayoutComponentChildren(tidemark::IfType& component) { (void)component; }
    // Sends the continue message for the component and remembers it as
    // the client's continue component.
    virtual void SendContinue(const vmk::shared_ptr<tidemark::IfType>& pComponent) { (void)pComponent; }
    // Turns a CRM view's key into its document address; null when the
    // client has none.
    virtual CRMUrlBuilder* GetCrmUrlBuilder() { return nullptr; }
    // The head-model key of the local player's appearance; false without a
    // local player or appearance.
    virtual bool GetLocalHeadModelKey(int32_t& key)
    {
        (void)key;
        return false;
    }
    // The object's inventory view; false when no record has that id.
    virtual bool GetObjectIcon(int32_t objectId, ObjectIcon& icon)
    {
        (void)objectId;
        (void)icon;
        return false;
    }
    // Appends to the client's pending hook requests, run in its in-game
    // cycle; false when the list is full (the request is dropped).
    virtual bool QueueHookRequest(HookRequest&& request)
    {
        (void)request;
        return false;
    }
    // The component's event mask (server-set, or its own).
    virtual int32_t GetComponentEvents(const tidemark::IfType& component);
    // Whether an interface is mounted in the component with that id.
    virtual bool IsInterfaceMounted(int32_t componentId)
    {
        (void)componentId;
        return false;
    }
    // The root interface, -1 when there is none.
    virtual int32_t GetRootInterface() { return -1; }
};

} // namespace zun
