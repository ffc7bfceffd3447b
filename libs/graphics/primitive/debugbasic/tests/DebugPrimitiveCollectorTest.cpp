#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/math/primitives/AABB.h"
#include "libs/math/primitives/OrientedBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zun::graphics {
namespace {

// Writes one line per primitive it is given.
class RecordingCollector final : public DebugPrimitiveCollector {
public:
    void AddTriangle(const Vector3* pPoints, const DebugPrimitiveStyle& style) override
    {
        Record("triangle", pPoints[2].z, style);
    }
    void AddMarker(const Vector3& position, float width, float, const DebugPrimitiveStyle& style) override
    {
        Record("marker", position.x + width, style);
    }
    void AddLine(const Vector3& from, const Vector3& to, const DebugPrimitiveStyle& style) override
    {
        Record("line", to.y - from.y, style);
    }
    void AddAABB(const AABB& box, const DebugPrimitiveStyle& style) override { Record("aabb", box.GetMax().x, style); }
    void AddOrientedBox(const OrientedBox& box, const DebugPrimitiveStyle& style) override
    {
        Record("obb", box.GetCentre().y, style);
    }
    void AddText(const Vector3&, const char* text, const DebugPrimitiveStyle& style) override
    {
        m_lines.push_back(std::string("text ") + text + " " + std::to_string(style.m_flags));
    }
    void AddScreenRectangles(const int32_t* pRectangles, uint32_t count, const DebugPrimitiveStyle& style) override
    {
        Record("rectangles", static_cast<float>(pRectangles[4 * count - 1]), style);
    }
    void AddScreenCircles(const float* pCentres, uint32_t count, const DebugPrimitiveStyle& style,
                          float radius) override
    {
        Record("circles", pCentres[2 * count - 1] + radius, style);
    }

    std::vector<std::string> m_lines;

private:
    void Record(const char* what, float value, const DebugPrimitiveStyle& style)
    {
        char line[96];
        std::snprintf(line, sizeof(line), "%s %g %08X %u", what, value, style.m_colour, style.m_flags);
        m_lines.push_back(line);
    }
};

// Leaves the process-wide registry as it found it.
class DebugCollectorRegistryTest : public ::testing::Test {
protected:
    void Register(const std::string& name, DebugPrimitiveCollector* collector)
    {
        ASSERT_TRUE(DebugPrimitiveCollectorBasic::RegisterCollector(name, collector)) << name;
        m_names.push_back(name);
    }
    void TearDown() override
    {
        for (const std::string& name : m_names) {
            DebugPrimitiveCollectorBasic::UnregisterCollector(name);
        }
    }

private:
    std::vector<std::string> m_names;
};

TEST_F(DebugCollectorRegistryTest, FindsCollectorsByExactName)
{
    RecordingCollector defaultCollector;
    RecordingCollector physics;
    Register("", &defaultCollector);
    Register("physics", &physics);

    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector(""), &defaultCollector);
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector("physics"), &physics);
    // A prefix, an extension and a different case are other names.
    for (const char* unknown : {"phys", "physics2", "Physics", "x"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector(unknown), nullptr);
    }

    // A name in use is kept by its first collector; a null one is refused.
    RecordingCollector late;
    EXPECT_FALSE(DebugPrimitiveCollectorBasic::RegisterCollector("physics", &late));
    EXPECT_FALSE(DebugPrimitiveCollectorBasic::RegisterCollector("other", nullptr));
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector("physics"), &physics);
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector("other"), nullptr);

    EXPECT_TRUE(DebugPrimitiveCollectorBasic::UnregisterCollector("physics"));
    EXPECT_FALSE(DebugPrimitiveCollectorBasic::UnregisterCollector("physics"));
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector("physics"), nullptr);
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector(""), &defaultCollector);
}

TEST_F(DebugCollectorRegistryTest, LongNamesAndManyCollectors)
{
    std::vector<RecordingCollector> collectors(24);
    std::vector<std::string> names;
    const std::string longName(100, 'n');
    names.push_back(longName);
    names.push_back(longName + "x");
    names.push_back(std::string(63, 'n'));
    names.push_back(std::string(64, 'n'));
    // High bytes sort after ASCII when compared as unsigned.
    names.push_back("\xC3\xA9t\xC3\xA9");
    names.push_back(std::string("a\0b", 3));
    names.push_back("a");
    while (names.size() < collectors.size()) {
        names.push_back("collector " + std::to_string(names.size()));
    }
    // Registered in reverse, so each insertion lands before the others.
    for (size_t i = names.size(); i-- > 0;) {
        Register(names[i], &collectors[i]);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector(names[i]), &collectors[i]);
    }
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector(std::string(99, 'n')), nullptr);
    EXPECT_EQ(DebugPrimitiveCollectorBasic::GetCollector(std::string(65, 'n')), nullptr);
}

TEST(DebugPrimitiveCollectorTest, SubmissionsReachTheCollector)
{
    RecordingCollector collector;
    DebugPrimitiveCollector& sink = collector;
    const DebugPrimitiveStyle boxStyle{0xFFFFFFFFu, 3};
    sink.AddAABB(AABB({0, 0, 0}, {2, 1, 1}), boxStyle);
    sink.AddOrientedBox(OrientedBox(AABB({0, 4, 0}, {1, 6, 1})), boxStyle);
    const Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 7}};
    sink.AddTriangle(corners, {0x80FF0000u, 1});
    sink.AddText({0, 0, 0}, "batch 3", {0xFFFFFFFFu, 1});
    const int32_t rectangles[8] = {0, 0, 10, 10, 5, 5, 20, 30};
    sink.AddScreenRectangles(rectangles, 2, {0x44FFFF00u, 0});
    const float centres[4] = {1, 2, 3, 4};
    sink.AddScreenCircles(centres, 2, {0x44FF0000u, 0}, 0.5f);
    sink.AddMarker({1, 0, 0}, 2, 3, {});
    sink.AddLine({0, 1, 0}, {0, 9, 0}, {0xFF00FF00u, 0});

    const std::vector<std::string> expected = {
        "aabb 2 FFFFFFFF 3",       "obb 5 FFFFFFFF 3",        "triangle 7 80FF0000 1", "text batch 3 1",
        "rectangles 30 44FFFF00 0", "circles 4.5 44FF0000 0", "marker 3 FFFFFFFF 0",  "line 8 FF00FF00 0",
    };
    EXPECT_EQ(collector.m_lines, expected);
}

} // namespace
} // namespace zun::graphics
