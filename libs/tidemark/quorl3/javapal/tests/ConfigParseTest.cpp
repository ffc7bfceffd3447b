#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/javapal/ConfigLineReader.h"
#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"
#include "tests/support/HeapPeakMeter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using zun::tidemark::ConfigEntry;
using zun::tidemark::ConfigLineReader;
using zun::tidemark::ConfigSection;
using zun::tidemark::ConfigTextMap;
using zun::tidemark::LoaderConfig;

std::map<std::string, std::string> Plain(const ConfigTextMap& map)
{
    std::map<std::string, std::string> result;
    for (const auto& [key, value] : map) {
        result.emplace(std::string(key), std::string(value));
    }
    return result;
}

std::vector<std::pair<int32_t, std::string>> Languages(const LoaderConfig& loader)
{
    std::vector<std::pair<int32_t, std::string>> result;
    for (const auto& language : loader.GetLanguages()) {
        result.emplace_back(language.m_number, std::string(language.m_text));
    }
    return result;
}

TEST(ConfigParse, ParamLines)
{
    LoaderConfig loader("");
    loader.ParseText("param=1=1\n"
                     "param=7=true\n"
                     "param = 27 = 0 \n"   // trimmed on both sides of each '='
                     "param=5=first\n"
                     "param=5=second\n"    // the later line wins
                     "param=9=a=b\n"       // split at the first '='
                     "param=nothing\n"     // no second '=': ignored
                     "Param=3=x\n"         // not "param": a plain value
                     "param=\n");
    const std::map<std::string, std::string> params = {
        {"1", "1"}, {"7", "true"}, {"27", "0"}, {"5", "second"}, {"9", "a=b"}};
    EXPECT_EQ(Plain(loader.GetUniversal().m_params), params);
    EXPECT_EQ(Plain(loader.GetUniversal().m_values), (std::map<std::string, std::string>{{"Param", "3=x"}}));
}

TEST(ConfigParse, PlainValuesCommentsAndBlankLines)
{
    LoaderConfig loader("");
    loader.ParseText("codebase=https://www.example.invalid/\r\n"
                     "   # a comment after blanks\r\n"
                     "// a comment\r\n"
                     "/half=comment\r\n"
                     " \t \r\n"
                     "\r\n\r\n"
                     "title = The Game \r"
                     "flag\n"
                     "\tkey\t=\t\n"
                     "=orphan\n"
                     "url=a=b\n");
    const std::map<std::string, std::string> values = {{"codebase", "https://www.example.invalid/"},
                                                       {"title", "The Game"},
                                                       {"flag", ""},
                                                       {"key", ""},
                                                       {"", "orphan"},
                                                       {"url", "a=b"}};
    EXPECT_EQ(Plain(loader.GetUniversal().m_values), values);
    EXPECT_TRUE(loader.GetUniversal().m_params.empty());
    EXPECT_EQ(loader.GetUniversal().m_name, "universal");
}

std::vector<std::string> g_parseWarnings;

TEST(ConfigParse, MessageLinesEscapesAndLanguages)
{
    g_parseWarnings.clear();
    const auto previous =
        zun::tidemark::SetConfigDocumentLogSink([](const char* message) { g_parseWarnings.emplace_back(message); });
    LoaderConfig loader("");
    loader.ParseText("msg=Lang0=English\n"
                     "msg=lang1=Deutsch\n"
                     "msg=LANG0x1F=Hex\n"
                     "msg=lang010=Octal\n"
                     "msg=lang-2=Negative\n"
                     "msg=language=No number\n"
                     "msg=lang=Bare\n"
                     "msg=lang99999999999=Too big\n"
                     "msg=lang99999999999999999999=Overflow\n"
                     "msg=Two Lines=one\\ntwo\n"
                     "msg=slashes=a\\\\nb\n"
                     "msg=other=c:\\temp\\\n"
                     "msg=noequals\n");
    const std::vector<std::pair<int32_t, std::string>> languages = {
        {0, "English"}, {1, "Deutsch"}, {31, "Hex"}, {8, "Octal"}, {-2, "Negative"}};
    EXPECT_EQ(Languages(loader), languages);

    const std::map<std::string, std::string> messages = Plain(loader.GetUniversal().m_messages);
    EXPECT_EQ(messages.at("lang0"), "English");
    EXPECT_EQ(messages.at("lang0x1f"), "Hex");
    EXPECT_EQ(messages.at("language"), "No number");
    EXPECT_EQ(messages.at("lang"), "Bare");
    EXPECT_EQ(messages.at("lang99999999999"), "Too big");
    EXPECT_EQ(messages.at("two lines"), "one\ntwo");
    EXPECT_EQ(messages.at("slashes"), "a\\nb");
    EXPECT_EQ(messages.at("other"), "c:\\temp\\");
    EXPECT_EQ(messages.count("noequals"), 0u);
    EXPECT_EQ(messages.size(), 12u);
    // The numbers out of range, not the keys without one.
    EXPECT_EQ(g_parseWarnings.size(), 2u);
    zun::tidemark::SetConfigDocumentLogSink(previous);
}

