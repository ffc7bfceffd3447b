#include "projects/etclient/interfaces/InterfaceMounts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using zun::ClientScriptCall;
using zun::InterfaceMounts;

// Interfaces 0 to 99 exist; components exist unless listed as missing.
class MountHost final : public zun::InterfaceMountHost {
public:
    bool IsInterfaceId(int32_t interfaceId) override { return interfaceId >= 0 && interfaceId < 100; }
    bool HasComponent(int32_t component) override { return m_missing.count(component) == 0; }
    bool LoadInterface(int32_t interfaceId) override { return IsInterfaceId(interfaceId); }
    void UnloadInterface(int32_t interfaceId) override { Add("unload", interfaceId); }
    void ResetAnimations(int32_t) override {}
    void LayoutChildren(int32_t component) override { Add("layout", component); }
    void LayoutTopLevel(int32_t interfaceId) override { Add("top-layout", interfaceId); }
    void RunLoadScripts(int32_t interfaceId) override { Add("load", interfaceId); }
    void RunTreeHooks(int32_t topLevel, int32_t eventKind) override { Add("hooks" + std::to_string(eventKind), topLevel); }
    void MarkForRedraw(int32_t component) override { Add("redraw", component); }
    void MarkAllAreasForRedraw() override { m_calls.emplace_back("redraw-all"); }
    void RunClientScript(const ClientScriptCall& call, int32_t budget) override
    {
        m_scripts.push_back(call);
        m_budget = budget;
    }

    std::string Joined() const
    {
        std::string text;
        for (const std::string& call : m_calls) {
            text += (text.empty() ? "" : " ") + call;
        }
        return text;
    }
    void Add(const std::string& name, int32_t value) { m_calls.push_back(name + ":" + std::to_string(value)); }

    std::set<int32_t> m_missing;
    std::vector<std::string> m_calls;
    std::vector<ClientScriptCall> m_scripts;
    int32_t m_budget = 0;
};

class MountBytes {
public:
    MountBytes& Byte(int32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    MountBytes& Short(int32_t v) { return Byte(v >> 8).Byte(v); }
    MountBytes& Int(int32_t v) { return Short(v >> 16).Short(v); }
    MountBytes& IntLE(int32_t v) { return Byte(v).Byte(v >> 8).Byte(v >> 16).Byte(v >> 24); }
    // Bytes 2, 3, 0, 1.
    MountBytes& IntME(int32_t v) { return Byte(v >> 16).Byte(v >> 24).Byte(v).Byte(v >> 8); }
    // High byte, then low byte + 128.
    MountBytes& ShortAdd(int32_t v) { return Byte(v >> 8).Byte(v + 128); }
    // Low byte + 128, then high byte.
    MountBytes& ShortLEAdd(int32_t v) { return Byte(v + 128).Byte(v >> 8); }
    MountBytes& String(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return Byte(0);
    }
    zun::tidemark::CheckedPacket Packet() const { return zun::tidemark::CheckedPacket(m_bytes.data(), m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

constexpr int32_t MountCombinedId(int32_t interfaceId, int32_t component)
{
    return static_cast<int32_t>(static_cast<uint32_t>(interfaceId) << 16 | static_cast<uint32_t>(component));
}

class InterfaceMountsTest : public ::testing::Test {
protected:
    const char* OpenSub(int32_t component, int32_t interfaceId, int32_t type)
    {
        zun::tidemark::CheckedPacket p = MountBytes().Byte(128 - type).ShortAdd(interfaceId).IntME(component).Packet();
        return m_mounts.HandleIfOpenSub(p);
    }
    const char* SetEvents(int32_t component, int32_t first, int32_t last, int32_t mask)
    {
        zun::tidemark::CheckedPacket p =
            MountBytes().IntLE(component).ShortLEAdd(last).ShortAdd(first).Int(mask).Packet();
        return m_mounts.HandleIfSetEvents(p);
    }

    MountHost m_host;
    InterfaceMounts m_mounts{m_host};
};

TEST_F(InterfaceMountsTest, IfSetEventsRanges)
{
    const int32_t c = MountCombinedId(3, 4);
    // Last below first: nothing.
    EXPECT_EQ(SetEvents(c, 5, 4, 1), nullptr);
    EXPECT_TRUE(m_mounts.m_componentEvents.IsEmpty());
    // Both 65535: the component's own mask (sub id -1).
    EXPECT_EQ(SetEvents(c, 65535, 65535, 7), nullptr);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(c, -1), 7);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(c, 0), std::nullopt);
    EXPECT_EQ(SetEvents(c, 0, 65534, 9), nullptr);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(c, 40000), 9);
    EXPECT_EQ(m_mounts.m_componentEvents.GetRangeCount(), 2u);
}

TEST_F(InterfaceMountsTest, IfOpenSubSameInterfaceKeepsTheGroupOtherUnloadsIt)
{
    const int32_t c = MountCombinedId(1, 2);
    m_mounts.m_topLevelInterface = 1;
    ASSERT_EQ(OpenSub(c, 10, 1), nullptr);
    EXPECT_EQ(m_host.Joined(), "redraw:65538 layout:65538 load:10 hooks24:1");
    ASSERT_EQ(SetEvents(MountCombinedId(10, 0), 65535, 65535, 3), nullptr);
    m_host.m_calls.clear();
    ASSERT_EQ(OpenSub(c, 10, 0), nullptr);
    EXPECT_EQ(m_host.Joined(), "redraw:65538 hooks24:1 redraw:65538 layout:65538 load:10 hooks24:1");
    EXPECT_EQ(m_mounts.FindMount(c)->m_type, 0);
    // The close took the masks of the interface's components.
    EXPECT_EQ(m_mounts.m_componentEvents.Get(MountCombinedId(10, 0), -1), std::nullopt);
    m_host.m_calls.clear();
    ASSERT_EQ(OpenSub(c, 11, 2), nullptr);
    EXPECT_EQ(m_host.Joined(), "unload:10 redraw:65538 hooks24:1 redraw:65538 layout:65538 load:11 hooks24:1");
    EXPECT_EQ(m_mounts.FindMount(c)->m_interfaceId, 11);
    EXPECT_EQ(m_mounts.GetMountCount(), 1u);
}

TEST_F(InterfaceMountsTest, ClosingAnInterfaceKeepsTheNextInterfacesComponentZeroMask)
{
    const int32_t c = MountCombinedId(1, 2);
    ASSERT_EQ(OpenSub(c, 20, 0), nullptr);
    ASSERT_EQ(SetEvents(MountCombinedId(21, 0), 65535, 65535, 5), nullptr);
    ASSERT_EQ(SetEvents(MountCombinedId(20, 3), 0, 2, 6), nullptr);
    zun::tidemark::CheckedPacket close = MountBytes().Int(c).Packet();
    ASSERT_EQ(m_mounts.HandleIfCloseSub(close), nullptr);
    EXPECT_EQ(m_mounts.FindMount(c), nullptr);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(MountCombinedId(20, 3), 1), std::nullopt);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(MountCombinedId(21, 0), -1), 5);
}

