// Interface component files from any bytes, in both layouts: the input is
// decoded as it stands (its first byte picks the layout) and once more as
// the other layout (the first byte replaced), as component 0 of group 291.
//
// Nothing may read outside the input or stop; a decode that did not fail
// keeps the record's shapes: parallel inventory arrays of at most 65536
// slots, the 20 slot graphics and 5 inventory options of grids, parallel
// condition lists, and a parent in the component's own group.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using zun::fuzz::Check;
using zun::tidemark::IfType;

constexpr int32_t COMPONENT_ID = 291 << 16;

void CheckComponent(const IfType& c)
{
    Check(c.m_inventoryIds.size() == c.m_inventoryCounts.size());
    Check(c.m_inventoryIds.size() <= size_t(IfType::MAX_INVENTORY_SLOTS));
    Check(c.m_slotGraphics.empty() || c.m_slotGraphics.size() == size_t(IfType::INVENTORY_SLOT_GRAPHICS));
    Check(c.m_inventoryOptions.empty() || c.m_inventoryOptions.size() == size_t(IfType::INVENTORY_OPTIONS));
    Check(c.m_conditionComparators.size() == c.m_conditionValues.size());
    Check(c.m_options.size() <= 255);
    Check(c.m_layer == -1 || (c.m_layer >> 16) == 291);
    for (const zun::tidemark::HookList& hook : c.m_hooks) {
        Check(hook.size() <= 255);
    }
}

// The file among bytes that would continue a string or a number past it.
bool DecodeAmongOthers(const uint8_t* pData, size_t size, IfType& component, bool& malformed)
{
    std::vector<uint8_t> group = {0x41, 0x42};
    const uint64_t start = group.size();
    group.insert(group.end(), pData, pData + size);
    const uint64_t end = group.size();
    group.insert(group.end(), 6, 0x41);
    zun::CheckedPacket packet(group.data(), group.size());
    const bool complete = size > 0 && pData[0] == 255
                              ? IfType::DecodeNewer(component, packet, start, end, &malformed)
                              : IfType::DecodeOlder(component, packet, start, end, &malformed);
    Check(!packet.HasFailed());
    Check(packet.GetPos() <= end);
    return complete;
}

void DecodeOnce(const uint8_t* pData, size_t size)
{
    IfType component(COMPONENT_ID);
    zun::CheckedPacket packet(pData, size);
    bool malformed = false;
    const bool complete = size > 0 && pData[0] == 255 ? IfType::DecodeNewer(component, packet, &malformed)
                                                      : IfType::DecodeOlder(component, packet, &malformed);
    Check(!(complete && malformed));
    Check(packet.GetPos() <= packet.GetSize());
    if (!malformed) {
        CheckComponent(component);
    }

    IfType among(COMPONENT_ID);
    bool amongMalformed = false;
    Check(DecodeAmongOthers(pData, size, among, amongMalformed) == complete);
    Check(amongMalformed == malformed);
    Check(among.m_type == component.m_type && among.m_flags == component.m_flags &&
          among.m_text == component.m_text && among.m_name == component.m_name &&
          among.m_targetVerb == component.m_targetVerb && among.m_options == component.m_options &&
          among.m_inventoryIds.size() == component.m_inventoryIds.size() &&
          among.m_conditionScripts == component.m_conditionScripts);
    for (uint64_t i = 0; i < uint64_t(IfType::HOOK_COUNT); ++i) {
        Check(among.m_hooks[i].size() == component.m_hooks[i].size());
    }
    for (uint64_t i = 0; i < uint64_t(IfType::TRIGGER_COUNT); ++i) {
        Check(among.m_triggers[i] == component.m_triggers[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::tidemark::SetInterfaceLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    DecodeOnce(pData, size);
    if (size > 0) {
        std::vector<uint8_t> other(pData, pData + size);
        other[0] = other[0] == 255 ? 0 : 255;
        DecodeOnce(other.data(), other.size());
    }
    return 0;
}
