// The small records of the runtime model: the transform counter shared by
// build threads, and particle sources with their edits.

#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelTransformCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using SourcePoint = ModelParticleSource::Point;

TEST(ModelTransformCounterTest, ThreadsTakeDistinctConsecutiveValues)
{
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 2000;
    const int32_t start = ModelTransformCounter::Peek();
    std::vector<std::vector<int32_t>> taken(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                taken[size_t(t)].push_back(ModelTransformCounter::Next());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<int32_t> all;
    for (const std::vector<int32_t>& values : taken) {
        all.insert(all.end(), values.begin(), values.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(THREADS * PER_THREAD));
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i], start + int32_t(i));
    }
    EXPECT_EQ(ModelTransformCounter::Peek(), start + THREADS * PER_THREAD);
}

void ExpectSourcePoint(const SourcePoint& point, float x, float y, float z)
{
    EXPECT_NEAR(point.m_position.x, x, 1e-5f);
    EXPECT_NEAR(point.m_position.y, y, 1e-5f);
    EXPECT_NEAR(point.m_position.z, z, 1e-5f);
}

TEST(ModelParticleSourceTest, EmittersMoveAllThreePointsAndEffectorsOnlyTheFirst)
{
    const vmk::shared_ptr<ModelParticleSource> emitter = ModelParticleSource::CreateEmitter(
        7, SourcePoint{Vector3(1.0f, 2.0f, 3.0f), 4}, SourcePoint{Vector3(0.0f, 0.0f, 1.0f), -1},
        SourcePoint{Vector3(-1.0f, 0.0f, 0.0f), 2});
    const vmk::shared_ptr<ModelParticleSource> effector =
        ModelParticleSource::CreateEffector(9, SourcePoint{Vector3(1.0f, 0.0f, 0.0f), -1});
    ASSERT_TRUE(emitter->IsEmitter());
    ASSERT_FALSE(effector->IsEmitter());
    EXPECT_EQ(effector->GetSourceID(), 9u);
    EXPECT_EQ(effector->GetPoint(1), effector->GetPoint(0));
    EXPECT_EQ(effector->GetModelID(), 0);

    emitter->Translate(Vector3(10.0f, 0.0f, 0.0f));
    effector->Translate(Vector3(10.0f, 0.0f, 0.0f));
    ExpectSourcePoint(emitter->GetPoint(2), 9.0f, 0.0f, 0.0f);
    ExpectSourcePoint(effector->GetPoint(0), 11.0f, 0.0f, 0.0f);
    ExpectSourcePoint(effector->GetPoint(1), 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(emitter->GetPoint(0).m_label, 4);

    // A quarter turn about y: (x, z) -> (z, -x) for a point on the x axis
    // with w = cos 45, y = sin 45.
    const float half = std::sqrt(0.5f);
    Quaternion turn;
    turn.y = half;
    turn.w = half;
    const vmk::shared_ptr<ModelParticleSource> rotated =
        ModelParticleSource::CreateEffector(1, SourcePoint{Vector3(1.0f, 5.0f, 0.0f), -1});
    rotated->Rotate(turn, false);
    ExpectSourcePoint(rotated->GetPoint(0), 0.0f, 5.0f, -1.0f);

    Matrix4x4 move = Matrix4x4::Identity();
    move.m[3][0] = 1.0f;
    move.m[3][2] = -2.0f;
    emitter->Transform(move);
    ExpectSourcePoint(emitter->GetPoint(1), 11.0f, 0.0f, -1.0f);
}

TEST(ModelParticleSourceTest, QuarterTurnsTurnEverySlotAndOtherCountsDoNothing)
{
    struct TurnCase {
        int32_t turns;
        float x;
        float z;
    };
    const TurnCase cases[] = {{0, 2.0f, 3.0f}, {1, 3.0f, -2.0f}, {2, -2.0f, -3.0f}, {3, -3.0f, 2.0f}, {4, 2.0f, 3.0f},
                              {-1, 2.0f, 3.0f}};
    for (const TurnCase& item : cases) {
        SCOPED_TRACE(item.turns);
        const vmk::shared_ptr<ModelParticleSource> effector =
            ModelParticleSource::CreateEffector(1, SourcePoint{Vector3(2.0f, 1.0f, 3.0f), -1});
        effector->RotateQuarterTurns(item.turns, false);
        for (int32_t i = 0; i < ModelParticleSource::NUM_POINTS; ++i) {
            ExpectSourcePoint(effector->GetPoint(i), item.x, 1.0f, item.z);
        }
    }
}

TEST(ModelParticleSourceTest, ACloneIsAnIndependentPooledCopy)
{
    const vmk::shared_ptr<ModelParticleSource> emitter = ModelParticleSource::CreateEmitter(
        3, SourcePoint{Vector3(1.0f, 1.0f, 1.0f), 1}, SourcePoint{Vector3(2.0f, 2.0f, 2.0f), 2},
        SourcePoint{Vector3(3.0f, 3.0f, 3.0f), 3});
    emitter->SetModelID(44);
    const vmk::shared_ptr<ModelParticleSource> clone = emitter->Clone();
    ASSERT_NE(clone.get(), emitter.get());
    EXPECT_TRUE(clone->IsEmitter());
    EXPECT_EQ(clone->GetSourceID(), 3u);
    EXPECT_EQ(clone->GetModelID(), 44);
    EXPECT_EQ(clone->GetPoints(), emitter->GetPoints());
    clone->Translate(Vector3(1.0f, 0.0f, 0.0f));
    ExpectSourcePoint(emitter->GetPoint(0), 1.0f, 1.0f, 1.0f);
}

} // namespace
