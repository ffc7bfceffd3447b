// Any bytes as a run of the interface messages that change the mounts and
// the event masks (kinds 88, 64, 65, 78, 12, 38 and 61): each starts with a
// byte that chooses the kind and a length byte. A dropped message changes
// nothing; the masks never cost more ranges than the messages carried, and
// no mount is left marked as kept.

#include "fuzz/FuzzCheck.h"
#include "projects/etclient/interfaces/InterfaceMounts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using zun::fuzz::Check;

class Host final : public zun::InterfaceMountHost {
public:
    bool IsInterfaceId(int32_t interfaceId) override { return interfaceId >= 0 && interfaceId < 1000; }
    // Odd component numbers do not exist.
    bool HasComponent(int32_t component) override { return (component & 1) == 0; }
    bool LoadInterface(int32_t interfaceId) override { return IsInterfaceId(interfaceId); }
    void UnloadInterface(int32_t) override {}
    void ResetAnimations(int32_t) override {}
    void LayoutChildren(int32_t) override {}
    void LayoutTopLevel(int32_t) override {}
    void RunLoadScripts(int32_t) override {}
    void RunTreeHooks(int32_t, int32_t) override {}
    void MarkForRedraw(int32_t) override {}
    void MarkAllAreasForRedraw() override {}
    void RunClientScript(const zun::ClientScriptCall& call, int32_t budget) override
    {
        (void)call;
        Check(budget == zun::InterfaceMounts::SCRIPT_BUDGET);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    Host host;
    zun::InterfaceMounts mounts(host);
    size_t at = 0;
    size_t rangesSent = 0;
    while (at + 2 <= size) {
        const uint8_t kind = pData[at];
        const size_t length = std::min<size_t>(pData[at + 1], size - at - 2);
        at += 2;
        zun::tidemark::CheckedPacket p(pData + at, length);
        at += length;
        const size_t mountsBefore = mounts.GetMountCount();
        const int32_t topBefore = mounts.m_topLevelInterface;
        const char* pFailure = nullptr;
        switch (kind % 7) {
        case 0:
            pFailure = mounts.HandleIfResync(p);
            // Each entry fills the gaps between the ranges before it.
            rangesSent += 2 * (length / 12) + 1;
            break;
        case 1:
            pFailure = mounts.HandleRunClientScript(p);
            break;
        case 2:
            pFailure = mounts.HandleIfOpenSub(p);
            break;
        case 3:
            pFailure = mounts.HandleIfMoveSub(p);
            break;
        case 4:
            pFailure = mounts.HandleIfCloseSub(p);
            break;
        case 5:
            pFailure = mounts.HandleIfSetEvents(p);
            // One set can split one range in two and add its own.
            rangesSent += 2;
            break;
        default:
            pFailure = mounts.HandleIfOpenTop(p);
            break;
        }
        if (pFailure != nullptr) {
            Check(mounts.GetMountCount() == mountsBefore && mounts.m_topLevelInterface == topBefore);
        }
        Check(mounts.m_componentEvents.GetRangeCount() <= rangesSent);
        for (const auto& [component, mount] : mounts.m_openSubInterfaces) {
            Check(!mount.m_keep && (component & 1) == 0);
        }
    }
    return 0;
}