TEST(ConfigParse, MessageEscapesAtEveryPlace)
{
    struct Case {
        const char* pRaw;
        const char* pText;
    };
    const Case cases[] = {
        {"\\nstart", "\nstart"},
        {"end\\n", "end\n"},
        {"\\\\lead", "\\lead"},
        {"tail\\\\", "tail\\"},
        {"a\\n\\nb", "a\n\nb"},
        {"a\\\\\\\\b", "a\\\\b"},
        {"a\\\\\\nb", "a\\\nb"},
        {"\\\\\\", "\\\\"},
        {"\\", "\\"},
        {"\\x\\n\\", "\\x\n\\"},
        {"no escapes", "no escapes"},
        {"\\n", "\n"},
    };
    for (const Case& c : cases) {
        LoaderConfig loader("");
        loader.ParseText(std::string("msg=key=") + c.pRaw + "\n");
        const std::map<std::string, std::string> messages = Plain(loader.GetUniversal().m_messages);
        ASSERT_EQ(messages.count("key"), 1u) << c.pRaw;
        EXPECT_EQ(messages.at("key"), c.pText) << c.pRaw;
    }
}

TEST(ConfigParse, SectionsHoldTheLinesAfterTheirHeader)
{
    LoaderConfig loader("");
    loader.ParseText("codebase=u\n"
                     "param=1=universal\n"
                     "  [extra]  \n"
                     "codebase=e\n"
                     "param=1=extra\n"
                     "msg=lang3=Later\n"
                     "[]\n"
                     "[second\n" // no closing bracket: a plain key
                     "[third]\n");
    EXPECT_EQ(Plain(loader.GetUniversal().m_values), (std::map<std::string, std::string>{{"codebase", "u"}}));
    EXPECT_EQ(Plain(loader.GetUniversal().m_params), (std::map<std::string, std::string>{{"1", "universal"}}));
    ASSERT_EQ(loader.GetSections().size(), 3u);
    auto section = loader.GetSections().begin();
    EXPECT_EQ(section->m_name, "[extra]");
    EXPECT_EQ(Plain(section->m_values), (std::map<std::string, std::string>{{"codebase", "e"}}));
    EXPECT_EQ(Plain(section->m_params), (std::map<std::string, std::string>{{"1", "extra"}}));
    EXPECT_EQ(Plain(section->m_messages), (std::map<std::string, std::string>{{"lang3", "Later"}}));
    ++section;
    EXPECT_EQ(section->m_name, "[]");
    EXPECT_EQ(Plain(section->m_values), (std::map<std::string, std::string>{{"[second", ""}}));
    ++section;
    EXPECT_EQ(section->m_name, "[third]");
    EXPECT_TRUE(section->m_values.empty());
    // Language lines count wherever they are.
    EXPECT_EQ(Languages(loader), (std::vector<std::pair<int32_t, std::string>>{{3, "Later"}}));
}

TEST(ConfigLineReader, EntriesAndSectionsMoveTheCursor)
{
    const std::string text = "\n# c\n a = 1 \nb\n[s]\nc=2\n";
    ConfigLineReader reader(text);
    EXPECT_EQ(reader.GetLineCount(), 5u);
    ConfigEntry entry = reader.NextEntry();
    EXPECT_EQ(entry.m_key, "a");
    EXPECT_EQ(entry.m_value, "1");
    EXPECT_EQ(entry.m_lineIndex, 1);
    EXPECT_EQ(entry.m_line, "a = 1");
    entry = reader.NextEntry();
    EXPECT_EQ(entry.m_key, "b");
    EXPECT_EQ(entry.m_lineIndex, 2);
    // At the header: the empty entry, and the header stays next.
    EXPECT_TRUE(reader.NextEntry().IsEmpty());
    EXPECT_TRUE(reader.NextEntry().IsEmpty());
    EXPECT_EQ(reader.GetCursor(), 3);
    EXPECT_EQ(reader.NextSection(), "[s]");
    EXPECT_EQ(reader.NextEntry().m_key, "c");
    EXPECT_TRUE(reader.NextEntry().IsEmpty());
    EXPECT_EQ(reader.NextSection(), "");
    EXPECT_EQ(reader.GetCursor(), 5);

    ConfigLineReader empty("\r\n\n\r");
    EXPECT_EQ(empty.GetLineCount(), 0u);
    EXPECT_TRUE(empty.NextEntry().IsEmpty());
    EXPECT_EQ(empty.NextSection(), "");
}

TEST(ConfigLineReader, KeyValueViewsWalkAsEntriesDo)
{
    const std::string text = "\n# c\n a = 1 \nb\n/x\r\n = v \n[s]\nc=2=3\r\n";
    ConfigLineReader entries(text);
    ConfigLineReader views(text);
    for (int32_t section = 0; section < 3; ++section) {
        for (;;) {
            const ConfigEntry entry = entries.NextEntry();
            std::string_view key = "unset";
            std::string_view value = "unset";
            const bool found = views.NextKeyValue(key, value);
            ASSERT_EQ(found, !entry.IsEmpty()) << entry.m_key;
            EXPECT_EQ(views.GetCursor(), entries.GetCursor());
            if (!found) {
                break;
            }
            EXPECT_EQ(key, entry.m_key);
            EXPECT_EQ(value, entry.m_value);
        }
        EXPECT_EQ(views.NextSection(), entries.NextSection());
    }
}

