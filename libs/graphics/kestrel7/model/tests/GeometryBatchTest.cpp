// Geometry batches on the CPU: decoding, limits, appends, parts and edits.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"

#include <gtest/gtest.h>

namespace {

using namespace zun;
using namespace zun::graphics;

TEST(GeometryBatchTest, ANewBatchIsEmpty)
{
    const GeometryBatch batch;
    EXPECT_FALSE(batch.m_aabb.IsValid());
    EXPECT_EQ(batch.GetBoneCount(), 1);
    EXPECT_EQ(batch.GetLabelCount(), 1);
    EXPECT_EQ(batch.GetDequantisationScale(), 1.0f);
    EXPECT_FALSE(batch.VertexBuffersInitialised());
}

} // namespace
