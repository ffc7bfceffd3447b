// Kestrel5 frame files: signed smart bytes, each kind's defaults and
// scales, the ORIGIN transform a record brings in, refusals, and the blend
// of two records.

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Quaternion;
using zun::graphics::AnimBase;
using zun::graphics::AnimationFrameKS5;
using zun::graphics::AnimTransform;
using zun::graphics::FrameTransform;
using zun::testcontent::Bytes;
using zun::testcontent::Ks5BaseDesc;
using zun::testcontent::Ks5FrameDesc;
using zun::testcontent::WriteKs5Base;
using zun::testcontent::WriteKs5Frame;

// Transforms 0..9: ORIGIN, TRANSLATE, ROTATE, SCALE, ALPHA, COLOUR,
// BILLBOARD_TRANSLATE, BILLBOARD_ROTATE, BILLBOARD_SCALE, NONE.
constexpr uint32_t T_ORIGIN = 0, T_TRANSLATE = 1, T_ROTATE = 2, T_SCALE = 3, T_ALPHA = 4, T_COLOUR = 5,
                   T_BILLBOARD_TRANSLATE = 6, T_BILLBOARD_ROTATE = 7, T_BILLBOARD_SCALE = 8, T_NONE = 9;

vmk::shared_ptr<AnimBase> EveryKind()
{
    Ks5BaseDesc desc;
    desc.kinds = {0, 1, 2, 3, 5, 7, 8, 9, 10, 4};
    const Bytes bytes = WriteKs5Base(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    return AnimBase::Create(3, packet);
}

vmk::shared_ptr<AnimationFrameKS5> Frame(const vmk::shared_ptr<AnimBase>& base, const Bytes& bytes)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    return AnimationFrameKS5::Create(base, packet);
}

// A frame animating one transform with one flag byte and its values.
Bytes OneRecord(uint32_t transform, uint8_t flag, std::vector<int32_t> values, uint8_t version = 2)
{
    Ks5FrameDesc desc;
    desc.version = version;
    desc.flags.assign(transform + 1, 0);
    desc.flags[transform] = flag;
    desc.values = std::move(values);
    return WriteKs5Frame(desc);
}

TEST(AnimationFrameKS5, SignedSmartBytes)
{
    const auto base = EveryKind();
    const struct {
        std::vector<uint8_t> bytes;
        float value;
    } cases[] = {{{0x40}, 0}, {{0x00}, -64}, {{0x7F}, 63}, {{0x80, 0x00}, -16384}, {{0xFF, 0xFF}, 16383},
                 {{0xC0, 0x00}, 0}};
    for (const auto& test : cases) {
        Bytes bytes = OneRecord(T_ALPHA, 1, {});
        bytes.insert(bytes.end(), test.bytes.begin(), test.bytes.end());
        const auto frame = Frame(base, bytes);
        ASSERT_TRUE(frame->IsLoaded()) << frame->GetRefusal();
        ASSERT_EQ(frame->GetTransformCount(), 1u);
        EXPECT_EQ(frame->GetTransforms()[0].value[0], test.value) << int(test.bytes[0]);
    }
}

