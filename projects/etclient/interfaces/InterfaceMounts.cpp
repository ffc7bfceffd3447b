#include "projects/etclient/interfaces/InterfaceMounts.h"

#include "libs/vmk/StringRoutines.h"

#include <algorithm>
#include <utility>

namespace zun {

namespace {

constexpr const char* SHORT_PAYLOAD = "payload ends early";
constexpr const char* BAD_INTERFACE = "interface id outside the interface table";
constexpr const char* MISSING_COMPONENT = "no such component";

// The sub-id reads of kind 38 give 65535 for the component itself.
int32_t SubId(uint32_t value)
{
    return value == 0xFFFF ? -1 : static_cast<int32_t>(value);
}

struct ResyncMount {
    int32_t m_component = 0;
    int32_t m_interfaceId = 0;
    int32_t m_type = 0;
};

struct ResyncEvents {
    int32_t m_component = 0;
    int32_t m_first = 0;
    int32_t m_last = 0;
    int32_t m_mask = 0;
};

} // namespace

const InterfaceMounts::Mount* InterfaceMounts::FindMount(int32_t component) const
{
    const auto found = m_openSubInterfaces.find(component);
    return found == m_openSubInterfaces.end() ? nullptr : &found->second;
}

void InterfaceMounts::ReleasePendingContinue()
{
    if (m_pendingContinueComponent != NO_COMPONENT) {
        m_host.MarkForRedraw(m_pendingContinueComponent);
        m_pendingContinueComponent = NO_COMPONENT;
    }
}

void InterfaceMounts::RunMountHooks()
{
    if (m_topLevelInterface != -1 && m_host.LoadInterface(m_topLevelInterface)) {
        m_host.RunTreeHooks(m_topLevelInterface, EVENT_MOUNTS_CHANGED);
    }
}

void InterfaceMounts::CloseSubInterface(int32_t component, int32_t interfaceId, bool unload)
{
    m_openSubInterfaces.erase(component);
    if (unload) {
        m_host.UnloadInterface(interfaceId);
    }
    // Exactly the masks of the closed interface's own components.
    m_componentEvents.RemoveInterface(interfaceId);
    m_host.MarkForRedraw(component);
    RunMountHooks();
}

InterfaceMounts::Mount& InterfaceMounts::OpenSubInterface(int32_t component, int32_t interfaceId, int32_t type)
{
    Mount& mount = m_openSubInterfaces[component];
    mount.m_interfaceId = interfaceId;
    mount.m_type = type;
    if (m_host.LoadInterface(interfaceId)) {
        m_host.ResetAnimations(interfaceId);
    }
    m_host.MarkForRedraw(component);
    ReleasePendingContinue();
    m_host.LayoutChildren(component);
    m_host.RunLoadScripts(interfaceId);
    RunMountHooks();
    return mount;
}

void InterfaceMounts::OpenTopInterface(int32_t interfaceId)
{
    m_topLevelInterface = interfaceId;
    if (m_host.LoadInterface(interfaceId)) {
        m_host.LayoutTopLevel(interfaceId);
        m_host.ResetAnimations(interfaceId);
        m_host.RunLoadScripts(interfaceId);
    }
    m_host.MarkAllAreasForRedraw();
}

const char* InterfaceMounts::HandleIfCloseSub(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (const Mount* pMount = FindMount(component)) {
        CloseSubInterface(component, pMount->m_interfaceId, true);
    }
    ReleasePendingContinue();
    return nullptr;
}

const char* InterfaceMounts::HandleIfSetEvents(tidemark::CheckedPacket& p)
{
    const int32_t component = p.GetInt32LE();
    const int32_t last = SubId(p.GetUInt16LEAdd());
    const int32_t first = SubId(p.GetUInt16Add());
    const int32_t mask = p.GetInt32();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    m_componentEvents.Set(component, first, last, mask);
    return nullptr;
}

const char* InterfaceMounts::HandleIfOpenTop(tidemark::CheckedPacket& p)
{
    const auto interfaceId = static_cast<int32_t>(p.GetUInt16LEAdd());
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (!m_host.IsInterfaceId(interfaceId)) {
        return BAD_INTERFACE;
    }
    OpenTopInterface(interfaceId);
    return nullptr;
}

const char* InterfaceMounts::HandleRunClientScript(tidemark::CheckedPacket& p)
{
    vmk::string types;
    p.GetString(types);
    // One argument per character of the type text.
    vmk::vector<uint32_t> codes;
    for (uint32_t at = 0; at < types.size();) {
        codes.push_back(Utf8DecodeNextBounded(types.data(), at, static_cast<uint32_t>(types.size())));
    }
    ClientScriptCall call;
    call.m_arguments.resize(codes.size());
    // The arguments come last first.
    for (size_t i = codes.size(); i-- > 0 && !p.HasFailed();) {
        if (codes[i] == 's') {
            vmk::string text;
            p.GetString(text);
            call.m_arguments[i] = std::move(text);
        } else {
            call.m_arguments[i] = p.GetInt32();
        }
    }
    call.m_scriptId = p.GetInt32();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    m_host.RunClientScript(call, SCRIPT_BUDGET);
    return nullptr;
}

const char* InterfaceMounts::HandleIfOpenSub(tidemark::CheckedPacket& p)
{
    const int32_t type = p.GetUInt8Sub();
    const auto interfaceId = static_cast<int32_t>(p.GetUInt16Add());
    const int32_t component = p.GetInt32ME();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (!m_host.IsInterfaceId(interfaceId)) {
        return BAD_INTERFACE;
    }
    if (!m_host.HasComponent(component)) {
        return MISSING_COMPONENT;
    }
    if (const Mount* pMount = FindMount(component)) {
        const int32_t old = pMount->m_interfaceId;
        // The same interface is closed and mounted again without unloading.
        CloseSubInterface(component, old, old != interfaceId);
    }
    OpenSubInterface(component, interfaceId, type);
    return nullptr;
}

const char* InterfaceMounts::HandleIfMoveSub(tidemark::CheckedPacket& p)
{
    const int32_t destination = p.GetInt32();
    const int32_t source = p.GetInt32LE();
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (!m_host.HasComponent(destination) || !m_host.HasComponent(source)) {
        return MISSING_COMPONENT;
    }
    const Mount* pSource = FindMount(source);
    const int32_t sourceInterface = pSource != nullptr ? pSource->m_interfaceId : -1;
    if (const Mount* pDestination = FindMount(destination)) {
        const int32_t old = pDestination->m_interfaceId;
        CloseSubInterface(destination, old, sourceInterface == -1 || sourceInterface != old);
    }
    // The close may have run hooks: look the source up again.
    pSource = FindMount(source);
    if (pSource != nullptr) {
        const Mount moved{pSource->m_interfaceId, pSource->m_type, false};
        m_openSubInterfaces.erase(source);
        m_openSubInterfaces[destination] = moved;
    }
    m_host.MarkForRedraw(source);
    m_host.MarkForRedraw(destination);
    m_host.LayoutChildren(destination);
    RunMountHooks();
    return nullptr;
}

const char* InterfaceMounts::HandleIfResync(tidemark::CheckedPacket& p)
{
    const auto topLevel = static_cast<int32_t>(p.GetUInt16());
    const int32_t mountCount = p.GetUInt16();
    vmk::vector<ResyncMount> mounts;
    // Seven bytes per mount: the reserve follows the payload.
    mounts.reserve(std::min<uint64_t>(static_cast<uint64_t>(mountCount), p.GetRemaining() / 7));
    for (int32_t i = 0; i < mountCount && !p.HasFailed(); ++i) {
        ResyncMount mount;
        mount.m_component = p.GetInt32();
        mount.m_interfaceId = p.GetUInt16();
        mount.m_type = p.GetUInt8();
        mounts.push_back(mount);
    }
    vmk::vector<ResyncEvents> events;
    while (!p.HasFailed() && p.GetRemaining() > 0) {
        ResyncEvents entry;
        entry.m_component = p.GetInt32();
        entry.m_first = p.GetUInt16();
        entry.m_last = p.GetUInt16();
        entry.m_mask = p.GetInt32();
        events.push_back(entry);
    }
    if (p.HasFailed()) {
        return SHORT_PAYLOAD;
    }
    if (!m_host.IsInterfaceId(topLevel)) {
        return BAD_INTERFACE;
    }
    for (const ResyncMount& mount : mounts) {
        if (!m_host.IsInterfaceId(mount.m_interfaceId)) {
            return BAD_INTERFACE;
        }
        if (!m_host.HasComponent(mount.m_component)) {
            return MISSING_COMPONENT;
        }
    }

    if (topLevel != m_topLevelInterface) {
        OpenTopInterface(topLevel);
    }
    for (const ResyncMount& wanted : mounts) {
        const Mount* pMount = FindMount(wanted.m_component);
        if (pMount == nullptr || pMount->m_interfaceId != wanted.m_interfaceId) {
            if (pMount != nullptr) {
                CloseSubInterface(wanted.m_component, pMount->m_interfaceId, true);
            }
            OpenSubInterface(wanted.m_component, wanted.m_interfaceId, wanted.m_type);
        }
        // A mount that stays keeps its type as it was.
        m_openSubInterfaces[wanted.m_component].m_keep = true;
    }
    vmk::vector<std::pair<int32_t, int32_t>> unlisted;
    for (auto& [component, mount] : m_openSubInterfaces) {
        if (!mount.m_keep) {
            unlisted.emplace_back(component, mount.m_interfaceId);
        }
    }
    for (const auto& [component, interfaceId] : unlisted) {
        CloseSubInterface(component, interfaceId, true);
    }
    for (auto& [component, mount] : m_openSubInterfaces) {
        mount.m_keep = false;
    }
    m_componentEvents.Clear();
    // Sub ids that already have a mask keep the earlier one.
    for (const ResyncEvents& entry : events) {
        m_componentEvents.Add(entry.m_component, entry.m_first, entry.m_last, entry.m_mask);
    }
    return nullptr;
}

const char* InterfaceMounts::HandleIfRefreshHooks()
{
    if (m_topLevelInterface != -1 && m_host.LoadInterface(m_topLevelInterface)) {
        m_host.RunTreeHooks(m_topLevelInterface, EVENT_REFRESH);
    }
    return nullptr;
}

} // namespace zun
