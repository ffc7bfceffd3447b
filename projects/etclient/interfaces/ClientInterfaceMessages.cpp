// The server's component property messages (model, text, colour, object,
// heads, angles, rotation, inventory, animation, hidden flag, position,
// scroll position) and the client's host of its mounted interfaces. The
// components themselves are the interface service's: each handler reads its
// whole payload, checks that the component's interface is inside the table,
// and hands the decoded values to one operation of the service, which
// answers whether the component exists.

#include "projects/etclient/Client.h"
#include "projects/etclient/entities/PlayerAppearance.h"

namespace zun {

namespace {

constexpr const char* PROPERTY_SHORT_PAYLOAD = "payload ends early";
constexpr const char* PROPERTY_BAD_INTERFACE = "interface id outside the interface table";
constexpr const char* PROPERTY_MISSING_COMPONENT = "no such component";
constexpr const char* PROPERTY_NO_LOCAL_PLAYER = "no local player appearance";

constexpr int32_t MODEL_KIND_MODEL = 1;
constexpr int32_t MODEL_KIND_NPC_HEAD = 2;
constexpr int32_t MODEL_KIND_PLAYER_HEAD = 3;
// The hidden flag's byte when the component is to be hidden (1 + 128).
constexpr uint32_t PROPERTY_HIDDEN_BYTE = 129;

// Low byte first; the packet has no reader of its own for this order.
uint32_t ReadPropertyUInt16LE(tidemark::CheckedPacket& p)
{
    const uint32_t low = p.GetUInt8();
    return low | static_cast<uint32_t>(p.GetUInt8()) << 8;
}

// A 15-bit colour (5 bits each of red, green, blue) as 24-bit RGB, each
// channel at the top of its byte.
int32_t PropertyColourFrom15Bit(uint32_t value)
{
    const uint32_t red = value >> 10 & 0x1F;
    const uint32_t green = value >> 5 & 0x1F;
    const uint32_t blue = value & 0x1F;
    return static_cast<int32_t>(red << 19 | green << 11 | blue << 3);
}

// Null when the packet held every field and the component's interface is
// inside the table (a negative combined id names none).
const char* CheckPropertyComponent(const tidemark::CheckedPacket& p, InterfaceService& interfaces, int32_t component)
{
    if (p.HasFailed()) {
        return PROPERTY_SHORT_PAYLOAD;
    }
    if (component < 0 || !interfaces.IsInterfaceId(component >> 16)) {
        return PROPERTY_BAD_INTERFACE;
    }
    return nullptr;
}

const char* PropertyApplied(bool found)
{
    return found ? nullptr : PROPERTY_MISSING_COMPONENT;
}

} // namespace

// ---- The mount handling's host ----

InterfaceService& ClientInterfaceHost::Interfaces()
{
    return *m_client.GetServices().m_pInterfaces;
}

bool ClientInterfaceHost::IsInterfaceId(int32_t interfaceId)
{
    return Interfaces().IsInterfaceId(interfaceId);
}

bool ClientInterfaceHost::HasComponent(int32_t component)
{
    return component >= 0 && Interfaces().IsInterfaceId(component >> 16) && Interfaces().HasComponent(component);
}

bool ClientInterfaceHost::LoadInterface(int32_t interfaceId)
{
    return Interfaces().LoadInterface(interfaceId);
}

void ClientInterfaceHost::UnloadInterface(int32_t interfaceId)
{
    Interfaces().UnloadInterface(interfaceId);
}

void ClientInterfaceHost::ResetAnimations(int32_t interfaceId)
{
    Interfaces().ResetAnimations(interfaceId);
}

void ClientInterfaceHost::LayoutChildren(int32_t component)
{
    Interfaces().LayoutChildren(component);
}

void ClientInterfaceHost::LayoutTopLevel(int32_t interfaceId)
{
    Interfaces().LayoutTopLevel(m_client, interfaceId);
}

void ClientInterfaceHost::RunLoadScripts(int32_t interfaceId)
{
    Interfaces().RunLoadScripts(interfaceId);
}

void ClientInterfaceHost::RunTreeHooks(int32_t topLevelInterface, int32_t eventKind)
{
    Interfaces().RunTreeHooks(topLevelInterface, eventKind);
}

void ClientInterfaceHost::MarkForRedraw(int32_t component)
{
    Interfaces().MarkForRedraw(component);
}

void ClientInterfaceHost::MarkAllAreasForRedraw()
{
    for (uint8_t& flag : m_client.GetScreenRects().m_redrawRequested) {
        flag = 1;
    }
}

void ClientInterfaceHost::RunClientScript(const ClientScriptCall& call, int32_t budget)
{
    Interfaces().RunClientScript(call, budget);
}

// ---- Component properties ----

const char* Client::HandleIfSetModel(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32LE();
    const auto modelId = static_cast<int32_t>(ReadPropertyUInt16LE(p));
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentModel(component, MODEL_KIND_MODEL, modelId));
}

