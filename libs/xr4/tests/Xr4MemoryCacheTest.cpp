#include "libs/xr4/Xr4MemoryCache.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"
#include "libs/xr4/index/Xr4Index.h"
#include "tests/support/content/GroupWriter.h"
#include "tests/support/content/IndexWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::Xr4DiskFileFormat;
using zun::Xr4Index;
using zun::Xr4MemoryCache;
using zun::testcontent::Bytes;
using zun::testcontent::BytesOf;
using zun::testcontent::IndexDescription;
using zun::testcontent::IndexGroup;

// An engine index of protocol 7 from a description (small numbers take the
// same bytes in both index forms).
Xr4Index IndexOf(const IndexDescription& description)
{
    const Bytes payload = zun::testcontent::WriteIndexPayload(description);
    CheckedPacket packet(payload.data(), payload.size());
    return Xr4Index(0, {}, packet);
}

// Group 0: one file; group 2: files 1 and 4 (holes at 0, 2 and 3); group 3:
// files 0, 1 and 2.
IndexDescription Description(int32_t versionOfGroup2 = 5)
{
    IndexDescription description;
    description.protocol = 7;
    description.version = 1;
    description.groups = {
        IndexGroup{0, 0x1000, 3, 0, {{0, 0}}},
        IndexGroup{2, 0x2000, versionOfGroup2, 0, {{1, 0}, {4, 0}}},
        IndexGroup{3, 0x3000, 7, 0, {{0, 0}, {1, 0}, {2, 0}}},
    };
    return description;
}

vmk::shared_ptr<CheckedPacket> SharedPacketOf(const Bytes& bytes)
{
    vmk::shared_ptr<CheckedPacket> packet = zun::MakeSharedPacket(bytes.size());
    if (!bytes.empty()) {
        memcpy(packet->GetData(), bytes.data(), bytes.size());
    }
    return packet;
}

vmk::shared_ptr<CheckedPacket> Sized(uint64_t size)
{
    return zun::MakeSharedPacket(size);
}

// The disk layout of a group, made by the writer from the server layout.
vmk::shared_ptr<CheckedPacket> LayoutOf(const std::vector<Bytes>& files)
{
    const Bytes server = zun::testcontent::WriteGroupPayload(files, 2);
    const CheckedPacket in(server.data(), server.size());
    auto layout = zun::MakeSharedPacket(0);
    EXPECT_TRUE(Xr4DiskFileFormat::WriteGroup(*layout, in, 0, uint32_t(server.size()), uint32_t(files.size())));
    return layout;
}

