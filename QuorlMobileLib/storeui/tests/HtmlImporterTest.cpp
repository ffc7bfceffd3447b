#include "QuorlMobileLib/storeui/HtmlImporter.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

std::string Text(std::string_view html)
{
    return HtmlImporter::Import(html).GetString().c_str();
}

TEST(HtmlImporter, KeepsTheTextOfTheMarkup)
{
    struct Case {
        const char* m_html;
        const char* m_text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"  runs   of\n blanks  ", "runs of blanks"},
        {"<p>One</p><p>Two</p>", "One\nTwo"},
        {"a<br>b<br/>c", "a\nb\nc"},
        {"<ul><li>x</li><li>y</li></ul>", "\xE2\x80\xA2 x\n\xE2\x80\xA2 y"},
        {"&lt;b&gt; &amp; &quot;q&quot; &#65;&#x42; &nbsp;", "<b> & \"q\" AB \xC2\xA0"},
        {"&bogus; & &#xZZ; &#1114112;", "&bogus; & &#xZZ; \xEF\xBF\xBD"},
        {"a<!-- hidden -->b", "ab"},
        {"<script>alert(1)</script>shown<style>p{}</style>", "shown"},
        {"<iframe src='https://x.invalid'>inside</iframe>after", "after"},
        {"<img src='https://x.invalid/a.png'>pic<a href='https://x.invalid'>link</a>", "piclink"},
        {"open <b>bold", "open bold"},
        {"cut <b", "cut"},
        {"<script>never closed", ""},
        {"</b>stray</i>", "stray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_html);
        EXPECT_EQ(Text(c.m_html), c.m_text);
    }
}

TEST(HtmlImporter, KeepsSimpleStylesAndTheBodyRule)
{
    const platform::AttributedText text = HtmlImporter::Import(
        "<style>body{font-family: 'PFBagueSansPro-Thin'; font-size:16.000000px; color:#FFFFFFFF}</style>"
        "Plain <b>bold <i>both</i></b> <u>under</u> <span style=\"color:#FF000080; font-weight:bold\">red</span> "
        "<font color='#00FF00'>green</font>");
    struct Expected {
        const char* m_text;
        bool m_bold;
        bool m_italic;
        bool m_underline;
        platform::Color m_color;
    };
    const platform::Color white = platform::Color::White();
    const Expected expected[] = {
        {"Plain ", false, false, false, white},
        {"bold ", true, false, false, white},
        {"both", true, true, false, white},
        {" ", false, false, false, white},
        {"under", false, false, true, white},
        {" ", false, false, false, white},
        {"red", true, false, false, platform::Color{1.0, 0.0, 0.0, 128.0 / 255.0}},
        {" ", false, false, false, white},
        {"green", false, false, false, platform::Color{0.0, 1.0, 0.0, 1.0}},
    };
    ASSERT_EQ(text.m_runs.size(), std::size(expected));
    for (size_t i = 0; i < text.m_runs.size(); ++i) {
        SCOPED_TRACE(i);
        const platform::TextRun& run = text.m_runs[i];
        EXPECT_EQ(run.m_text, expected[i].m_text);
        EXPECT_EQ(run.m_bold, expected[i].m_bold);
        EXPECT_EQ(run.m_italic, expected[i].m_italic);
        EXPECT_EQ(run.m_underline, expected[i].m_underline);
        EXPECT_EQ(run.m_color, expected[i].m_color);
        EXPECT_EQ(run.m_fontName, "PFBagueSansPro-Thin");
        EXPECT_EQ(run.m_pointSize, 16.0);
    }
}

TEST(HtmlImporter, StaysWithinItsBounds)
{
    // Deep nesting keeps its style past the depth limit and closes cleanly.
    std::string deep;
    for (size_t i = 0; i < HtmlImporter::MAX_DEPTH * 4; ++i) {
        deep += "<b>";
    }
    deep += "x";
    for (size_t i = 0; i < HtmlImporter::MAX_DEPTH * 4; ++i) {
        deep += "</b>";
    }
    deep += "y";
    const platform::AttributedText nested = HtmlImporter::Import(deep);
    ASSERT_EQ(nested.m_runs.size(), 2u);
    EXPECT_TRUE(nested.m_runs[0].m_bold);
    EXPECT_FALSE(nested.m_runs[1].m_bold);

    const std::string large(HtmlImporter::MAX_BYTES + 100, 'a');
    EXPECT_EQ(HtmlImporter::Import(large).GetString().size(), HtmlImporter::MAX_BYTES);
    EXPECT_FALSE(HtmlImporter::ParseColor("#12345").has_value());
    EXPECT_FALSE(HtmlImporter::ParseColor("red").has_value());
    EXPECT_FALSE(HtmlImporter::ParseColor("#GG0000").has_value());
}

} // namespace
} // namespace zun