TEST_F(InterfaceMountsTest, BadIdsAndShortPayloadsChangeNothing)
{
    m_host.m_missing.insert(MountCombinedId(1, 9));
    EXPECT_NE(OpenSub(MountCombinedId(1, 9), 10, 0), nullptr);  // missing component
    EXPECT_NE(OpenSub(MountCombinedId(1, 2), 100, 0), nullptr); // interface outside the table
    zun::tidemark::CheckedPacket top = MountBytes().ShortLEAdd(500).Packet();
    EXPECT_NE(m_mounts.HandleIfOpenTop(top), nullptr);
    zun::tidemark::CheckedPacket shortOpen = MountBytes().Byte(128).Packet();
    EXPECT_NE(m_mounts.HandleIfOpenSub(shortOpen), nullptr);
    zun::tidemark::CheckedPacket move = MountBytes().Int(MountCombinedId(1, 9)).IntLE(MountCombinedId(1, 2)).Packet();
    EXPECT_NE(m_mounts.HandleIfMoveSub(move), nullptr);
    EXPECT_EQ(m_mounts.GetMountCount(), 0u);
    EXPECT_EQ(m_mounts.m_topLevelInterface, -1);
    EXPECT_EQ(m_host.Joined(), "");
}

TEST_F(InterfaceMountsTest, IfMoveSubFromAComponentWithoutAMountEmptiesTheDestination)
{
    const int32_t a = MountCombinedId(1, 1), b = MountCombinedId(1, 2), empty = MountCombinedId(1, 3);
    ASSERT_EQ(OpenSub(a, 10, 4), nullptr);
    ASSERT_EQ(OpenSub(b, 11, 0), nullptr);
    m_host.m_calls.clear();
    // a's mount moves to b, whose own mount closes with its group.
    zun::tidemark::CheckedPacket move = MountBytes().Int(b).IntLE(a).Packet();
    ASSERT_EQ(m_mounts.HandleIfMoveSub(move), nullptr);
    EXPECT_EQ(m_mounts.FindMount(a), nullptr);
    ASSERT_NE(m_mounts.FindMount(b), nullptr);
    EXPECT_EQ(m_mounts.FindMount(b)->m_interfaceId, 10);
    EXPECT_EQ(m_mounts.FindMount(b)->m_type, 4);
    EXPECT_EQ(m_host.Joined(), "unload:11 redraw:65538 redraw:65537 redraw:65538 layout:65538");
    // From a component without a mount: the destination closes, unloading.
    m_host.m_calls.clear();
    zun::tidemark::CheckedPacket fromEmpty = MountBytes().Int(b).IntLE(empty).Packet();
    ASSERT_EQ(m_mounts.HandleIfMoveSub(fromEmpty), nullptr);
    EXPECT_EQ(m_mounts.GetMountCount(), 0u);
    EXPECT_EQ(m_host.m_calls.front(), "unload:10");
}

