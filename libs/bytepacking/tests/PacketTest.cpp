#include "libs/bytepacking/Packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Packet;
using Bytes = std::vector<uint8_t>;

Bytes Contents(const Packet& p)
{
    return Bytes(p.GetData(), p.GetData() + p.GetSize());
}

// One read, callable on both forms of the packet, on its own or as a run of
// `width` bytes (ReadFields).
struct Reader {
    std::function<int64_t(Packet&)> fatal;
    std::function<int64_t(CheckedPacket&)> checked;
    std::function<int64_t(Packet&, uint64_t)> fatalRun;
    std::function<int64_t(CheckedPacket&, uint64_t)> checkedRun;
    explicit operator bool() const { return static_cast<bool>(fatal); }
};

template <class P, class F>
int64_t ReadAsRun(P& p, uint64_t width, F f)
{
    int64_t value = -1;
    p.ReadFields(width, [&](auto& r) { value = static_cast<int64_t>(f(r)); });
    return value;
}

template <class F>
Reader Read(F f)
{
    return {[f](Packet& p) { return static_cast<int64_t>(f(p)); },
            [f](CheckedPacket& p) { return static_cast<int64_t>(f(p)); },
            [f](Packet& p, uint64_t width) { return ReadAsRun(p, width, f); },
            [f](CheckedPacket& p, uint64_t width) { return ReadAsRun(p, width, f); }};
}

// One write, on its own or as a run of `width` bytes (WriteFields).
struct Writer {
    std::function<void(Packet&)> plain;
    std::function<void(Packet&, uint64_t)> run;
    Writer() = default;
    Writer(std::nullptr_t) {}
    void operator()(Packet& p) const { plain(p); }
    explicit operator bool() const { return static_cast<bool>(plain); }
};

template <class F>
Writer Write(F f)
{
    Writer w;
    w.plain = [f](Packet& p) { f(p); };
    w.run = [f](Packet& p, uint64_t width) { p.WriteFields(width, [&](auto& out) { f(out); }); };
    return w;
}

// Text of the failure a read one byte short reports.
enum class ReadRule { R1, ByteAccess };

struct FixedCase {
    const char* name;
    Writer put;                       // null: the form exists only as a read
    const char* putCheck;             // the write check's expression, as a regex
    Bytes bytes;
    Reader get; // empty: the form exists only as a write
    int64_t value;
    ReadRule rule;
};

std::string ShortReadMessage(const FixedCase& c)
{
    const int size = static_cast<int>(c.bytes.size()) - 1;
    if (c.rule == ReadRule::R1) {
        return "Expected pos\\(" + std::to_string(size + 1) + "\\) to be <= size\\(" + std::to_string(size) + "\\)";
    }
    if (size == 0) {
        // An empty array has no data to index.
        return "m_pData";
    }
    return "Index of " + std::to_string(size) + " outside range 0 to " + std::to_string(size - 1);
}

constexpr const char* TEMPLATE_CHECK = "m_pos \\+ sizeof\\(T\\) <= m_data.size\\(\\)";

