#pragma once
// The interface layer's seam: the interface messages, the mounts' host, the
// variable messages, the frame and the loading stage call it. Logic thread
// only.

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
struct ClientScriptCall;

namespace tidemark {
class IfType;
}
using tidemark::IfType;

// The interface definitions.
class InterfaceService {
public:
    virtual ~InterfaceService() = default;
    // Hands over archives 3 (interfaces), 7 (models), 8 (sprites) and 13
    // (font metrics).
    virtual void SetArchives(Client& client) { (void)client; }

    // The server's messages reach the components through these. A
    // component is given by its combined id (interface << 16 | component).
    // The slot count of an inventory component, 0 for a component of
    // another kind, -1 when there is no such component.
    virtual int32_t GetInventorySlotCount(int32_t component)
    {
        (void)component;
        return -1;
    }
    // Every slot of an inventory component to 0 (object value and count).
    virtual void ClearInventorySlots(int32_t component) { (void)component; }
    // One slot (below the slot count): object id + 1 (0 empty) and count.
    virtual void SetInventorySlot(int32_t component, int32_t slot, int32_t objectValue, int32_t count)
    {
        (void)component;
        (void)slot;
        (void)objectValue;
        (void)count;
    }
    // Sets the redraw flag of the component's screen area when it was drawn
    // in the last drawn frame.
    virtual void MarkForRedraw(int32_t component) { (void)component; }
    // Marks for redraw every component that mounts an interface of the
    // older format (they show values without hooks).
    virtual void InvalidateLegacySubInterfaces(Client& client) { (void)client; }

    // ---- Mounted interfaces: what the client's InterfaceMounts asks of
    // the definitions, layout and scripts (InterfaceMountHost). ----
    // Whether the id is inside the interface table.
    virtual bool IsInterfaceId(int32_t interfaceId)
    {
        (void)interfaceId;
        return false;
    }
    // Whether the component exists (loading its interface when needed).
    virtual bool HasComponent(int32_t component)
    {
        (void)component;
        return false;
    }
    // Loads the interface's group when needed; false when it cannot.
    virtual bool LoadInterface(int32_t interfaceId)
    {
        (void)interfaceId;
        return false;
    }
    virtual void UnloadInterface(int32_t interfaceId) { (void)interfaceId; }
    // Resets the animation frame counter of each of its components.
    virtual void ResetAnimations(int32_t interfaceId) { (void)interfaceId; }
    // Lays out the children of a component (its interface's root list).
    virtual void LayoutChildren(int32_t component) { (void)component; }
    // Lays out a top-level interface's roots against the canvas.
    virtual void LayoutTopLevel(Client& client, int32_t interfaceId)
    {
        (void)client;
        (void)interfaceId;
    }
    virtual void RunLoadScripts(int32_t interfaceId) { (void)interfaceId; }
    // Runs the component hooks of one event kind over a top-level tree.
    virtual void RunTreeHooks(int32_t topLevelInterface, int32_t eventKind)
    {
        (void)topLevelInterface;
        (void)eventKind;
    }
    // Runs a client script (id, then its arguments) with an instruction
    // budget.
    virtual void RunClientScript(const ClientScriptCall& call, int32_t budget)
    {
        (void)call;
        (void)budget;
    }

    // ---- Component properties the server sets. Each answers false when
    // there is no such component, and then changes nothing; otherwise the
    // property is stored and, when it changed, the component is marked for
    // redraw. ----
    // Model kind (1 model, 2 NPC head, 3 local player's head) and id.
    virtual bool SetComponentModel(int32_t component, int32_t modelKind, int32_t modelId)
    {
        (void)component;
        (void)modelKind;
        (void)modelId;
        return false;
    }
    virtual bool SetComponentText(int32_t component, std::string_view text)
    {
        (void)component;
        (void)text;
        return false;
    }
    // A 24-bit RGB colour.
    virtual bool SetComponentColour(int32_t component, int32_t rgb)
    {
        (void)component;
        (void)rgb;
        return false;
    }
    // An object (-1 none) shown with the object's inventory view: the newer
    // format keeps the id and `scale` as its count, the older one takes
    // the object's model with its zoom scaled by `scale` (per cent).
    virtual bool SetComponentObject(int32_t component, int32_t objectId, int32_t scale)
    {
        (void)component;
        (void)objectId;
        (void)scale;
        return false;
    }
    virtual bool SetComponentAngle(int32_t component, int32_t zoom, int32_t xAngle, int32_t yAngle)
    {
        (void)component;
        (void)zoom;
        (void)xAngle;
        (void)yAngle;
        return false;
    }
    // The two model rotation speeds; never marks for redraw.
    virtual bool SetComponentModelRotation(int32_t component, int32_t firstSpeed, int32_t secondSpeed)
    {
        (void)component;
        (void)firstSpeed;
        (void)secondSpeed;
        return false;
    }
    // An animation (-1 none); the frame counter restarts unless the same
    // animation (other than -1) is already set.
    virtual bool SetComponentAnimation(int32_t component, int32_t animationId)
    {
        (void)component;
        (void)animationId;
        return false;
    }
    virtual bool SetComponentHidden(int32_t component, bool hidden)
    {
        (void)component;
        (void)hidden;
        return false;
    }
    // An absolute position in the parent; the component is placed again
    // (and a layer lays out its children) when it changed.
    virtual bool SetComponentPosition(int32_t component, int32_t x, int32_t y)
    {
        (void)component;
        (void)x;
        (void)y;
        return false;
    }
    // The vertical scroll position of a layer, clamped to its scroll range;
    // other components ignore it.
    virtual bool SetComponentScrollPosition(int32_t component, int32_t scroll)
    {
        (void)component;
        (void)scroll;
        return false;
    }

    // Whether the interface's group is loaded; asks for it when it is not.
    virtual bool LoadGroup(Client& client, int32_t interfaceId)
    {
        (void)client;
        (void)interfaceId;
        return true;
    }
    // Lays the interface out again for a canvas of `width` x `height`.
    virtual void LayoutInterface(Client& client, int32_t interfaceId, int32_t width, int32_t height)
    {
        (void)client;
        (void)interfaceId;
        (void)width;
        (void)height;
    }
};

} // namespace zun
