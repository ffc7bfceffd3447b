#include "libs/framework/launcharguments/LaunchArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using Texts = std::vector<std::string>;

const Texts DEFAULTS = {"1", "live", "live", "highmem", "members", "english", "tidemark"};

Texts With(Texts base, std::initializer_list<std::pair<size_t, const char*>> changes, Texts tail = {})
{
    for (const auto& [position, value] : changes) {
        base[position] = value;
    }
    base.insert(base.end(), tail.begin(), tail.end());
    return base;
}

Texts Build(const Texts& arguments)
{
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const SystemInitParams params(static_cast<int32_t>(argv.size()), argv.data());
    Texts result;
    for (const auto& value : LaunchArguments::Build(params)) {
        result.emplace_back(value);
    }
    return result;
}

TEST(LaunchArguments, PositionalAndKeyValueForms)
{
    const std::string url = "quorl-jav://world=12&lang=fr";
    const struct {
        const char* m_name;
        Texts m_arguments;
        Texts m_expected;
    } cases[] = {
        {"no arguments", {}, DEFAULTS},
        {"program path only", {"/app/quorl"}, DEFAULTS},
        {"leading values fill the keys in order", {"/app/quorl", "302", "beta"}, With(DEFAULTS, {{0, "302"}, {1, "beta"}})},
        {"launch URL", {"/app/quorl", url}, With(DEFAULTS, {}, {url})},
        {"option passes the rest through",
         {"/app/quorl", "5", "--configURI", "https://example.test/c", "7"},
         With(DEFAULTS, {{0, "5"}}, {"--configURI", "https://example.test/c", "7"})},
        {"debug mode argument ends the list", {"/app/quorl", "-NSDocumentRevisionsDebugMode", "YES", "9"}, DEFAULTS},
        {"debug mode argument in any case, after values",
         {"/app/quorl", "4", "-nsdocumentrevisionsdebugmode", "beta"},
         With(DEFAULTS, {{0, "4"}})},
        {"URL then plain values pass through", {"/app/quorl", url, "8"}, With(DEFAULTS, {}, {url, "8"})},
        {"scheme name of 9 bytes is a launch URL", {"/app/quorl", "quorl-jav"}, With(DEFAULTS, {}, {"quorl-jav"})},
        {"eight plain values keep the eighth behind the seven",
         {"/app/quorl", "a", "b", "c", "d", "e", "f", "g", "h"},
         Texts{"a", "b", "c", "d", "e", "f", "g", "h"}},

        {"key-value: android alone", {"android"}, DEFAULTS},
        {"key-value: keys in any case, unknown pairs behind, trailing key ignored",
         {"android", "LANG", "francais", "colour", "blue", "modegame"},
         With(DEFAULTS, {{5, "francais"}}, {"colour", "blue"})},
        {"key-value: every key", {"ANDROID", "worldid", "302", "modewhere", "beta", "contentmode", "local", "mem",
                                  "lowmem", "members", "free", "lang", "german", "modegame", "stellar"},
         Texts{"302", "beta", "local", "lowmem", "free", "german", "stellar"}},
        {"key-value: launch URL between pairs",
         {"android", url, "worldid", "9"},
         With(DEFAULTS, {{0, "9"}}, {url})},
        {"key-value: option pair passes through",
         {"android", "--configURI", "https://example.test/c"},
         With(DEFAULTS, {}, {"--configURI", "https://example.test/c"})},
        {"key-value: scheme name shorter than the prefix is a key",
         {"android", "quorl-jav:/", "x"},
         With(DEFAULTS, {}, {"quorl-jav:/", "x"})},
        {"positional: the same text is a launch URL", {"/app/quorl", "quorl-jav:/", "x"},
         With(DEFAULTS, {}, {"quorl-jav:/", "x"})},
        {"key-value: a later value of a key wins", {"android", "mem", "lowmem", "MEM", "highmem"}, DEFAULTS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Build(c.m_arguments), c.m_expected) << c.m_name;
    }
}

class FakeClient final : public GameClientInterface {
public:
    bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) override
    {
        Texts received;
        for (const auto& argument : arguments) {
            received.emplace_back(argument);
        }
        m_calls.push_back(received);
        return m_calls.size() > m_rejections;
    }
    void Init(InputBase&) override {}

    size_t m_rejections = 0;
    std::vector<Texts> m_calls;
};

TEST(LaunchArguments, HandOverRetriesWithTheDefaultsOnce)
{
    const auto list = LaunchArguments::Build(SystemInitParams(
        4, std::vector<const char*>{"/app/quorl", "302", "--gameaddress", "10.0.0.2"}.data()));
    const Texts expected = With(DEFAULTS, {{0, "302"}}, {"--gameaddress", "10.0.0.2"});

    for (size_t rejections = 0; rejections < 3; ++rejections) {
        FakeClient client;
        client.m_rejections = rejections;
        EXPECT_EQ(LaunchArguments::HandOver(client, list), rejections < 2) << rejections;
        ASSERT_EQ(client.m_calls.size(), rejections == 0 ? 1u : 2u);
        EXPECT_EQ(client.m_calls[0], expected);
        if (rejections > 0) {
            EXPECT_EQ(client.m_calls[1], DEFAULTS);
        }
    }
}

} // namespace