TEST(AnimationFrameKS5, EachKindReadsItsValuesAndDefaults)
{
    const auto base = EveryKind();
    const float k = AnimationFrameKS5::ROTATION_UNIT;
    const float angle = AnimationFrameKS5::BILLBOARD_ANGLE_UNIT;
    const struct {
        const char* what;
        Bytes bytes;
        uint32_t transform;
        float x, y, z;
        int32_t interpolation;
    } cases[] = {
        {"SCALE with only the interpolation bit", OneRecord(T_SCALE, 8, {}), T_SCALE, 1, 1, 1, 1},
        {"SCALE in 128ths", OneRecord(T_SCALE, 7 | 16, {256, 64, 128}), T_SCALE, 2, 0.5f, 1, 2},
        {"BILLBOARD_SCALE absent", OneRecord(T_BILLBOARD_SCALE, 2, {0}), T_BILLBOARD_SCALE, 1, 0, 1, 0},
        {"TRANSLATE y negated", OneRecord(T_TRANSLATE, 7, {10, 20, 30}), T_TRANSLATE, 10, -20, 30, 0},
        {"ORIGIN y negated", OneRecord(T_ORIGIN, 2, {7}), T_ORIGIN, 0, -7, 0, 0},
        {"BILLBOARD_TRANSLATE keeps y", OneRecord(T_BILLBOARD_TRANSLATE, 7, {1, 2, 3}), T_BILLBOARD_TRANSLATE, 1, 2,
         3, 0},
        {"BILLBOARD_ROTATE in pi/16383, x negated", OneRecord(T_BILLBOARD_ROTATE, 7, {100, 200, 300}),
         T_BILLBOARD_ROTATE, -100 * angle, 200 * angle, 300 * angle, 0},
        {"COLOUR of version 1: one value each", OneRecord(T_COLOUR, 7, {3, -4, 5}, 1), T_COLOUR, 3, -4, 5, 0},
        {"COLOUR of version 2: the first of two", OneRecord(T_COLOUR, 7, {3, 99, -4, 99, 5, 99}, 2), T_COLOUR, 3, -4,
         5, 0},
        {"NONE as it is", OneRecord(T_NONE, 1, {5}), T_NONE, 5, 0, 0, 0},
        {"ROTATE: the x pair", OneRecord(T_ROTATE, 1, {8000, 12000}), T_ROTATE, 8000 * k, 0, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto frame = Frame(base, test.bytes);
        ASSERT_TRUE(frame->IsLoaded()) << frame->GetRefusal();
        ASSERT_EQ(frame->GetTransformCount(), 1u);
        const FrameTransform& record = frame->GetTransforms()[0];
        EXPECT_EQ(record.m_transform, int32_t(test.transform));
        EXPECT_FLOAT_EQ(record.value[0], test.x);
        EXPECT_FLOAT_EQ(record.value[1], test.y);
        EXPECT_FLOAT_EQ(record.value[2], test.z);
        EXPECT_EQ(record.interpolation, test.interpolation);
    }
}

TEST(AnimationFrameKS5, RotationsCarryTheirQuaternion)
{
    const auto base = EveryKind();
    const double theta = 0.9;
    const int32_t s = int32_t(std::lround(16383 * std::sin(theta)));
    const int32_t c = int32_t(std::lround(16383 * std::cos(theta)));
    const auto frame = Frame(base, OneRecord(T_ROTATE, 1, {s, c}));
    ASSERT_TRUE(frame->IsLoaded()) << frame->GetRefusal();
    const FrameTransform& record = frame->GetTransforms()[0];
    // The default cosine 16383 is exactly 1.
    EXPECT_EQ(record.cosines[1], 1.0f);
    EXPECT_EQ(record.cosines[2], 1.0f);
    EXPECT_FLOAT_EQ(record.cosines[0], float(c) * AnimationFrameKS5::ROTATION_UNIT);
    // A turn about x by theta.
    EXPECT_NEAR(record.rotation.x, std::sin(theta / 2), 1e-4);
    EXPECT_NEAR(record.rotation.y, 0.0, 1e-6);
    EXPECT_NEAR(record.rotation.z, 0.0, 1e-6);
    EXPECT_NEAR(record.rotation.w, std::cos(theta / 2), 1e-4);
}

TEST(AnimationFrameKS5, UnanimatedOriginsAreNamedByTheFirstJointRecordAfterThem)
{
    const auto base = EveryKind();
    const struct {
        std::vector<uint8_t> flags;
        std::vector<int32_t> values;
        std::vector<int32_t> originTransforms;
    } cases[] = {
        {{0, 1, 1}, {5, 1, 2}, {0, -1}},
        {{1, 1, 1}, {4, 5, 1, 2}, {-1, -1, -1}},
    };
    for (const auto& test : cases) {
        Ks5FrameDesc desc;
        desc.flags = test.flags;
        desc.values = test.values;
        // Three flag bytes: only transforms 0..2 of the ten are read.
        const auto frame = Frame(base, WriteKs5Frame(desc));
        ASSERT_TRUE(frame->IsLoaded()) << frame->GetRefusal();
        std::vector<int32_t> origins;
        for (const FrameTransform& record : frame->GetTransforms()) {
            origins.push_back(record.originTransform);
        }
        EXPECT_EQ(origins, test.originTransforms);
    }
}

TEST(AnimationFrameKS5, FilesThatDoNotAddUpAreRefused)
{
    const auto base = EveryKind();
    Ks5FrameDesc tooMany;
    tooMany.flags.assign(11, 0);
    Bytes trailing = OneRecord(T_ALPHA, 1, {3});
    trailing.push_back(0x40);
    Bytes cutValues = OneRecord(T_ROTATE, 3, {1, 2, 3, 4});
    cutValues.pop_back();
    Bytes cutFlags = OneRecord(T_NONE, 0, {});
    cutFlags.pop_back();
    const struct {
        const char* what;
        Bytes bytes;
        vmk::shared_ptr<AnimBase> base;
    } cases[] = {
        {"a header cut short", Bytes{2, 0, 0, 0}, base},
        {"more flag bytes than transforms", WriteKs5Frame(tooMany), base},
        {"flag bytes cut short", cutFlags, base},
        {"values cut short", cutValues, base},
        {"a byte after the values", trailing, base},
        {"no base", OneRecord(T_ALPHA, 1, {3}), {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto frame = Frame(test.base, test.bytes);
        EXPECT_FALSE(frame->IsLoaded());
        EXPECT_NE(frame->GetRefusal(), nullptr);
        EXPECT_EQ(frame->GetTransformCount(), 0u);
    }
    // All flags zero: no record, and exactly 5 + N bytes.
    Ks5FrameDesc still;
    still.flags.assign(10, 0);
    const auto frame = Frame(base, WriteKs5Frame(still));
    EXPECT_TRUE(frame->IsLoaded());
    EXPECT_EQ(frame->GetTransformCount(), 0u);
}

TEST(FrameTransform, InterpolationBlendsOrHolds)
{
    FrameTransform before;
    FrameTransform after;
    before.m_transform = after.m_transform = 4;
    after.value[0] = 2;
    after.value[1] = 4;
    after.value[2] = 6;
    after.originTransform = 3;
    before.rotation = {0, 0, 0, 1};
    after.rotation = {0, 0, 0, -1};
    const struct {
        const char* what;
        int32_t beforeFlags, afterFlags;
        float x, y, z;
    } cases[] = {
        {"blended", 0, 0, 1, 2, 3},
        {"not away from before", FrameTransform::NO_INTERPOLATION_FROM, 0, 0, 0, 0},
        {"not towards after", 0, FrameTransform::NO_INTERPOLATION_TO, 0, 0, 0},
        {"other bits do not hold", FrameTransform::NO_INTERPOLATION_TO, FrameTransform::NO_INTERPOLATION_FROM, 1, 2,
         3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        before.interpolation = test.beforeFlags;
        after.interpolation = test.afterFlags;
        FrameTransform out;
        FrameTransform::Interpolate(out, before, after, AnimTransform::TRANSLATE, 0.5f);
        EXPECT_EQ(out.m_transform, 4);
        EXPECT_EQ(out.originTransform, 3);
        EXPECT_FLOAT_EQ(out.value[0], test.x);
        EXPECT_FLOAT_EQ(out.value[1], test.y);
        EXPECT_FLOAT_EQ(out.value[2], test.z);
    }
    // ROTATE blends the rotation only, along the shorter arc.
    before.interpolation = after.interpolation = 0;
    FrameTransform out;
    FrameTransform::Interpolate(out, before, after, AnimTransform::ROTATE, 0.5f);
    EXPECT_FLOAT_EQ(out.rotation.w, 1.0f);
    EXPECT_EQ(out.value[0], 0.0f);
}

} // namespace