// A = 0x11, B = 0x22, C = 0x33, D = 0x44 for the 32-bit orders.
const FixedCase FIXED_CASES[] = {
    {"UInt8", Write([](auto& p) { p.PutUInt8(0xF1); }), TEMPLATE_CHECK, {0xF1}, Read([](auto& p) { return p.GetUInt8(); }),
     0xF1, ReadRule::R1},
    {"Int8", Write([](auto& p) { p.template Put<int8_t>(-3); }), TEMPLATE_CHECK, {0xFD},
     Read([](auto& p) { return p.GetInt8(); }), -3, ReadRule::R1},
    {"UInt16", Write([](auto& p) { p.PutUInt16(0xABCD); }), TEMPLATE_CHECK, {0xAB, 0xCD},
     Read([](auto& p) { return p.GetUInt16(); }), 0xABCD, ReadRule::R1},
    {"Int16", Write([](auto& p) { p.template Put<int16_t>(-2); }), TEMPLATE_CHECK, {0xFF, 0xFE},
     Read([](auto& p) { return p.GetInt16(); }), -2, ReadRule::R1},
    {"Int32", Write([](auto& p) { p.PutInt32(0x11223344); }), TEMPLATE_CHECK, {0x11, 0x22, 0x33, 0x44},
     Read([](auto& p) { return p.GetInt32(); }), 0x11223344, ReadRule::R1},
    {"UInt32", Write([](auto& p) { p.template Put<uint32_t>(0xF1223344u); }), TEMPLATE_CHECK, {0xF1, 0x22, 0x33, 0x44},
     Read([](auto& p) { return p.GetUInt32(); }), 0xF1223344u, ReadRule::R1},
    {"Int64", Write([](auto& p) { p.PutInt64(0x0102030405060708); }), TEMPLATE_CHECK,
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, Read([](auto& p) { return p.GetInt64(); }),
     0x0102030405060708, ReadRule::R1},
    {"Float", Write([](auto& p) { p.PutFloat(-2.5f); }), TEMPLATE_CHECK, {0xC0, 0x20, 0x00, 0x00},
     Read([](auto& p) { return std::bit_cast<uint32_t>(p.GetFloat()); }), 0xC0200000, ReadRule::R1},
    {"UInt16LE template", Write([](auto& p) { p.template PutLE<uint16_t>(0xABCD); }), TEMPLATE_CHECK, {0xCD, 0xAB},
     Read([](auto& p) { return p.template GetLE<uint16_t>(); }), 0xABCD, ReadRule::R1},
    {"Int32LE template", Write([](auto& p) { p.template PutLE<int32_t>(0x11223344); }), TEMPLATE_CHECK,
     {0x44, 0x33, 0x22, 0x11}, Read([](auto& p) { return p.template GetLE<int32_t>(); }), 0x11223344, ReadRule::R1},
    {"Int64LE template", Write([](auto& p) { p.template PutLE<int64_t>(-2); }), TEMPLATE_CHECK,
     {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Read([](auto& p) { return p.template GetLE<int64_t>(); }), -2,
     ReadRule::R1},
    {"FloatLE template", Write([](auto& p) { p.template PutLE<float>(1.0f); }), TEMPLATE_CHECK, {0x00, 0x00, 0x80, 0x3F},
     Read([](auto& p) { return std::bit_cast<uint32_t>(p.template GetLE<float>()); }), 0x3F800000, ReadRule::R1},
    {"Byte", Write([](auto& p) { p.PutByte(0x9C); }), "m_pos \\+ sizeof\\(val\\) <= m_data.size\\(\\)", {0x9C}, {}, 0,
     ReadRule::R1},

    {"UInt8Add 0", Write([](auto& p) { p.PutUInt8Add(0); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0x80},
     Read([](auto& p) { return p.GetUInt8Add(); }), 0, ReadRule::ByteAccess},
    {"UInt8Add 0x85", Write([](auto& p) { p.PutUInt8Add(0x85); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0x05},
     Read([](auto& p) { return p.GetUInt8Add(); }), 0x85, ReadRule::ByteAccess},
    {"Int8Add", Write([](auto& p) { p.PutUInt8Add(0xFF); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0x7F},
     Read([](auto& p) { return p.GetInt8Add(); }), -1, ReadRule::ByteAccess},
    {"UInt8Neg 1", Write([](auto& p) { p.PutUInt8Neg(1); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0xFF},
     Read([](auto& p) { return p.GetUInt8Neg(); }), 1, ReadRule::ByteAccess},
    {"Int8Neg", Write([](auto& p) { p.PutUInt8Neg(0x81); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0x7F},
     Read([](auto& p) { return p.GetInt8Neg(); }), -127, ReadRule::ByteAccess},
    {"UInt8Sub 0", Write([](auto& p) { p.PutUInt8Sub(0); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0x80},
     Read([](auto& p) { return p.GetUInt8Sub(); }), 0, ReadRule::ByteAccess},
    {"UInt8Sub 200", Write([](auto& p) { p.PutUInt8Sub(200); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0xB8},
     Read([](auto& p) { return p.GetUInt8Sub(); }), 200, ReadRule::ByteAccess},
    {"Int8Sub", Write([](auto& p) { p.PutUInt8Sub(0x90); }), "m_pos \\+ 1 <= m_data.size\\(\\)", {0xF0},
     Read([](auto& p) { return p.GetInt8Sub(); }), -112, ReadRule::ByteAccess},

    {"UInt16LE", Write([](auto& p) { p.PutUInt16LE(0xABCD); }), "m_pos \\+ 2 <= m_data.size\\(\\)", {0xCD, 0xAB},
     Read([](auto& p) { return p.template GetLE<uint16_t>(); }), 0xABCD, ReadRule::R1},
    {"UInt16Add", Write([](auto& p) { p.PutUInt16Add(0xABCD); }), "m_pos \\+ 2 <= m_data.size\\(\\)", {0xAB, 0x4D},
     Read([](auto& p) { return p.GetUInt16Add(); }), 0xABCD, ReadRule::ByteAccess},
    {"Int16Add", Write([](auto& p) { p.PutUInt16Add(0xFFFF); }), "m_pos \\+ 2 <= m_data.size\\(\\)", {0xFF, 0x7F},
     Read([](auto& p) { return p.GetInt16Add(); }), -1, ReadRule::ByteAccess},
    {"UInt16Add zero-extends", nullptr, nullptr, {0xFF, 0x7F}, Read([](auto& p) { return p.GetUInt16Add(); }),
     0xFFFF, ReadRule::ByteAccess},
    {"UInt16LEAdd", Write([](auto& p) { p.PutUInt16LEAdd(0xABCD); }), "m_pos \\+ 2 <= m_data.size\\(\\)", {0x4D, 0xAB},
     Read([](auto& p) { return p.GetUInt16LEAdd(); }), 0xABCD, ReadRule::ByteAccess},

    {"UInt24", Write([](auto& p) { p.PutUInt24(0x123456); }), "m_pos \\+ 3 <= m_data.size\\(\\)", {0x12, 0x34, 0x56},
     Read([](auto& p) { return p.GetUInt24(); }), 0x123456, ReadRule::ByteAccess},
    {"UInt24 not sign-extended", nullptr, nullptr, {0xFF, 0xFF, 0xFE}, Read([](auto& p) { return p.GetUInt24(); }),
     0xFFFFFE, ReadRule::ByteAccess},
    {"UInt24LE", Write([](auto& p) { p.PutUInt24LE(0x123456); }), "m_pos \\+ 3 <= m_data.size\\(\\)", {0x56, 0x34, 0x12},
     Read([](auto& p) { return p.GetUInt24LE(); }), 0x123456, ReadRule::ByteAccess},
    {"UInt24ME", nullptr, nullptr, {0x34, 0x12, 0x56}, Read([](auto& p) { return p.GetUInt24ME(); }), 0x123456,
     ReadRule::ByteAccess},
    {"UInt24IME", nullptr, nullptr, {0x12, 0x56, 0x34}, Read([](auto& p) { return p.GetUInt24IME(); }), 0x123456,
     ReadRule::ByteAccess},

    {"Int32LE", Write([](auto& p) { p.PutInt32LE(0x11223344); }), "m_pos \\+ 4 <= m_data.size\\(\\)",
     {0x44, 0x33, 0x22, 0x11}, Read([](auto& p) { return p.GetInt32LE(); }), 0x11223344, ReadRule::ByteAccess},
    {"Int32LE negative", Write([](auto& p) { p.PutInt32LE(-2); }), "m_pos \\+ 4 <= m_data.size\\(\\)",
     {0xFE, 0xFF, 0xFF, 0xFF}, Read([](auto& p) { return p.GetInt32LE(); }), -2, ReadRule::ByteAccess},
    {"Int32ME", Write([](auto& p) { p.PutInt32ME(0x11223344); }), "m_pos \\+ 4 <= m_data.size\\(\\)",
     {0x22, 0x11, 0x44, 0x33}, Read([](auto& p) { return p.GetInt32ME(); }), 0x11223344, ReadRule::ByteAccess},
    {"Int32IME", Write([](auto& p) { p.PutInt32IME(0x11223344); }), "m_pos \\+ 4 <= m_data.size\\(\\)",
     {0x33, 0x44, 0x11, 0x22}, Read([](auto& p) { return p.GetInt32IME(); }), 0x11223344, ReadRule::ByteAccess},
    {"Int32ME negative", Write([](auto& p) { p.PutInt32ME(-0x10203); }), "m_pos \\+ 4 <= m_data.size\\(\\)",
     {0xFE, 0xFF, 0xFD, 0xFD}, Read([](auto& p) { return p.GetInt32ME(); }), -0x10203, ReadRule::ByteAccess},
    {"UInt48", Write([](auto& p) { p.PutUInt48(0x7788A1B2C3D4E5F6); }), "m_pos \\+ 6 <= m_data.size\\(\\)",
     {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, {}, 0, ReadRule::R1},
};

class PacketFixed : public testing::TestWithParam<FixedCase> {};

TEST_P(PacketFixed, WritesTheBytesAndReadsTheValueInBothForms)
{
    const FixedCase& c = GetParam();
    const uint64_t size = c.bytes.size();
    if (c.put) {
        Packet p(size);
        c.put(p);
        EXPECT_EQ(Contents(p), c.bytes);
        EXPECT_EQ(p.GetPos(), size);
    }
    if (c.get) {
        Packet fatal(c.bytes.data(), size);
        EXPECT_EQ(c.get.fatal(fatal), c.value);
        EXPECT_EQ(fatal.GetPos(), size);

        CheckedPacket checked(c.bytes.data(), size);
        EXPECT_EQ(c.get.checked(checked), c.value);
        EXPECT_EQ(checked.GetPos(), size);
        EXPECT_FALSE(checked.HasFailed());
    }
}

// The same field behind two bytes already read: the reads start at the
// position, not at 0.
TEST_P(PacketFixed, WorksAtAnOffset)
{
    const FixedCase& c = GetParam();
    Bytes prefixed = {0xEE, 0xEE};
    prefixed.insert(prefixed.end(), c.bytes.begin(), c.bytes.end());
    if (c.put) {
        Packet p(prefixed.size());
        p.PutUInt16(0xEEEE);
        c.put(p);
        EXPECT_EQ(Contents(p), prefixed);
    }
    if (c.get) {
        Packet p(prefixed.data(), prefixed.size());
        p.Skip(2);
        EXPECT_EQ(c.get.fatal(p), c.value);
    }
}

class PacketFixedRead : public PacketFixed {};

TEST_P(PacketFixedRead, CheckedReadOneByteShortFailsCleanly)
{
    const FixedCase& c = GetParam();
    const uint64_t size = c.bytes.size() - 1;
    CheckedPacket p(c.bytes.data(), size);
    EXPECT_EQ(c.get.checked(p), 0);
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(p.GetPos(), size);
}

class PacketFixedReadDeathTest : public PacketFixed {};
class PacketFixedWriteDeathTest : public PacketFixed {};

TEST_P(PacketFixedReadDeathTest, ReadOneByteShortIsFatalWithItsText)
{
    const FixedCase& c = GetParam();
    Packet p(c.bytes.data(), c.bytes.size() - 1);
    EXPECT_DEATH(c.get.fatal(p), ShortReadMessage(c));
}

// In the dying process: when a check fails, says after the failure text
// whether the packet still holds nothing but its zeros.
class ContentsAtFailure final : public zun::AssertHandler {
public:
    explicit ContentsAtFailure(const Packet& packet) : m_packet(packet) { zun::PushAssertHandler(m_scope, this); }
    ~ContentsAtFailure() { zun::PopAssertHandler(m_scope); }

    int Handle(const char* expression, const char* file, int line, const char* format, va_list args) override
    {
        m_scope.m_pPrevious->Handle(expression, file, line, format, args);
        const Bytes bytes = Contents(m_packet);
        const bool untouched = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
        fprintf(stderr, "%s\n", untouched ? "packet untouched" : "packet written");
        return 0;
    }
    int HandleUnchecked(const char* expression, const char* file, int line, const char* format,
                        va_list args) override
    {
        return Handle(expression, file, line, format, args);
    }

private:
    const Packet& m_packet;
    zun::AssertHandlerScope m_scope;
};

TEST_P(PacketFixedWriteDeathTest, WriteOneByteShortIsFatalWithItsTextBeforeWritingAnything)
{
    const FixedCase& c = GetParam();
    Packet p(c.bytes.size() - 1);
    EXPECT_DEATH(
        {
            ContentsAtFailure watch(p);
            c.put(p);
        },
        std::string(c.putCheck) + ".*packet untouched");
}

// The field as a run of its own width (one room check for the run) gives the
// same bytes, value and position as the field on its own.
TEST_P(PacketFixed, AsARunWritesAndReadsTheSame)
{
    const FixedCase& c = GetParam();
    const uint64_t size = c.bytes.size();
    if (c.put) {
        Packet p(size + 2);
        p.PutUInt16(0xEEEE);
        c.put.run(p, size);
        Bytes prefixed = {0xEE, 0xEE};
        prefixed.insert(prefixed.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(Contents(p), prefixed);
        EXPECT_EQ(p.GetPos(), size + 2);
    }
    if (c.get) {
        Packet fatal(c.bytes.data(), size);
        EXPECT_EQ(c.get.fatalRun(fatal, size), c.value);
        EXPECT_EQ(fatal.GetPos(), size);

        CheckedPacket checked(c.bytes.data(), size);
        EXPECT_EQ(c.get.checkedRun(checked, size), c.value);
        EXPECT_EQ(checked.GetPos(), size);
        EXPECT_FALSE(checked.HasFailed());
    }
}

TEST_P(PacketFixedRead, CheckedRunOneByteShortFailsAsTheFieldDoes)
{
    const FixedCase& c = GetParam();
    const uint64_t size = c.bytes.size() - 1;
    CheckedPacket p(c.bytes.data(), size);
    EXPECT_EQ(c.get.checkedRun(p, c.bytes.size()), 0);
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(p.GetPos(), size);
}

TEST_P(PacketFixedReadDeathTest, RunOneByteShortIsFatalWithTheFieldsText)
{
    const FixedCase& c = GetParam();
    Packet p(c.bytes.data(), c.bytes.size() - 1);
    EXPECT_DEATH(c.get.fatalRun(p, c.bytes.size()), ShortReadMessage(c));
}

TEST_P(PacketFixedWriteDeathTest, RunOneByteShortIsFatalWithTheFieldsTextBeforeWritingAnything)
{
    const FixedCase& c = GetParam();
    Packet p(c.bytes.size() - 1);
    EXPECT_DEATH(
        {
            ContentsAtFailure watch(p);
            c.put.run(p, c.bytes.size());
        },
        std::string(c.putCheck) + ".*packet untouched");
}

std::string CaseName(const testing::TestParamInfo<FixedCase>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

std::vector<FixedCase> Select(bool (*keep)(const FixedCase&))
{
    std::vector<FixedCase> selected;
    for (const FixedCase& c : FIXED_CASES) {
        if (keep(c)) {
            selected.push_back(c);
        }
    }
    return selected;
}

INSTANTIATE_TEST_SUITE_P(Forms, PacketFixed, testing::ValuesIn(FIXED_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(Reads, PacketFixedRead, testing::ValuesIn(Select([](const FixedCase& c) { return bool(c.get); })),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Reads, PacketFixedReadDeathTest,
                         testing::ValuesIn(Select([](const FixedCase& c) { return bool(c.get); })), CaseName);
INSTANTIATE_TEST_SUITE_P(Writes, PacketFixedWriteDeathTest,
                         testing::ValuesIn(Select([](const FixedCase& c) { return bool(c.put); })), CaseName);

// A record of mixed fields read as one run from every cut of its bytes: the
// run checks its room once, and where the record does not fit each field is
// checked on its own, so the values, position and failure match field-by-field
// reads at every length.
template <class R>
std::vector<int64_t> ReadRecord(R& r)
{
    std::vector<int64_t> values;
    values.push_back(r.GetUInt8());
    values.push_back(r.GetUInt16());
    values.push_back(r.GetUInt24ME());
    values.push_back(r.GetInt32LE());
    values.push_back(r.GetInt64());
    values.push_back(r.GetUInt8Add());
    values.push_back(r.GetInt16Add());
    return values;
}
constexpr uint64_t RECORD_BYTES = 1 + 2 + 3 + 4 + 8 + 1 + 2;

TEST(CheckedPacket, RunOfFieldsMatchesFieldByFieldReadsAtEveryLength)
{
    Bytes bytes(RECORD_BYTES + 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0x91 + i * 37);
    }
    for (uint64_t size = 0; size <= bytes.size(); ++size) {
        SCOPED_TRACE(size);
        CheckedPacket byField(bytes.data(), size);
        const std::vector<int64_t> expected = ReadRecord(byField);
        CheckedPacket run(bytes.data(), size);
        std::vector<int64_t> values;
        run.ReadFields(RECORD_BYTES, [&](auto& r) { values = ReadRecord(r); });
        EXPECT_EQ(values, expected);
        EXPECT_EQ(run.GetPos(), byField.GetPos());
        EXPECT_EQ(run.HasFailed(), byField.HasFailed());
        EXPECT_EQ(run.HasFailed(), size < RECORD_BYTES);
        if (size >= RECORD_BYTES) {
            EXPECT_EQ(run.GetPos(), RECORD_BYTES);
            // The fatal form reads the same.
            Packet fatal(bytes.data(), size);
            std::vector<int64_t> fatalValues;
            fatal.ReadFields(RECORD_BYTES, [&](auto& r) { fatalValues = ReadRecord(r); });
            EXPECT_EQ(fatalValues, expected);
        }
    }
}

// Runs one after another in a loop, as decoders of record lists use them: the
// run that no longer fits falls back to field-by-field reads from wherever
// the runs before it left the position.
TEST(CheckedPacket, RunsInARecordLoopMatchFieldByFieldReads)
{
    constexpr int RECORDS = 5;
    Bytes bytes(RECORDS * RECORD_BYTES);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0x2B + i * 59);
    }
    // Whole records only, a record cut in its middle, one byte short.
    for (const uint64_t size : {uint64_t(RECORDS * RECORD_BYTES), 3 * RECORD_BYTES + 7, RECORDS * RECORD_BYTES - 1}) {
        SCOPED_TRACE(size);
        CheckedPacket byField(bytes.data(), size);
        CheckedPacket run(bytes.data(), size);
        std::vector<int64_t> expected;
        std::vector<int64_t> values;
        for (int i = 0; i < RECORDS; ++i) {
            for (const int64_t v : ReadRecord(byField)) {
                expected.push_back(v);
            }
            run.ReadFields(RECORD_BYTES, [&](auto& r) {
                for (const int64_t v : ReadRecord(r)) {
                    values.push_back(v);
                }
            });
            EXPECT_EQ(run.GetPos(), byField.GetPos());
        }
        EXPECT_EQ(values, expected);
        EXPECT_EQ(run.HasFailed(), size % RECORD_BYTES != 0);
    }
}

TEST(Packet, RunOfFieldsWritesWhatFieldByFieldWritesAndMovesByWhatItTook)
{
    const auto write = [](auto& w) {
        w.PutUInt8(0x12);
        w.PutUInt16Add(0x3456);
        w.PutInt32ME(-7);
        w.PutUInt48(0x0102030405060708);
        w.PutFloat(0.5f);
    };
    constexpr uint64_t BYTES = 1 + 2 + 4 + 6 + 4;
    Packet byField(BYTES + 1);
    write(byField);
    Packet run(BYTES + 1);
    // A run wider than what it writes moves only past what it wrote.
    run.WriteFields(BYTES + 1, write);
    EXPECT_EQ(run.GetPos(), BYTES);
    EXPECT_EQ(Contents(run), Contents(byField));

    CheckedPacket reread(run.GetData(), BYTES + 1);
    reread.ReadFields(BYTES + 1, [](auto& r) { r.Skip(BYTES - 4); });
    EXPECT_EQ(reread.GetPos(), BYTES - 4);
    EXPECT_EQ(reread.GetFloat(), 0.5f);
}

// A run that takes more than the width it declared is a fault of its caller:
// fatal in both forms, even where the bytes were there.
TEST(PacketDeathTest, RunOfFieldsTakingMoreThanItsWidthIsFatal)
{
    const Bytes bytes(8, 0x5A);
    CheckedPacket checked(bytes.data(), bytes.size());
    EXPECT_DEATH(checked.ReadFields(2, [](auto& r) { r.GetInt32(); }), "a run of fields read past its width");
    Packet p(8);
    EXPECT_DEATH(p.WriteFields(2, [](auto& w) { w.PutInt32(1); }), "a run of fields wrote past its width");
}

TEST(PacketDeathTest, RunOfFieldsCutShortFailsAtTheFieldBeyondTheEnd)
{
    // Two bytes of room: the first field is written, the second's check
    // stops the program with its own text.
    Packet p(3);
    EXPECT_DEATH(
        {
            ContentsAtFailure watch(p);
            p.WriteFields(6, [](auto& w) {
                w.PutUInt16(0x0102);
                w.PutInt32(5);
            });
        },
        "m_pos \\+ sizeof\\(T\\) <= m_data.size\\(\\).*packet written");
    Bytes bytes = {1, 2, 3};
    Packet r(bytes.data(), bytes.size());
    EXPECT_DEATH(r.ReadFields(6,
                              [](auto& f) {
                                  f.GetUInt16();
                                  f.GetInt32();
                              }),
                 "Expected pos\\(6\\) to be <= size\\(3\\)");
}

// Declared widths a run of writes cannot take from where it starts: beyond the
// room, beyond the whole packet, and so wide that position + width wraps.
constexpr uint64_t RUN_START = 2;
constexpr uint64_t TOO_WIDE[] = {5, 7, UINT64_MAX - 1, UINT64_MAX};

struct CountingWrite {
    int calls = 0;
    uint16_t value = 0;
    void operator()(auto& w)
    {
        ++calls;
        w.PutUInt16(value);
        w.PutUInt8Add(value);
    }
};

// Where the declared width does not fit but the fields do, the run goes field
// by field and writes what they write. The closure carries its values by
// value; a functor passed by name keeps what it did on either path.
TEST(Packet, RunOfWritesWiderThanItsRoomWritesFieldByField)
{
    Packet expected(RUN_START + 3);
    expected.PutUInt16(0xEEEE);
    expected.PutUInt16(0x1234);
    expected.PutUInt8Add(0x34);
    for (const uint64_t width : {uint64_t{3}, TOO_WIDE[0], TOO_WIDE[1], TOO_WIDE[2], TOO_WIDE[3]}) {
        SCOPED_TRACE(width);
        Packet p(RUN_START + 3);
        p.PutUInt16(0xEEEE);
        const uint16_t value = 0x1234;
        p.WriteFields(width, [value](auto& w) {
            w.PutUInt16(value);
            w.PutUInt8Add(value);
        });
        EXPECT_EQ(Contents(p), Contents(expected));
        EXPECT_EQ(p.GetPos(), RUN_START + 3);

        Packet named(RUN_START + 3);
        named.PutUInt16(0xEEEE);
        CountingWrite write{0, value};
        named.WriteFields(width, write);
        EXPECT_EQ(write.calls, 1);
        EXPECT_EQ(Contents(named), Contents(expected));
    }
}

// The same widths with fields that do not fit either: the field beyond the
// end stops the program with its own text, never writing past the data.
TEST(PacketDeathTest, RunOfWritesWiderThanItsRoomStopsAtTheFieldBeyondTheEnd)
{
    for (const uint64_t width : TOO_WIDE) {
        SCOPED_TRACE(width);
        Packet p(RUN_START + 4);
        p.PutUInt16(0xEEEE);
        const int32_t first = 0x01020304;
        EXPECT_DEATH(p.WriteFields(width,
                                   [first](auto& w) {
                                       w.PutInt32(first);
                                       w.PutUInt16(5);
                                   }),
                     "m_pos \\+ sizeof\\(T\\) <= m_data.size\\(\\)");
    }
}

// ---------------------------------------------------------------------------

TEST(Packet, PositionMovesWithinTheData)
{
    Packet p(6);
    p.SetPos(6);
    EXPECT_EQ(p.GetPos(), 6u);
    p.SetPos(2);
    p.Skip(4);
    EXPECT_EQ(p.GetPos(), 6u);
    EXPECT_EQ(p.GetRemaining(), 0u);
}

TEST(PacketDeathTest, PositionBeyondTheDataIsFatal)
{
    Packet p(6);
    EXPECT_DEATH(p.SetPos(7), "Packet: Invalid pos");
    p.SetPos(2);
    EXPECT_DEATH(p.Skip(5), "Packet: Invalid pos");
    EXPECT_DEATH(p.Skip(5), "m_pos \\+ _size <= m_data.size\\(\\)");
}

TEST(CheckedPacket, BadPositionOrLengthFailsAndEndsTheReads)
{
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    // As if read from the data: the compiler must not see the value.
    volatile uint64_t wrapping = UINT64_MAX - 1;
    for (int variant = 0; variant < 5; ++variant) {
        CheckedPacket p(data, sizeof(data));
        p.SetPos(2);
        uint8_t buffer[8] = {};
        switch (variant) {
        case 0: p.SetPos(7); break;
        case 1: p.Skip(5); break;
        // Lengths that wrap around when added to the position.
        case 2: p.Skip(wrapping); break;
        case 3: p.GetBytes(buffer, wrapping); break;
        case 4: p.GetBytes(buffer, 5); break;
        }
        EXPECT_TRUE(p.HasFailed()) << variant;
        EXPECT_EQ(p.GetPos(), 6u) << variant;
        EXPECT_EQ(buffer[0], 0) << variant;
    }
}

TEST(CheckedPacket, FailureIsStickySoOneTestCoversARecord)
{
    const uint8_t data[5] = {0, 1, 0, 0, 0};
    CheckedPacket p(data, sizeof(data));
    EXPECT_EQ(p.GetUInt16(), 1);
    EXPECT_EQ(p.GetInt32(), 0); // three bytes left
    EXPECT_TRUE(p.HasFailed());
    // Later reads of any width fail too instead of reading stale bytes.
    EXPECT_EQ(p.GetUInt8(), 0);
    EXPECT_EQ(p.GetSmart(), 0u);
    vmk::string text = "old";
    EXPECT_EQ(p.GetString(text), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(p.GetPos(), p.GetSize());
}

// A message crosses from one form to the other without a copy: the bytes
// and position move, the failure flag does not.
TEST(CheckedPacket, BytesMoveBetweenTheFormsWithoutACopy)
{
    const uint8_t data[3] = {7, 8, 9};
    CheckedPacket checked(data, sizeof(data));
    EXPECT_EQ(checked.GetUInt16(), 0x0708);
    EXPECT_EQ(checked.GetUInt16(), 0);
    ASSERT_TRUE(checked.HasFailed());
    const uint8_t* pBytes = checked.GetData();
    Packet fatal(std::move(checked));
    EXPECT_EQ(fatal.GetData(), pBytes);
    EXPECT_EQ(fatal.GetSize(), 3u);
    EXPECT_EQ(fatal.GetPos(), 3u);
    EXPECT_EQ(checked.GetSize(), 0u);
    fatal.SetPos(2);
    CheckedPacket back(std::move(fatal));
    EXPECT_EQ(back.GetData(), pBytes);
    EXPECT_FALSE(back.HasFailed());
    EXPECT_EQ(back.GetUInt8(), 9);
}

TEST(Packet, FatalFormStaysTwoWordsAndCheckedCarriesItsFlag)
{
    EXPECT_EQ(sizeof(Packet), 24u);
    EXPECT_FALSE(Packet(4).HasFailed());
}

TEST(Packet, PutBytesCopiesAndAdvances)
{
    const uint8_t source[] = {1, 2, 3, 4, 5};
    Packet p(6);
    p.PutUInt8(9);
    p.PutBytes(std::span<const uint8_t>(source), 1, 3);
    p.PutBytes(source, 2);
    EXPECT_EQ(Contents(p), (Bytes{9, 2, 3, 4, 1, 2}));
    EXPECT_EQ(p.GetPos(), 6u);

    // An empty array on a full packet writes nothing and is not checked,
    // not even for its data pointer.
    p.PutBytes(std::span<const uint8_t>());
    p.PutBytes(nullptr, 0);
    EXPECT_EQ(p.GetPos(), 6u);
}

TEST(PacketDeathTest, PutBytesChecksRoomThenSource)
{
    const uint8_t source[] = {1, 2, 3};
    Packet p(4);
    p.PutUInt16(0);
    EXPECT_DEATH(p.PutBytes(source, 3), "m_pos \\+ size <= m_data.size\\(\\)");
    EXPECT_DEATH(p.PutBytes(nullptr, 2), "val != nullptr");
    EXPECT_DEATH(p.PutBytes(std::span<const uint8_t>(source), 2, 2), "offset \\+ length <= bytes.size\\(\\)");
}

TEST(Packet, BulkReadsCopyOutAndAdvance)
{
    const uint8_t data[] = {0x01, 0x02, 0x81, 0x7F, 0xAB, 0xCD, 0x12, 0x34, 0xFF, 0xFE};
    Packet p(data, sizeof(data));

    uint8_t two[2];
    p.GetBytes(two, 2);
    EXPECT_EQ(two[0], 0x01);
    EXPECT_EQ(two[1], 0x02);

    uint8_t added[2] = {};
    p.GetBytesAdd(added, 2);
    EXPECT_EQ(added[0], 0x01);
    EXPECT_EQ(added[1], 0xFF);

    uint16_t big[2];
    p.GetArray(big, 2);
    EXPECT_EQ(big[0], 0xABCD);
    EXPECT_EQ(big[1], 0x1234);

    int16_t signedBig[1];
    p.GetArray(signedBig, 1);
    EXPECT_EQ(signedBig[0], -2);
    EXPECT_EQ(p.GetPos(), sizeof(data));

    p.SetPos(4);
    uint16_t little[2];
    p.GetArrayLE(little, 2);
    EXPECT_EQ(little[0], 0xCDAB);
    EXPECT_EQ(little[1], 0x3412);

    p.SetPos(2);
    int8_t signedBytes[2];
    p.GetArray(signedBytes, 2);
    EXPECT_EQ(signedBytes[0], -127);
    EXPECT_EQ(signedBytes[1], 127);
}

TEST(Packet, GetBytesToPacketAdvancesBoth)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    Packet source(data, sizeof(data));
    source.Skip(1);
    Packet target(4);
    target.PutUInt8(9);
    source.GetBytesToPacket(target, 3);
    EXPECT_EQ(source.GetPos(), 4u);
    EXPECT_EQ(target.GetPos(), 4u);
    EXPECT_EQ(Contents(target), (Bytes{9, 2, 3, 4}));
}

TEST(PacketDeathTest, BulkReadsCheckTheirLengths)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    Packet p(data, sizeof(data));
    p.Skip(2);
    uint8_t buffer[8];
    uint16_t words[4];
    EXPECT_DEATH(p.GetBytes(buffer, 4), "m_pos \\+ length <= m_data.size\\(\\)");
    EXPECT_DEATH(p.GetArray(words, 2), "m_pos \\+ sizeof\\(uint16\\) \\* count <= m_data.size\\(\\)");
    EXPECT_DEATH(p.GetBytesAdd(buffer, 4), "m_pos \\+ length <= m_data.size\\(\\)");
    Packet small(2);
    EXPECT_DEATH(p.GetBytesToPacket(small, 3), "p.GetPos\\(\\) \\+ length <= p.GetSize\\(\\)");
}

TEST(CheckedPacket, BulkReadsFailCleanly)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    uint16_t words[4] = {};
    CheckedPacket p(data, sizeof(data));
    p.Skip(2);
    p.GetArray(words, 2);
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(words[0], 0);

    CheckedPacket q(data, sizeof(data));
    Packet small(2);
    q.GetBytesToPacket(small, 3);
    EXPECT_TRUE(q.HasFailed());
    EXPECT_EQ(small.GetPos(), 0u);
}

struct ToStringCase {
    Bytes bytes;
    uint64_t pos;
    uint64_t first;
    uint64_t end;
    const char* expected;
};

TEST(Packet, ToStringShowsHexRunsOfTextAndThePosition)
{
    const ToStringCase cases[] = {
        {{}, 0, 0, 0, "{ Packet : empty }"},
        {{'A', 'B', 'C', 0}, 1, 0, 4, "{ Packet: pos=1/4: A^BC 00 }"},
        {{'A', 'B', 'C', 0}, 4, 0, 4, "{ Packet: pos=4/4: ABC 00^}"},
        {{'A', 'B', 'C', 0}, 0, 0, 4, "{ Packet: pos=0/4:^ABC 00 }"},
        // A letter needs two printable bytes after it within the range.
        {{'A', 'B', 0x01, 'x'}, 0, 0, 4, "{ Packet: pos=0/4:^41 42 01 78 }"},
        {{'A', 'B', 'C'}, 3, 0, 2, "{ Packet: pos=3/3: 41 42 }"},
        // Digits and symbols join a run but do not start one.
        {{'1', 'a', '/', '9', ' '}, 2, 0, 5, "{ Packet: pos=2/5: 31 a^/9 20 }"},
        {{0xFF, '/', 'p', 'q'}, 0, 1, 4, "{ Packet: pos=0/4: /pq }"},
    };
    for (const ToStringCase& c : cases) {
        Packet p(c.bytes.data(), c.bytes.size());
        p.SetPos(c.pos);
        EXPECT_EQ(std::string(p.ToString(c.first, c.end)), c.expected);
    }
}

} // namespace
