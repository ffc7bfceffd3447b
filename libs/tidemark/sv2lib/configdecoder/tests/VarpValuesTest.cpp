#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ConfigTypeTest;
using zun::testcontent::ConfigRecord;
using zun::testcontent::VarBitFields;

class VarpValuesTest : public ConfigTypeTest {
protected:
    void AddVarBit(int32_t id, uint16_t baseVar, uint8_t lowBit, uint8_t highBit)
    {
        VarBitFields fields;
        fields.range = VarBitFields::Range{baseVar, lowBit, highBit};
        m_archive.Add(ConfigGroups::VAR_BIT, id, ConfigRecord(fields));
    }

    VarpValueArray m_values{};
};

TEST_F(VarpValuesTest, VarBitsReadTheirFieldOfThePlayerVariable)
{
    AddVarBit(0, 5, 4, 11);
    AddVarBit(1, 6, 0, 31);
    AddVarBit(2, 6, 31, 31);
    AddVarBit(3, 3999, 0, 7);
    AddVarBit(4, 4000, 0, 7);   // past the client's values
    AddVarBit(5, 65535, 0, 31); // likewise
    AddVarBit(6, 5, 9, 8);      // no field
    OpenAll();

    // Without the client's array every variable reads 0.
    EXPECT_EQ(GetVarbitValue(0), 0);

    m_values[0] = 1;
    m_values[5] = 0x1234;
    m_values[6] = -2;
    m_values[3999] = 0x1FF;
    SetVarpValues(&m_values);
    struct Case {
        int32_t varBit;
        int32_t value;
    };
    const Case cases[] = {
        {0, 0x23}, // bits 4..11 of 0x1234
        {1, -2},   // the whole variable, negative
        {2, 1},    // bit 31 of a negative value
        {3, 0xFF}, // the last variable
        {4, 0},
        {5, 0},
        {6, 0},
        {77, 1}, // a missing var-bit: bit 0 of variable 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.varBit);
        EXPECT_EQ(GetVarbitValue(c.varBit), c.value);
    }
    // The values are the client's, read as they are now.
    m_values[5] = 0xF0;
    EXPECT_EQ(GetVarbitValue(0), 0xF);

    // Each var-bit over a variable past the values is reported once.
    EXPECT_EQ(GetVarbitValue(4), 0);
    std::vector<std::string> outOfRange;
    for (const std::string& warning : Warnings()) {
        if (warning.find("outside 0 to 3999") != std::string::npos) {
            outOfRange.push_back(warning);
        }
    }
    ASSERT_EQ(outOfRange.size(), 2u);
    EXPECT_NE(outOfRange[0].find("var-bit 4: player variable 4000"), std::string::npos) << outOfRange[0];
    EXPECT_NE(outOfRange[1].find("var-bit 5: player variable 65535"), std::string::npos) << outOfRange[1];
}

TEST_F(VarpValuesTest, TheSelectorPicksAVariantOrTheDefault)
{
    AddVarBit(0, 7, 8, 15);  // selector from bits 8..15 of variable 7
    AddVarBit(1, 4000, 0, 7); // reads 0
    OpenAll();
    SetVarpValues(&m_values);

    // n = 1: two variants read and the default.
    const std::vector<int32_t> three{10, 11, 12};
    struct Case {
        const char* what;
        int32_t varBit, varp;
        int32_t varpValue; // of the variable the selector reads
        std::vector<int32_t> variants;
        int32_t chosen;
    };
    const Case cases[] = {
        {"selector -1", -1, 9, -1, three, 12},
        {"selector 0", -1, 9, 0, three, 10},
        {"selector c - 2", -1, 9, 1, three, 11},
        {"selector c - 1", -1, 9, 2, three, 12},
        {"selector INT_MIN", -1, 9, INT_MIN, three, 12},
        {"selector INT_MAX", -1, 9, INT_MAX, three, 12},
        {"the var-bit over the variable", 0, 9, 0x0100, three, 11},
        {"neither", -1, -1, 1, three, 12},
        {"a chosen -1", -1, 9, 0, {-1, 11, 12}, -1},
        {"a default of -1", -1, 9, 5, {10, -1}, -1},
        {"only a default", -1, 9, 0, {12}, 12},
        {"an empty list", -1, 9, 0, {}, -1},
        {"a variable past the values selects nothing", -1, 4000, 0, three, 12},
        {"a variable far past the values", -1, 65535, 0, three, 12},
        {"a var-bit over a variable past the values reads 0", 1, 9, 1, three, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_values.fill(0);
        m_values[9] = c.varpValue;
        m_values[7] = c.varpValue; // the var-bit's variable
        EXPECT_EQ(SelectMultiVariant(c.varBit, c.varp, c.variants), c.chosen);
    }
    // The selector variable past the values is reported once per id.
    EXPECT_EQ(SelectMultiVariant(-1, 4000, three), 12);
    size_t selectorReports = 0;
    for (const std::string& warning : Warnings()) {
        selectorReports += warning.find("variant selector: player variable") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(selectorReports, 2u);
}

} // namespace

namespace {

// Repeated reads skip the record cache; what they remember must never
// outlive the archive, nor be the stand-in of a group still loading.
TEST_F(VarpValuesTest, RepeatedReadsFollowTheArchiveAndTheGroupsArrival)
{
    m_values[5] = 0x1234;
    SetVarpValues(&m_values);
    AddVarBit(0, 5, 4, 11);
    m_archive.HoldBack(ConfigGroups::VAR_BIT);
    VarBitType::SetProvider(m_archive.Open());

    // Not in yet: the stand-in, bit 0 of variable 0, read twice.
    EXPECT_EQ(GetVarbitValue(0), 0);
    EXPECT_EQ(GetVarbitValue(0), 0);
    m_archive.Release(ConfigGroups::VAR_BIT);
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(GetVarbitValue(0), 0x23) << read;
    }

    // Another archive with another field under the same id, and one under
    // an id that shares its slot of the remembered fields.
    zun::testcontent::ConfigArchive other;
    VarBitFields fields;
    fields.range = VarBitFields::Range{5, 0, 3};
    other.Add(ConfigGroups::VAR_BIT, 0, ConfigRecord(fields));
    fields.range = VarBitFields::Range{5, 8, 15};
    other.Add(ConfigGroups::VAR_BIT, 256, ConfigRecord(fields));
    VarBitType::SetProvider(other.OpenLoaded());
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(GetVarbitValue(0), 0x4) << read;
        EXPECT_EQ(GetVarbitValue(256), 0x12) << read;
    }
    VarBitType::SetProvider(nullptr);
}

} // namespace
