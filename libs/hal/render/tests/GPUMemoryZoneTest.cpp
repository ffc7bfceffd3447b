#include "libs/hal/render/GPUMemoryAllocatorZoneMonitor.h"
#include "libs/hal/render/RenderDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;

using Monitor = GPUMemoryAllocatorZoneMonitor;

TEST(GPUMemoryZoneTest, AllocationsCountInTheirZoneAndTheZonesAbove)
{
    Monitor monitor;
    int textureA = 0;
    int textureB = 0;
    int shader = 0;
    int buffer = 0;
    EXPECT_EQ(monitor.GetCurrentZoneName().view(), "RootZone");
    monitor.AddAllocation(&textureA, "Texture2D", 1000);
    monitor.PushZone("Atlas %d", 1);
    monitor.AddAllocation(&textureB, "Texture2D", 300);
    monitor.PushZone("Shaders");
    monitor.AddAllocation(&shader, "VertexShader", 40);
    monitor.PopZone();
    monitor.AddAllocation(&buffer, "VertexBuffer", 7);
    monitor.PopZone();

    EXPECT_EQ(monitor.GetCurrentZoneName().view(), "RootZone");
    EXPECT_EQ(monitor.GetTotalBytes(), 1347u);
    EXPECT_EQ(monitor.GetAllocationCount(), 4u);
    EXPECT_EQ(monitor.GetZoneBytes("RootZone"), 1000u);
    EXPECT_EQ(monitor.GetZoneBytes("Atlas 1"), 307u);
    EXPECT_EQ(monitor.GetZoneObjectBytes("Atlas 1", "Texture2D"), 300u);
    EXPECT_EQ(monitor.GetZoneObjectBytes("Atlas 1", "VertexBuffer"), 7u);
    EXPECT_EQ(monitor.GetZoneObjectBytes("Shaders", "VertexShader"), 40u);
    EXPECT_EQ(monitor.GetZoneTotalBytes("RootZone"), 0u) << "totals wait for a refresh";
    monitor.RefreshStatistics();
    EXPECT_EQ(monitor.GetZoneTotalBytes("RootZone"), 1347u);
    EXPECT_EQ(monitor.GetZoneTotalBytes("Atlas 1"), 347u);
    EXPECT_EQ(monitor.GetZoneTotalBytes("Shaders"), 40u);

    // A record leaves the zone it was made in, whatever zone is current.
    monitor.PushZone("Shaders");
    monitor.RemoveAllocation(&textureB, "Texture2D");
    monitor.PopZone();
    EXPECT_EQ(monitor.GetZoneObjectBytes("Atlas 1", "Texture2D"), 0u);
    EXPECT_EQ(monitor.GetTotalBytes(), 1047u);
    monitor.RemoveAllocation(&textureB, "Texture2D");
    EXPECT_EQ(monitor.GetTotalBytes(), 1047u) << "an unknown address is ignored";
    monitor.RefreshStatistics();
    EXPECT_EQ(monitor.GetZoneTotalBytes("RootZone"), 1047u);
}

TEST(GPUMemoryZoneTest, MovesReKeyARecordAndEmptyAllocationsRecordNothing)
{
    Monitor monitor;
    int from = 0;
    int to = 0;
    int empty = 0;
    monitor.AddAllocation(&empty, "Texture2D", 0);
    EXPECT_EQ(monitor.GetAllocationCount(), 0u);
    monitor.RemoveAllocation(&empty, "Nothing");

    monitor.AddAllocation(&from, "VertexBuffer", 64);
    monitor.MoveAllocation(&from, &to);
    monitor.MoveAllocation(&from, &empty);
    EXPECT_EQ(monitor.GetAllocationCount(), 1u);
    monitor.RemoveAllocation(&from, "VertexBuffer");
    EXPECT_EQ(monitor.GetTotalBytes(), 64u) << "the old address has no record";
    monitor.RemoveAllocation(&to, "VertexBuffer");
    EXPECT_EQ(monitor.GetTotalBytes(), 0u);
    EXPECT_EQ(monitor.GetAllocationCount(), 0u);
}

