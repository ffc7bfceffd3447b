#include "libs/tidemark/quorl3/dash3d/ModelLit.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using zun::tidemark::ModelLit;

vmk::shared_ptr<ModelLit> ModelOf(std::initializer_list<std::initializer_list<int32_t>> vertices)
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = int32_t(vertices.size());
    model->m_vertexX = ModelLit::IntArray(vertices.size());
    model->m_vertexY = ModelLit::IntArray(vertices.size());
    model->m_vertexZ = ModelLit::IntArray(vertices.size());
    int32_t i = 0;
    for (const auto& vertex : vertices) {
        model->m_vertexX[i] = vertex.begin()[0];
        model->m_vertexY[i] = vertex.begin()[1];
        model->m_vertexZ[i] = vertex.begin()[2];
        ++i;
    }
    return model;
}

TEST(ModelLitTest, CreateGivesAnEmptyModelWithItsOwnIdAndSelf)
{
    vmk::shared_ptr<ModelLit> first = ModelLit::Create();
    vmk::shared_ptr<ModelLit> second = ModelLit::Create();
    EXPECT_EQ(second->m_id, first->m_id + 1);
    EXPECT_EQ(first->m_height, 1000);
    EXPECT_TRUE(first->m_changed);
    EXPECT_EQ(first->m_lastSubmitFrame, -1);
    EXPECT_EQ(first->m_aabbHalfX, -1);
    EXPECT_EQ(first->GetModel().get(), first.get());
    EXPECT_TRUE(first->IsLit());
    EXPECT_FALSE(first->IsUnlit());

    first->m_changed = false;
    first->m_boundsState = 1;
    first->m_aabbHalfX = 5;
    first->InvalidateCaches();
    EXPECT_TRUE(first->m_changed);
    EXPECT_EQ(first->m_boundsState, 0);
    EXPECT_EQ(first->m_aabbHalfX, -1);
}

TEST(ModelLitTest, CylinderAndSphereBounds)
{
    vmk::shared_ptr<ModelLit> model = ModelOf({{3, -4, 0}});
    model->CalculateBounds();
    EXPECT_EQ(model->m_height, 4);
    EXPECT_EQ(model->m_bottomY, 0);
    EXPECT_EQ(model->m_xzRadius, 3);
    EXPECT_EQ(model->m_radius, 5);
    EXPECT_EQ(model->m_diameter, 9);
    model->CalculateBoundingRadius();
    EXPECT_EQ(model->m_boundsState, 2);
    EXPECT_EQ(model->m_radius, 5);
    EXPECT_EQ(model->m_diameter, 11);
}

TEST(ModelLitTest, TheTurnedBoxHasMinimumsPaddingAndKeepsItsFirstAngle)
{
    struct Case {
        const char* m_name;
        bool m_pad;
        int32_t m_halfX;
        int32_t m_halfY;
        int32_t m_halfZ;
    };
    const Case cases[] = {{"narrow", false, 32, 0, 100}, {"narrow and padded", true, 40, 0, 108}};
    for (const Case& test : cases) {
        vmk::shared_ptr<ModelLit> model = ModelOf({{10, 0, 100}, {-10, 0, -100}});
        model->m_padAabb = test.m_pad;
        model->CalculateAABB(0);
        EXPECT_EQ(model->m_aabbHalfX, test.m_halfX) << test.m_name;
        EXPECT_EQ(model->m_aabbHalfY, test.m_halfY) << test.m_name;
        EXPECT_EQ(model->m_aabbHalfZ, test.m_halfZ) << test.m_name;
        // A second angle without a change keeps the first box.
        model->CalculateAABB(512);
        EXPECT_EQ(model->m_aabbHalfZ, test.m_halfZ) << test.m_name;
    }
    // Content angles beyond a turn wrap.
    vmk::shared_ptr<ModelLit> model = ModelOf({{0, 0, 200}});
    model->CalculateAABB(512 + 2048 * 3);
    EXPECT_EQ(model->m_aabbHalfX, 100);
    EXPECT_EQ(model->m_aabbCentreX, 99);
}

} // namespace
