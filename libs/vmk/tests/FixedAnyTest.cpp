#include "libs/vmk/FixedAny.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vmk::FixedAny;

// Counts live copies, so every path that drops a value must destroy it once.
struct TrackedValue {
    static inline int s_live = 0;
    explicit TrackedValue(int value) : m_value(value) { ++s_live; }
    TrackedValue(const TrackedValue& other) : m_value(other.m_value) { ++s_live; }
    TrackedValue(TrackedValue&& other) noexcept : m_value(other.m_value) { ++s_live; }
    ~TrackedValue() { --s_live; }
    int m_value;
};

} // namespace

template <>
struct vmk::FixedAnyHash<TrackedValue> {
    uint64_t operator()(const TrackedValue& value) const { return uint64_t(value.m_value) * 3; }
};

namespace {

TEST(FixedAny, EmptyValueHasTheReservedIdAndHashesToZero)
{
    FixedAny empty;
    EXPECT_EQ(empty.type(), 1000);
    EXPECT_FALSE(empty.HasValue());
    EXPECT_EQ(empty.Hash(), 0u);
}

TEST(FixedAny, TypeIdsAreAboveTheEmptyIdDistinctAndStable)
{
    const int32_t a = vmk::GetZunTypeId<int32_t>();
    const int32_t b = vmk::GetZunTypeId<vmk::string>();
    EXPECT_GE(a, 1002);
    EXPECT_GE(b, 1002);
    EXPECT_NE(a, b);
    EXPECT_EQ(vmk::GetZunTypeId<int32_t>(), a);
}

// Published FNV-1 vectors, and the rule that hashing stops at a NUL.
TEST(FixedAny, HashesOfTheBuiltInHeldTypes)
{
    struct Case {
        const char* name;
        FixedAny value;
        uint64_t hash;
    };
    auto of = [](auto v) {
        FixedAny any;
        any.Set(v);
        return any;
    };
    const Case cases[] = {
        {"int32 -1 sign-extends", of(int32_t(-1)), 0xFFFFFFFFFFFFFFFFull},
        {"int32 7", of(int32_t(7)), 7},
        {"int64 as is", of(int64_t(-0x123456789LL)), uint64_t(-0x123456789LL)},
        {"empty text", of(vmk::string()), 0x811C9DC5u},
        {"text a", of(vmk::string("a")), 0x050C5D7Eu},
        {"text foobar", of(vmk::string("foobar")), 0x31F0B262u},
        {"text stops at NUL", of(vmk::string("a\0b", 3)), 0x050C5D7Eu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Hash(), c.hash) << c.name;
    }
}

TEST(FixedAny, CopiesAreIndependentAndMovesLeaveTheSourceEmpty)
{
    FixedAny original;
    original.Set(vmk::string("a text long enough to leave the small buffer"));
    FixedAny copy(original);
    copy.Get<vmk::string>()[0] = 'A';
    EXPECT_EQ(original.Get<vmk::string>()[0], 'a');
    EXPECT_EQ(copy.type(), original.type());

    FixedAny moved(std::move(copy));
    EXPECT_FALSE(copy.HasValue());
    EXPECT_EQ(copy.type(), FixedAny::EMPTY_TYPE_ID);
    EXPECT_EQ(moved.Get<vmk::string>()[0], 'A');

    FixedAny assigned;
    assigned.Set(int32_t(4));
    assigned = original;
    EXPECT_EQ(assigned.Get<vmk::string>(), original.Get<vmk::string>());
    assigned = std::move(moved);
    EXPECT_FALSE(moved.HasValue());
    EXPECT_EQ(assigned.Get<vmk::string>()[0], 'A');
}

TEST(FixedAny, EveryHeldValueIsDestroyedExactlyOnce)
{
    {
        FixedAny a;
        a.Set(TrackedValue(1));
        FixedAny b(a);
        FixedAny c(std::move(b));
        a.Set(TrackedValue(2));   // replaces 1
        c = a;               // replaces the moved 1
        a.swap(c);
        b.Set(int32_t(5));
        b = std::move(a);
        EXPECT_EQ(TrackedValue::s_live, 2);
        EXPECT_EQ(b.Hash(), 6u);
        c.Reset();
        EXPECT_EQ(TrackedValue::s_live, 1);
    }
    EXPECT_EQ(TrackedValue::s_live, 0);
}

TEST(FixedAnyDeathTest, TypedAccessChecksForAValueAndItsType)
{
    FixedAny empty;
    EXPECT_DEATH(static_cast<void>(empty.Get<int32_t>()), "m_destroyFunc != nullptr");
    FixedAny number;
    number.Set(int64_t(3));
    EXPECT_DEATH(static_cast<void>(number.Get<int32_t>()), "type\\(\\) == GetZunTypeId<T>\\(\\)");
}

} // namespace