TEST(GPUMemoryZoneTest, ManyRecordsFindTheirOwnersAfterRemovals)
{
    // More records than the first table holds (content decides how many
    // buffers live: a fixed table stopped the program at 12,288), from
    // addresses a small stride apart that share probe runs, with removals
    // before and after the table grew.
    constexpr uint32_t COUNT = 40000;
    Monitor monitor;
    const uint32_t initialCapacity = monitor.GetTableCapacity();
    std::vector<char> owners(COUNT * 8);
    uint64_t expected = 0;
    for (uint32_t i = 0; i < COUNT; ++i) {
        monitor.AddAllocation(&owners[i * 8], "Texture2D", i + 1);
        expected += i + 1;
        if (i % 5000 == 4999) {
            monitor.RemoveAllocation(&owners[(i - 7) * 8], "Texture2D");
            expected -= i - 6;
        }
    }
    EXPECT_GT(monitor.GetTableCapacity(), initialCapacity);
    EXPECT_EQ(monitor.GetAllocationCount(), COUNT - COUNT / 5000);
    EXPECT_EQ(monitor.GetTotalBytes(), expected);
    for (uint32_t i = 0; i < COUNT; i += 3) {
        monitor.RemoveAllocation(&owners[i * 8], "Texture2D");
    }
    for (uint32_t i = 0; i < COUNT; ++i) {
        monitor.RemoveAllocation(&owners[i * 8], "Texture2D");
    }
    EXPECT_EQ(monitor.GetTotalBytes(), 0u) << "every record was found by its owner";
    EXPECT_EQ(monitor.GetAllocationCount(), 0u);
}

TEST(GPUMemoryZoneTest, BrokenBookkeepingIsFatal)
{
    int owner = 0;
    int other = 0;
    EXPECT_DEATH(
        {
            Monitor monitor;
            monitor.AddAllocation(&owner, "Texture2D", 4);
            monitor.AddAllocation(&owner, "Texture2D", 4);
        },
        "recorded twice");
    EXPECT_DEATH(
        {
            Monitor monitor;
            monitor.AddAllocation(&owner, "Texture2D", 4);
            monitor.RemoveAllocation(&owner, "VertexBuffer");
        },
        "Trying to remove a memory allocation, but objectID was not found");
    EXPECT_DEATH(
        {
            Monitor monitor;
            monitor.AddAllocation(&owner, "Texture2D", 4);
            monitor.AddAllocation(&other, "Texture2D", 4);
            monitor.MoveAllocation(&owner, &other);
        },
        "recorded twice");
    EXPECT_DEATH(
        {
            Monitor monitor;
            monitor.PopZone();
            monitor.AddAllocation(&owner, "Texture2D", 4);
        },
        "pCurrentZone != nullptr");
    EXPECT_DEATH(
        {
            Monitor monitor;
            monitor.PopZone();
            monitor.PopZone();
        },
        "!m_zoneStack.empty()");
    EXPECT_DEATH(
        {
            Monitor monitor;
            for (uint32_t i = 0; i < Monitor::MAX_ZONES; ++i) {
                monitor.PushZone("zone %u", i);
                monitor.PopZone();
            }
        },
        "Too many GPU memory zones");
    EXPECT_DEATH(
        {
            Monitor monitor;
            std::vector<char> owners(Monitor::MAX_OBJECT_NAMES + 1);
            for (uint32_t i = 0; i < owners.size(); ++i) {
                monitor.AddAllocation(&owners[i], std::to_string(i).c_str(), 1);
            }
        },
        "Too many GPU memory object names");
}

TEST(GPUMemoryZoneTest, ZoneNamesAreCutAt511Characters)
{
    Monitor monitor;
    const std::string longName(600, 'z');
    monitor.PushZone("%s", longName.c_str());
    EXPECT_EQ(monitor.GetCurrentZoneName().size(), 511u);
}

TEST(GPUMemoryZoneTest, TheDeviceRecordsThroughItsMonitor)
{
    RenderDevice device;
    int owner = 0;
    device.GetGPUMemoryZoneMonitor().PushZone("Frame");
    device.AddGPUMemoryAllocation(&owner, "PixelShader", 96);
    device.GetGPUMemoryZoneMonitor().PopZone();
    EXPECT_EQ(device.GetTotalGPUMemory(), 96u);
    EXPECT_EQ(device.GetGPUMemoryZoneMonitor().GetZoneObjectBytes("Frame", "PixelShader"), 96u);
    int moved = 0;
    device.MoveGPUMemoryAllocation(&owner, &moved);
    device.RemoveGPUMemoryAllocation(&moved, "PixelShader");
    EXPECT_EQ(device.GetTotalGPUMemory(), 0u);
}

} // namespace
