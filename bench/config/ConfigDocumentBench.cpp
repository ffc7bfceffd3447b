// Parsing the configuration document the client fetches first: a document
// like a real one (about 13 KB: plain values, 60 parameters, 150 loader
// messages with escapes, languages, and two named sections after the
// universal one), parsed into a fresh loader each time, against what a
// user would write: the same lines split and stored in std::map sections
// of std::string keys and values, with the same escapes, case folding and
// line rules.

#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>

namespace {

std::string Document()
{
    std::string text = "# a configuration document\r\n"
                       "title=The Game\r\n"
                       "codebase=https://world1.example.invalid/\r\n"
                       "cachedir=game\r\n"
                       "storebase=0\r\n"
                       "initial_jar=gamepack_1234567.jar\r\n"
                       "initial_class=client.class\r\n"
                       "viewerversion=124\r\n"
                       "win_sub_version=1\r\n"
                       "mac_sub_version=2\r\n"
                       "other_sub_version=2\r\n"
                       "browsercontrol_win_x86_jar=browsercontrol_0_-1928975093.jar\r\n"
                       "window_preferredwidth=1024\r\n"
                       "window_preferredheight=768\r\n"
                       "advert_height=96\r\n"
                       "\r\n";
    for (int lang = 0; lang < 6; ++lang) {
        text += "msg=lang" + std::to_string(lang) + "=Language " + std::to_string(lang) + "\r\n";
    }
    for (int i = 0; i < 60; ++i) {
        text += "param=" + std::to_string(i) + "=" + (i % 3 == 0 ? "https://content.example.invalid/p" : "") +
                std::to_string(i * 7919 % 100000) + "\r\n";
    }
    for (int i = 0; i < 150; ++i) {
        text += "msg=Message_" + std::to_string(i) + "=Please wait while the game loads.\\nThis can take" +
                (i % 4 == 0 ? " a \\\\ minute" : " a while") + "\r\n";
    }
    for (const char* section : {"[servers]", "[extra]"}) {
        text += std::string(section) + "\r\n";
        for (int i = 0; i < 20; ++i) {
            text += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
        }
    }
    return text;
}

const std::string& SharedDocument()
{
    static const std::string s_text = Document();
    return s_text;
}

void ConfigDocumentOurs(benchmark::State& state)
{
    const std::string& text = SharedDocument();
    for (auto _ : state) {
        zun::tidemark::LoaderConfig loader("https://config.example.invalid/");
        const bool parsed = loader.ParseText(text);
        benchmark::DoNotOptimize(parsed);
        if (!parsed || loader.GetUniversal().m_messages.size() < 150) {
            state.SkipWithError("the document did not parse");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// What a user would write.
struct StdSection {
    std::string m_name;
    std::map<std::string, std::string, std::less<>> m_values;
    std::map<std::string, std::string, std::less<>> m_params;
    std::map<std::string, std::string, std::less<>> m_messages;
};

std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

size_t StdParse(std::string_view text, std::list<StdSection>& sections)
{
    sections.clear();
    sections.emplace_back();
    size_t lines = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#' || line[0] == '/') {
            continue;
        }
        ++lines;
        if (line.front() == '[' && line.back() == ']') {
            sections.emplace_back();
            sections.back().m_name = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        StdSection& section = sections.back();
        if (key == "param" || key == "msg") {
            const size_t inner = value.find('=');
            if (inner == std::string_view::npos) {
                continue;
            }
            if (key == "param") {
                section.m_params[std::string(value.substr(0, inner))] = std::string(value.substr(inner + 1));
            } else {
                std::string name(value.substr(0, inner));
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                section.m_messages[std::move(name)] = Unescape(value.substr(inner + 1));
            }
        } else {
            section.m_values[std::string(key)] = std::string(value);
        }
    }
    return lines;
}

void ConfigDocumentStd(benchmark::State& state)
{
    const std::string& text = SharedDocument();
    for (auto _ : state) {
        std::list<StdSection> sections;
        const size_t lines = StdParse(text, sections);
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(sections);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(ConfigDocumentOurs)->Name("ConfigDocument13KB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConfigDocumentStd)->Name("ConfigDocument13KB/base:std_map_lines")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