Bytes CachedPacketBytes(const CheckedPacket& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

TEST(Xr4MemoryCache, EvictsLeastRecentlyUsedWithinItsBudget)
{
    const Xr4Index index = IndexOf(Description());
    Xr4MemoryCache cache(100);
    cache.Put(1, 0, 3, 0x1000, Sized(40));
    cache.Put(1, 2, 5, 0x2000, Sized(40));
    // Finding group 0 makes group 2 the least recently used.
    ASSERT_NE(cache.Find(1, 0, index), nullptr);
    cache.Put(1, 3, 7, 0x3000, Sized(40));
    EXPECT_NE(cache.Find(1, 0, index), nullptr);
    EXPECT_EQ(cache.Find(1, 2, index), nullptr);
    EXPECT_NE(cache.Find(1, 3, index), nullptr);
    EXPECT_EQ(cache.GetEntries().GetFreeSpace(), 20);
}

TEST(Xr4MemoryCache, ReplacingAnEntryDoesNotCountItTwice)
{
    const Xr4Index index = IndexOf(Description());
    Xr4MemoryCache cache(100);
    cache.Put(1, 0, 3, 0x1000, Sized(60));
    cache.Put(1, 0, 3, 0x1000, Sized(70));
    EXPECT_EQ(cache.GetEntries().GetCount(), 1u);
    EXPECT_EQ(cache.GetEntries().GetFreeSpace(), 30);
    EXPECT_EQ(cache.Find(1, 0, index)->m_data->GetSize(), 70u);
}

TEST(Xr4MemoryCache, GroupBiggerThanTheBudgetIsHeldBesideIt)
{
    const Xr4Index index = IndexOf(Description());
    Xr4MemoryCache cache(100);
    cache.Put(1, 3, 7, 0x3000, Sized(50));
    cache.Put(1, 0, 3, 0x1000, Sized(101));
    vmk::shared_ptr<CheckedPacket> out;
    ASSERT_EQ(cache.GetGroup(out, 1, 0, index, false), DataStatus::READY);
    EXPECT_EQ(out->GetSize(), 101u);
    EXPECT_NE(cache.Find(1, 3, index), nullptr) << "the budget's entries stay";
    EXPECT_EQ(cache.GetEntries().GetFreeSpace(), 50);

    // The next oversized group takes the slot.
    cache.Put(2, 0, 3, 0x1000, Sized(500));
    EXPECT_EQ(cache.Find(1, 0, index), nullptr);
    EXPECT_NE(cache.Find(2, 0, index), nullptr);
    // Put again within the budget, the group leaves the slot.
    cache.Put(2, 0, 3, 0x1000, Sized(10));
    EXPECT_EQ(cache.GetOversizeKey(), -1);
    EXPECT_EQ(cache.Find(2, 0, index)->m_data->GetSize(), 10u);
}

TEST(Xr4MemoryCache, EntryOfAnOlderIndexIsDropped)
{
    Xr4MemoryCache cache;
    cache.Put(4, 2, 5, 0x2000, LayoutOf({BytesOf("a"), BytesOf("b")}));
    ASSERT_NE(cache.Find(4, 2, IndexOf(Description(5))), nullptr);
    const Xr4Index newer = IndexOf(Description(6));
    EXPECT_EQ(cache.Find(4, 2, newer), nullptr);
    EXPECT_EQ(cache.GetEntries().GetCount(), 0u);
    // Not found again under the old index either: it is gone.
    EXPECT_EQ(cache.Find(4, 2, IndexOf(Description(5))), nullptr);
}

TEST(Xr4MemoryCache, KeysOfGroupsBeyondTwentyFourBitsStayApart)
{
    EXPECT_NE(Xr4MemoryCache::KeyOf(1, 5), Xr4MemoryCache::KeyOf(1, 5 + (1 << 24)));
    EXPECT_NE(Xr4MemoryCache::KeyOf(1, 5), Xr4MemoryCache::KeyOf(2, 5));
    EXPECT_EQ(Xr4MemoryCache::KeyOf(3, 2), uint64_t(3 | (2 << 8)));
}

TEST(Xr4MemoryCache, OneFileGroupIsHandedOutItselfAtPositionZero)
{
    const Xr4Index index = IndexOf(Description());
    Xr4MemoryCache cache;
    const vmk::shared_ptr<CheckedPacket> group = SharedPacketOf(BytesOf("whole"));
    cache.Put(1, 0, 3, 0x1000, group);
    group->SetPos(3);
    vmk::shared_ptr<CheckedPacket> out;
    ASSERT_EQ(cache.GetFile(out, 1, 0, 0, index, false), DataStatus::READY);
    EXPECT_EQ(out.get(), group.get());
    EXPECT_EQ(out->GetPos(), 0u);
    ASSERT_EQ(cache.GetFile(out, 1, 0, 0, index, true), DataStatus::READY);
    EXPECT_EQ(cache.GetFile(out, 1, 0, 0, index, false), DataStatus::NOTLOADED) << "erased after";
}

TEST(Xr4MemoryCache, FilesOfAGroupWithHolesAreCutByTheirOrdinal)
{
    const Xr4Index index = IndexOf(Description());
    Xr4MemoryCache cache;
    cache.Put(1, 2, 5, 0x2000, LayoutOf({BytesOf("file one"), BytesOf("file four")}));
    vmk::shared_ptr<CheckedPacket> out;
    ASSERT_EQ(cache.GetFile(out, 1, 2, 4, index, false), DataStatus::READY);
    EXPECT_EQ(CachedPacketBytes(*out), BytesOf("file four"));
    ASSERT_EQ(cache.GetFile(out, 1, 2, 1, index, false), DataStatus::READY);
    EXPECT_EQ(CachedPacketBytes(*out), BytesOf("file one"));
    // A hole is not a file.
    EXPECT_EQ(cache.GetFile(out, 1, 2, 2, index, false), DataStatus::MISSING);
    ASSERT_EQ(cache.GetFile(out, 1, 2, 4, index, true), DataStatus::READY);
    EXPECT_EQ(cache.GetGroup(out, 1, 2, index, false), DataStatus::NOTLOADED);
}

TEST(Xr4MemoryCache, LayoutThatDoesNotHoldTheFileIsDropped)
{
    const Xr4Index index = IndexOf(Description());
    Xr4MemoryCache cache;
    // Group 3 lists three files; the layout holds two.
    cache.Put(1, 3, 7, 0x3000, LayoutOf({BytesOf("a"), BytesOf("b")}));
    vmk::shared_ptr<CheckedPacket> out;
    EXPECT_EQ(cache.GetFile(out, 1, 3, 2, index, false), DataStatus::MISSING);
    EXPECT_EQ(cache.GetGroup(out, 1, 3, index, false), DataStatus::NOTLOADED);
}

TEST(Xr4MemoryCache, SingleEntryIndexValidatesByItsOwnValues)
{
    const Xr4Index single = Xr4Index::SingleEntry(0xABCD, 9);
    Xr4MemoryCache cache;
    cache.Put(6, 0, 9, 0xABCD, SharedPacketOf(BytesOf("x")));
    vmk::shared_ptr<CheckedPacket> out;
    ASSERT_EQ(cache.GetFile(out, 6, 0, 0, single, false), DataStatus::READY);
    EXPECT_EQ(out->GetSize(), 1u);
    EXPECT_EQ(cache.Find(6, 0, Xr4Index::SingleEntry(0xABCD, 10)), nullptr);
}

} // namespace