const char* Client::HandleIfSetText(tidemark::CheckedPacket& p)
{
    vmk::string text;
    p.GetString(text);
    const int32_t component = p.GetInt32LE();
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentText(component, text));
}

const char* Client::HandleIfSetColour(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32IME();
    const int32_t rgb = PropertyColourFrom15Bit(p.GetUInt16());
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentColour(component, rgb));
}

const char* Client::HandleIfSetObject(tidemark::CheckedPacket& p)
{
    const int32_t scale = p.GetInt32IME();
    const int32_t component = p.GetInt32LE();
    const uint32_t object = ReadPropertyUInt16LE(p);
    const int32_t objectId = object == 0xFFFF ? -1 : static_cast<int32_t>(object);
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentObject(component, objectId, scale));
}

const char* Client::HandleIfSetNpcHead(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32IME();
    const auto npcId = static_cast<int32_t>(p.GetUInt16());
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentModel(component, MODEL_KIND_NPC_HEAD, npcId));
}

const char* Client::HandleIfSetPlayerHead(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32ME();
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    // Before the local player's first appearance there is no head to show.
    const Player* pLocal = GetLocalPlayer().get();
    if (pLocal == nullptr || pLocal->m_appearance == nullptr) {
        return PROPERTY_NO_LOCAL_PLAYER;
    }
    const int32_t key = pLocal->m_appearance->GetHeadModelKey();
    if (!interfaces.SetComponentModel(component, MODEL_KIND_PLAYER_HEAD, key)) {
        return PROPERTY_MISSING_COMPONENT;
    }
    // The head may look different with the same key: always redrawn.
    interfaces.MarkForRedraw(component);
    return nullptr;
}

const char* Client::HandleIfSetAngle(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32();
    const auto zoom = static_cast<int32_t>(p.GetUInt16());
    const auto xAngle = static_cast<int32_t>(p.GetUInt16());
    const auto yAngle = static_cast<int32_t>(ReadPropertyUInt16LE(p));
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentAngle(component, zoom, xAngle, yAngle));
}

const char* Client::HandleIfSetModelRotation(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32LE();
    const auto first = static_cast<int32_t>(ReadPropertyUInt16LE(p));
    const auto second = static_cast<int32_t>(p.GetUInt16Add());
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentModelRotation(component, first, second));
}

const char* Client::HandleIfClearInv(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32();
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    if (interfaces.GetInventorySlotCount(component) < 0) {
        return PROPERTY_MISSING_COMPONENT;
    }
    interfaces.ClearInventorySlots(component);
    interfaces.MarkForRedraw(component);
    return nullptr;
}

const char* Client::HandleIfSetAnim(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32IME();
    // Signed: 65535 is no animation.
    const int32_t animationId = static_cast<int16_t>(ReadPropertyUInt16LE(p));
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentAnimation(component, animationId));
}

const char* Client::HandleIfSetHidden(tidemark::CheckedPacket& p)
{
    const bool hidden = p.GetUInt8() == PROPERTY_HIDDEN_BYTE;
    const int32_t component = p.GetInt32();
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentHidden(component, hidden));
}

const char* Client::HandleIfSetPosition(tidemark::CheckedPacket& p)
{
    const int32_t x = p.GetInt16Add();
    const int32_t y = p.GetInt16();
    const int32_t component = p.GetInt32IME();
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentPosition(component, x, y));
}

const char* Client::HandleIfSetScrollPos(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32();
    const auto scroll = static_cast<int32_t>(p.GetUInt16());
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (const char* why = CheckPropertyComponent(p, interfaces, component)) {
        return why;
    }
    return PropertyApplied(interfaces.SetComponentScrollPosition(component, scroll));
}

void Client::InvalidateLegacySubInterfaces()
{
    m_services.m_pInterfaces->InvalidateLegacySubInterfaces(*this);
}

} // namespace zun
