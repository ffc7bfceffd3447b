#include "QuorlMobileLib/storeui/PropertyList.h"
#include "QuorlMobileLib/storeui/StringTable.h"
#include "QuorlMobileLib/storeui/UILabelQuorl.h"
#include "QuorlMobileLib/storeui/tests/StoreUiFixtures.h"
#include "platform/uikit/app/Label.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

using storeui_test::Decimal;
using storeui_test::UseScreen;

std::string Plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

TEST(StoreMetrics, PropertyListsReadEveryValueAsAFloat)
{
    const auto dictionary = PropertyList::ParseNumberDictionary(
        Plist("<key>A</key><real>1.5</real>\n<key>B</key><integer>300</integer>\n"
              "<key>C</key><string> 12.5abc</string>\n<key>D</key><true/>\n<key>E</key><false/>\n"
              "<!-- a comment -->\n<key>F</key><array><integer>4</integer><dict><key>x</key><real>1</real></dict></array>\n"
              "<key>G</key><string>none</string>\n<key>A&amp;B</key><real>-2</real>\n<key>H</key><real>1e999</real>\n"));
    ASSERT_TRUE(dictionary.has_value());
    const std::pair<const char*, float> expected[] = {{"A", 1.5f}, {"B", 300.0f}, {"C", 12.5f}, {"D", 1.0f},
                                                      {"E", 0.0f}, {"F", 0.0f},   {"G", 0.0f},  {"A&B", -2.0f},
                                                      {"H", 0.0f}};
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        ASSERT_EQ(dictionary->count(key), 1u);
        EXPECT_FLOAT_EQ(dictionary->at(key), value);
    }
    EXPECT_TRUE(PropertyList::ParseNumberDictionary("<plist><dict/></plist>")->empty());
}