// A document past the limit is not read at all; one at the limit is.
TEST(ConfigParse, DocumentsPastTheLimitAreRefusedWhole)
{
    g_parseWarnings.clear();
    const auto previous =
        zun::tidemark::SetConfigDocumentLogSink([](const char* message) { g_parseWarnings.emplace_back(message); });
    std::string document = "codebase=c\n";
    document.resize(LoaderConfig::MAX_DOCUMENT_BYTES, '\n');
    LoaderConfig atLimit("");
    EXPECT_TRUE(atLimit.ParseText(document));
    EXPECT_EQ(Plain(atLimit.GetUniversal().m_values).at("codebase"), "c");

    document += "\n";
    LoaderConfig past("");
    EXPECT_FALSE(past.ParseText(document));
    EXPECT_TRUE(past.GetUniversal().m_values.empty());
    EXPECT_EQ(g_parseWarnings.size(), 1u);
    zun::tidemark::SetConfigDocumentLogSink(previous);
}

// What the parse holds at its peak follows what it keeps, not the number of
// lines: documents at the size limit made of the cheapest lines to write.
// Lines that keep nothing cost nothing (no line is copied on the way);
// those that keep a section or a key cost a bounded multiple of their bytes.
TEST(ConfigParse, MemoryFollowsWhatIsKept)
{
    struct Row {
        const char* m_name;
        std::string (*m_line)(int index);
        int64_t m_peakPerByte;
    };
    const Row rows[] = {
        {"comments", [](int) { return std::string("#\n"); }, 0},
        {"blank lines", [](int) { return std::string(" \n"); }, 0},
        {"one key again", [](int) { return std::string("k=v\n"); }, 0},
        {"distinct keys", [](int index) {
             char line[16];
             snprintf(line, sizeof(line), "%x=\n", index);
             return std::string(line);
         }, 32},
        {"section headers", [](int) { return std::string("[s]\n"); }, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        std::string document;
        for (int i = 0; document.size() + 16 < LoaderConfig::MAX_DOCUMENT_BYTES; ++i) {
            document += row.m_line(i);
        }
        zun::testing_support::HeapPeakMeter meter;
        {
            LoaderConfig loader("");
            ASSERT_TRUE(loader.ParseText(document));
        }
        meter.Stop();
        // A few small blocks for the one entry that is kept.
        EXPECT_LE(meter.GetPeakBytes(), row.m_peakPerByte * int64_t(document.size()) + 1024);
    }
}

TEST(ConfigParse, BytesAreKeptAsTheyAre)
{
    LoaderConfig loader("");
    static const char DOCUMENT[] = "t\xe9xt=caf\xc3\xa9\0x\nparam=2=\xff\n";
    const std::string document(DOCUMENT, sizeof(DOCUMENT) - 1);
    loader.ParseText(document);
    EXPECT_EQ(Plain(loader.GetUniversal().m_values).at("t\xe9xt"), std::string("caf\xc3\xa9\0x", 7));
    EXPECT_EQ(Plain(loader.GetUniversal().m_params).at("2"), "\xff");
}

TEST(LoaderConfigDefaults, MessagesPerLanguage)
{
    struct Case {
        int32_t m_language;
        const char* m_loading;
        const char* m_alreadyOpen;
    };
    const Case cases[] = {
        {0, "Loading configuration", "Please close your existing game before loading another one"},
        {1, "Lade Konfiguration", "Bitte schließe dein bestehendes Spiel, bevor du ein weiteres öffnest"},
        {2, "Chargement de la configuration",
         "Veuillez fermer votre session de jeu actuelle avant d’en démarrer une nouvelle"},
        {3, "Carregando configuração", "Feche a sua sessão de jogo atual antes de abrir uma nova"},
        {4, "Loading config", "Please close your existing game before loading another one"},
        {5, "Loading config", "Cierra tu partida actual antes de abrir otra"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_language);
        ConfigTextMap messages;
        LoaderConfig::AddDefaultMessages(testCase.m_language, messages);
        EXPECT_EQ(messages.size(), 9u);
        EXPECT_EQ(messages.at("loading_config"), testCase.m_loading);
        EXPECT_EQ(messages.at("alreadyopen"), testCase.m_alreadyOpen);
    }
    ConfigTextMap english;
    LoaderConfig::AddDefaultMessages(0, english);
    EXPECT_EQ(english.at("err_load_config"),
              "There was an error loading the game configuration from the website.\n"
              "If you have a firewall, check that this program is allowed to access the Internet.");
    for (int32_t unknown : {-1, 6, 1000}) {
        ConfigTextMap none;
        LoaderConfig::AddDefaultMessages(unknown, none);
        EXPECT_TRUE(none.empty()) << unknown;
    }
}

} // namespace