TEST_F(InterfaceMountsTest, IfResyncKeepsListedMountsWithTheirTypeAndClosesTheRest)
{
    const int32_t a = MountCombinedId(1, 1), b = MountCombinedId(1, 2), c = MountCombinedId(1, 3);
    zun::tidemark::CheckedPacket top = MountBytes().ShortLEAdd(1).Packet();
    ASSERT_EQ(m_mounts.HandleIfOpenTop(top), nullptr);
    ASSERT_EQ(OpenSub(a, 10, 1), nullptr);
    ASSERT_EQ(OpenSub(b, 11, 1), nullptr);
    ASSERT_EQ(SetEvents(MountCombinedId(50, 0), 0, 0, 1), nullptr);
    m_host.m_calls.clear();
    // Same top level; a listed with its interface and a new type, c new,
    // b not listed; then masks, the second overlapping the first.
    MountBytes resync;
    resync.Short(1).Short(2);
    resync.Int(a).Short(10).Byte(3);
    resync.Int(c).Short(12).Byte(2);
    resync.Int(MountCombinedId(12, 5)).Short(0).Short(65535).Int(0x10);
    resync.Int(MountCombinedId(12, 5)).Short(100).Short(200000 & 0xFFFF).Int(0x20);
    zun::tidemark::CheckedPacket p = resync.Packet();
    ASSERT_EQ(m_mounts.HandleIfResync(p), nullptr);
    EXPECT_EQ(m_mounts.m_topLevelInterface, 1);
    EXPECT_EQ(m_host.Joined().find("top-layout"), std::string::npos);
    ASSERT_NE(m_mounts.FindMount(a), nullptr);
    EXPECT_EQ(m_mounts.FindMount(a)->m_type, 1);
    EXPECT_EQ(m_mounts.FindMount(b), nullptr);
    ASSERT_NE(m_mounts.FindMount(c), nullptr);
    EXPECT_EQ(m_mounts.FindMount(c)->m_type, 2);
    EXPECT_FALSE(m_mounts.FindMount(a)->m_keep);
    // The masks were replaced; the earlier entry wins where two overlap.
    EXPECT_EQ(m_mounts.m_componentEvents.Get(MountCombinedId(50, 0), 0), std::nullopt);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(MountCombinedId(12, 5), 150), 0x10);
    EXPECT_EQ(m_mounts.m_componentEvents.Get(MountCombinedId(12, 5), 65535), 0x10);
    EXPECT_EQ(m_mounts.m_componentEvents.GetRangeCount(), 1u);
}

TEST_F(InterfaceMountsTest, RunClientScriptReadsTheArgumentsLastFirst)
{
    // Types "is": the string comes first on the wire, then the integer,
    // then the script id.
    zun::tidemark::CheckedPacket p = MountBytes().String("is").String("text").Int(-5).Int(77).Packet();
    ASSERT_EQ(m_mounts.HandleRunClientScript(p), nullptr);
    ASSERT_EQ(m_host.m_scripts.size(), 1u);
    const ClientScriptCall& call = m_host.m_scripts[0];
    EXPECT_EQ(call.m_scriptId, 77);
    ASSERT_EQ(call.m_arguments.size(), 2u);
    EXPECT_EQ(std::get<int32_t>(call.m_arguments[0]), -5);
    EXPECT_EQ(std::string_view(std::get<vmk::string>(call.m_arguments[1])), "text");
    EXPECT_EQ(m_host.m_budget, InterfaceMounts::SCRIPT_BUDGET);
    // A cut argument runs nothing.
    zun::tidemark::CheckedPacket cut = MountBytes().String("ii").Int(1).Packet();
    EXPECT_NE(m_mounts.HandleRunClientScript(cut), nullptr);
    EXPECT_EQ(m_host.m_scripts.size(), 1u);
}

} // namespace