TEST(StoreMetrics, DamagedPropertyListsAreRefusedWhole)
{
    const std::string cases[] = {
        "",
        "<dict><key>A</key><real>1</real></dict>",
        Plist("<key>A</key><real>1</real>").substr(0, 60),
        Plist("<key>A</key>"),
        Plist("<key>A</key><real>1</real><real>2</real>"),
        Plist("<key>A</key><real>1</integer>"),
        Plist("<key>A&bogus;</key><real>1</real>"),
        Plist("<key>A</key><array><array><array>"),
        Plist("<key>A</key><real>1</real>") + "trailing",
        Plist(std::string(PropertyList::MAX_BYTES, ' ')),
        Plist(std::string(200, '<') + "array>"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_FALSE(PropertyList::ParseNumberDictionary(text).has_value());
    }
    std::string deep;
    for (size_t i = 0; i <= PropertyList::MAX_DEPTH + 1; ++i) {
        deep += "<array>";
    }
    EXPECT_FALSE(PropertyList::ParseNumberDictionary(Plist("<key>A</key>" + deep)).has_value());
}

TEST(StoreMetrics, TheScreenWidthChoosesItsListOrTheIdiomsDefault)
{
    struct Case {
        double m_width;
        platform::UserInterfaceIdiom m_idiom;
        float m_collapsedWidth;
        float m_minimumFontSize;
    };
    const Case cases[] = {
        {812, platform::UserInterfaceIdiom::PHONE, 220.0f, 22.0f},
        {812, platform::UserInterfaceIdiom::PAD, 220.0f, 22.0f},
        {800, platform::UserInterfaceIdiom::PHONE, 190.0f, 22.0f},
        {800, platform::UserInterfaceIdiom::PAD, 300.0f, 22.0f},
        {1023, platform::UserInterfaceIdiom::PAD, 300.0f, 22.0f},
        {1024, platform::UserInterfaceIdiom::PAD, 300.0f, 32.0f},
        {1366, platform::UserInterfaceIdiom::PHONE, 190.0f, 32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_width);
        UseScreen(c.m_width, 375, c.m_idiom);
        EXPECT_FLOAT_EQ(UIDimensions::packageCollapsedWidth(), c.m_collapsedWidth);
        EXPECT_FLOAT_EQ(UIDimensions::productCellMinimumFontSize(), c.m_minimumFontSize);
    }
    UseScreen(1024, 768, platform::UserInterfaceIdiom::PAD);
    EXPECT_FLOAT_EQ(UIDimensions::packageSpacing(), 20.0f);
    EXPECT_FLOAT_EQ(UIDimensions::selectedItemExpandDuration(), 0.4f);
    EXPECT_FLOAT_EQ(UIDimensions::packageDescriptionFontSize(), 16.0f);
}

TEST(StoreMetrics, AKeyTheListLacksReadsAsZero)
{
    UseScreen(1024, 768);
    PropertyList::NumberDictionary partial;
    partial["PACKAGE_HEIGHT"] = 480.0f;
    UIDimensions::singleInstance().fetchDimensionsFromDict(partial);
    EXPECT_FLOAT_EQ(UIDimensions::packageHeight(), 480.0f);
    EXPECT_FLOAT_EQ(UIDimensions::packageCollapsedWidth(), 0.0f);
    EXPECT_FLOAT_EQ(UIDimensions::legalTextOffset(), 0.0f);
    EXPECT_FLOAT_EQ(UIDimensions::productCellMinimumFontSize(), 32.0f) << "not a list key";
}

TEST(StoreStrings, TheTableTextsOrTheKeyItself)
{
    UseScreen(667, 375);
    EXPECT_EQ(StringTable::Text("SAVE"), "Save");
    EXPECT_EQ(StringTable::Text("SHOP_WEEK_TRIAL"), "week free");
    EXPECT_EQ(StringTable::Text("NOT_A_KEY"), "NOT_A_KEY");
    EXPECT_EQ(StringTable::UpperCase("Große bonds"), "GROSSE BONDS");
}

TEST(StoreStrings, StringTablesParseEscapesAndRefuseDamage)
{
    const auto table = StringTable::Parse("/* head */\n\"A\" = \"one\";\n// line\n\"B\"=\"say \\\"hi\\\"\\n\";\n");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->at("A"), "one");
    EXPECT_EQ(table->at("B"), "say \"hi\"\n");
    for (const char* pText : {"\"A\" = \"one\"", "\"A\" \"one\";", "\"A\" = \"one;", "/* open", "A = \"one\";"}) {
        SCOPED_TRACE(pText);
        EXPECT_FALSE(StringTable::Parse(pText).has_value());
    }
}

TEST(PriceLabels, PricesInTheirLocaleAndFontsScaledToTheScreen)
{
    platform::Label label;
    UILabelQuorl::setPriceAppended(label, "Normally", Decimal("4.99"), platform::PriceLocale{"en_GB", "GBP"});
    EXPECT_EQ(label.GetText(), "Normally \xC2\xA3" "4.99");
    UILabelQuorl::setPrice(label, Decimal("4.99"), platform::PriceLocale{"de_DE", "EUR"});
    EXPECT_EQ(label.GetText(), "4,99\xC2\xA0\xE2\x82\xAC");

    struct Case {
        double m_height;
        double m_size;
        double m_scaled;
    };
    for (const Case& c : {Case{768, 15, 24}, Case{375, 15, 15}, Case{414, 20, 20}, Case{480, 20, 20}}) {
        SCOPED_TRACE(c.m_height);
        platform::Screen::Main().Configure(1024, c.m_height, 1.0);
        label.SetFont("PFBagueSansPro-Black", c.m_size);
        UILabelQuorl::adjustFontSizeToFillItsContents(label);
        // The ratio is taken in single precision.
        EXPECT_FLOAT_EQ(static_cast<float>(label.GetFontSize()), static_cast<float>(c.m_scaled));
        EXPECT_EQ(label.GetFontName(), "PFBagueSansPro-Black");
    }
}

} // namespace
} // namespace zun
