#include "libs/game/kestrel5/config/vartype/BaseVarType.h"

#include "libs/game/kestrel5/config/vartype/VarValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using zun::game::BaseVarType;
using zun::game::CoordFine;
using zun::game::VarValue;
namespace tidemark = zun::tidemark;

using Bytes = std::vector<uint8_t>;

template <class PACKET>
Bytes WriteWith(const VarValue& value, uint64_t room)
{
    PACKET packet(room);
    value.GetType()->WriteValue(value, packet);
    return Bytes(packet.GetData(), packet.GetData() + packet.GetPos());
}

template <class PACKET>
VarValue ReadWith(const BaseVarType* pKind, const Bytes& bytes, uint64_t& consumed, bool& failed)
{
    PACKET packet(bytes.data(), bytes.size());
    VarValue value = VarValue::OfString("held before");
    pKind->ReadValue(value, packet);
    consumed = packet.GetPos();
    failed = packet.HasFailed();
    return value;
}

TEST(BaseVarType, IdsAndLookup)
{
    const BaseVarType* kinds[] = {BaseVarType::INTEGER, BaseVarType::LONG, BaseVarType::STRING, BaseVarType::COORDFINE};
    for (int32_t id = 0; id < BaseVarType::ENUM_SIZE; ++id) {
        ASSERT_NE(kinds[id], nullptr);
        EXPECT_EQ(kinds[id]->GetId(), id);
        EXPECT_EQ(BaseVarType::TryFromId(id), kinds[id]);
    }
    EXPECT_EQ(BaseVarType::TryFromId(4), nullptr);
    EXPECT_EQ(BaseVarType::TryFromId(-1), nullptr);
}

// Each kind's bytes, written and read on both packet classes. The text form
// is asymmetric: a write puts a 0 byte before the text that a read does not
// expect.
TEST(BaseVarType, ByteFormsInBothDirections)
{
    struct Case {
        const char* name;
        VarValue value;
        Bytes written;
        Bytes readForm;     // what a read of `expectedRead` consumes
        VarValue expectedRead;
    };
    const Case cases[] = {
        {"INTEGER", VarValue::OfInt(-2), {0xFF, 0xFF, 0xFF, 0xFE}, {0xFF, 0xFF, 0xFF, 0xFE}, VarValue::OfInt(-2)},
        {"INTEGER max", VarValue::OfInt(0x7FFFFFFF), {0x7F, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF},
         VarValue::OfInt(0x7FFFFFFF)},
        {"LONG", VarValue::OfLong(0x0102030405060708LL), {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8},
         VarValue::OfLong(0x0102030405060708LL)},
        {"LONG -1", VarValue::OfLong(-1), Bytes(8, 0xFF), Bytes(8, 0xFF), VarValue::OfLong(-1)},
        {"STRING", VarValue::OfString("abc"), {0, 'a', 'b', 'c', 0}, {'a', 'b', 'c', 0}, VarValue::OfString("abc")},
        {"STRING empty", VarValue::OfString(""), {0, 0}, {0}, VarValue::OfString("")},
        {"STRING code page", VarValue::OfString("é€"), {0, 0xE9, 0x80, 0}, {0xE9, 0x80, 0}, VarValue::OfString("é€")},
        {"COORDFINE", VarValue::OfCoordFine({2, 7.0f, -2.0f, 0.0f}), {2, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0},
         {2, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}, VarValue::OfCoordFine({2, 7.0f, -2.0f, 0.0f})},
        {"COORDFINE truncates and level -1 returns as 255", VarValue::OfCoordFine({-1, 2.75f, -2.7f, 0.5f}),
         {0xFF, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}, {0xFF, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0},
         VarValue::OfCoordFine({255, 2.0f, -2.0f, 0.0f})},
    };
    for (const Case& c : cases) {
        const uint64_t room = c.written.size() + 3;
        EXPECT_EQ(WriteWith<zun::Packet>(c.value, room), c.written) << c.name;
        EXPECT_EQ(WriteWith<tidemark::Packet>(c.value, room), c.written) << c.name;

        Bytes input = c.readForm;
        input.push_back(0x5A); // a following byte stays unread
        uint64_t consumed = 0;
        bool failed = true;
        EXPECT_EQ((ReadWith<zun::CheckedPacket>(c.value.GetType(), input, consumed, failed)), c.expectedRead) << c.name;
        EXPECT_EQ(consumed, c.readForm.size()) << c.name;
        EXPECT_FALSE(failed) << c.name;
        EXPECT_EQ((ReadWith<tidemark::CheckedPacket>(c.value.GetType(), input, consumed, failed)), c.expectedRead)
            << c.name;
        EXPECT_EQ(consumed, c.readForm.size()) << c.name;
    }
}

// Reading back what a text write produced finds the leading 0 and stops
// there: an empty text, one byte consumed.
TEST(BaseVarType, TextWriteFormReadsBackAsEmpty)
{
    const Bytes written = WriteWith<zun::Packet>(VarValue::OfString("abc"), 8);
    uint64_t consumed = 0;
    bool failed = true;
    EXPECT_EQ((ReadWith<zun::CheckedPacket>(BaseVarType::STRING, written, consumed, failed)), VarValue::OfString(""));
    EXPECT_EQ(consumed, 1u);
    EXPECT_FALSE(failed);
}

// Values from the server that stop short fail the packet and never stop
// the program; the value holds the kind (with its zero).
TEST(BaseVarType, ShortReadsFailThePacket)
{
    struct Case {
        const BaseVarType* pKind;
        Bytes bytes;
    };
    const Case cases[] = {
        {BaseVarType::INTEGER, {1, 2, 3}},
        {BaseVarType::LONG, {1, 2, 3, 4, 5, 6, 7}},
        {BaseVarType::STRING, {'a', 'b'}},
        {BaseVarType::STRING, {}},
        {BaseVarType::COORDFINE, {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {BaseVarType::COORDFINE, {}},
    };
    for (const Case& c : cases) {
        uint64_t consumed = 0;
        bool failed = false;
        const VarValue value = ReadWith<tidemark::CheckedPacket>(c.pKind, c.bytes, consumed, failed);
        EXPECT_TRUE(failed) << c.pKind->GetId() << " of " << c.bytes.size();
        EXPECT_EQ(value.GetType(), c.pKind);
        EXPECT_EQ(consumed, c.bytes.size());
    }
}

TEST(BaseVarTypeDeathTest, WritingAValueOfAnotherKindIsFatal)
{
    zun::Packet packet(16);
    EXPECT_DEATH(BaseVarType::LONG->WriteValue(VarValue::OfInt(1), packet), "m_type == BaseVarType::LONG");
    EXPECT_DEATH(BaseVarType::INTEGER->WriteValue(VarValue(), packet), "m_type == BaseVarType::INTEGER");
}

// The registry's default values point at the base kinds: the kinds go last.
TEST(BaseVarTypeDeathTest, KindsOutliveTheRegistry)
{
    EXPECT_DEATH(BaseVarType::DestroyAll(), "script variable types still hold values");
    EXPECT_DEATH(BaseVarType::CreateAll(), "created twice");
}

} // namespace
