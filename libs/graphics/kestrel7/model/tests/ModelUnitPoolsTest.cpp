// The model unit's pools: every one registered with its capacity, storage
// made on first use only (capacity times entry size then joins the
// registry's storage bytes), and GPU objects of pooled batches released at
// renderer shutdown, so that the pools' destruction at exit makes no GL
// call.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/graphics/kestrel7/model/ModelUnitPools.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/vmk/pool/SharedUniquePool.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zun;
using namespace zun::graphics;
using zun::shareduniquedebug::SharedPoolInfo;

using UnitPacketPool = MakeSharedPool<Packet, MODEL_UNIT_PACKET_POOL_CAPACITY>;

// Registered names carry the element type and the capacity.
bool IsPoolRegistered(const std::string& type, int32_t capacity, bool shared)
{
    const uint64_t count = shared ? SharedUniquePool::GetSharedPoolCount() : SharedUniquePool::GetUniquePoolCount();
    for (uint64_t i = 0; i < count; ++i) {
        const vmk::string name = shared ? SharedUniquePool::GetSharedPoolName(i) : SharedUniquePool::GetUniquePoolName(i);
        const std::string text = name.c_str();
        if (text.find(type) != std::string::npos && text.find("= " + std::to_string(capacity)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(ModelUnitPoolsTest, EveryPoolIsRegisteredWithItsCapacity)
{
    struct Case {
        const char* m_name;
        bool m_shared;
        void (*m_info)(SharedPoolInfo&, bool);
        int32_t m_capacity;
    };
    const Case cases[] = {
        {"GeometryBatch", true, &MakeSharedPool<GeometryBatch, 15360>::GetSharedPoolInfo, 15360},
        {"GeometryBatchInstance", false, &MakeUniquePool<GeometryBatchInstance, 10240>::GetUniquePoolInfo, 10240},
        {"BillboardBatch", true, &MakeSharedPool<BillboardBatch, 512>::GetSharedPoolInfo, 512},
        {"BillboardBatchInstance", false, &MakeUniquePool<BillboardBatchInstance, 640>::GetUniquePoolInfo, 640},
        {"ModelParticleSource", true, &MakeSharedPool<ModelParticleSource, 768>::GetSharedPoolInfo, 768},
        {"Packet", true, &UnitPacketPool::GetSharedPoolInfo, 16192},
    };
    uint64_t reserved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        EXPECT_TRUE(IsPoolRegistered(c.m_name, c.m_capacity, c.m_shared));
        SharedPoolInfo info;
        c.m_info(info, false);
        EXPECT_EQ(info.m_capacity, c.m_capacity);
        EXPECT_GT(info.m_entryBytes, 0u);
        reserved += uint64_t(info.m_capacity) * info.m_entryBytes;
    }
    // What the unit would reserve if every pool were in use.
    RecordProperty("reservedBytes", std::to_string(reserved));
    EXPECT_GT(reserved, 15360u * sizeof(GeometryBatch));
}

TEST(ModelUnitPoolsTest, StorageIsMadeOnFirstUse)
{
    SharedPoolInfo before;
    UnitPacketPool::GetSharedPoolInfo(before, false);
    ASSERT_FALSE(before.m_storageCreated) << "nothing in this program makes these packets before";
    EXPECT_EQ(before.m_capacity, MODEL_UNIT_PACKET_POOL_CAPACITY);
    const int64_t storageBefore = SharedUniquePool::GetStorageBytes();
    {
        const vmk::shared_ptr<Packet> packet = UnitPacketPool::Create();
        ASSERT_NE(packet, nullptr);
        SharedPoolInfo after;
        UnitPacketPool::GetSharedPoolInfo(after, false);
        EXPECT_TRUE(after.m_storageCreated);
        EXPECT_EQ(after.m_numInPool, 1);
        EXPECT_EQ(SharedUniquePool::GetStorageBytes() - storageBefore,
                  int64_t(MODEL_UNIT_PACKET_POOL_CAPACITY) * int64_t(after.m_entryBytes));
    }
    SharedPoolInfo released;
    UnitPacketPool::GetSharedPoolInfo(released, false);
    EXPECT_EQ(released.m_numInPool, 0);
}

TEST(ModelUnitPoolsTest, RendererShutdownReleasesPooledBatchBuffers)
{
    render_testing::RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    fixture.Context().Lock();
    {
        GeometryBatchInstance instance(nullptr, 1);
        testcontent::GeometryBodyDesc desc;
        desc.lods.push_back({0, 1, 2});
        for (int16_t i = 0; i < 3; ++i) {
            testcontent::GeometryVertexDesc vertex;
            vertex.position = {int16_t(i * 10), int16_t(i == 2 ? 10 : 0), 0};
            desc.vertices.push_back(vertex);
        }
        desc.faceColours.push_back(0x03C0);
        GeometryBatch& batch = instance.GetBatch();
        const testcontent::Bytes bytes = testcontent::WriteGeometryBody(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        ASSERT_EQ(batch.Decode(packet, testcontent::GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
        batch.CreateSecondaryVertexBuffers();
        batch.ConstructFinishAndUpload();
        EXPECT_EQ(batch.GetUploadedLodCount(), 1);
        ModelPools::ReleaseGPUResources();
        EXPECT_EQ(batch.GetUploadedLodCount(), 0);
    }
    fixture.Context().Unlock();
}

} // namespace
