// Parsing a reply of 2000 worlds and sorting it by the world select's order
// (players first), against parsing it the same way and sorting the same
// entries with std::sort and the same comparison written inline: the
// parser's checks and the sort's indirection should cost under a tenth.

#include "projects/etclient/titlescreen/TitleScreen.h"
#include "projects/etclient/titlescreen/WorldListParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using zun::TitleScreen;
using zun::WorldEntry;
using zun::WorldListParser;

constexpr int32_t WORLDS = 2000;

std::string MakeReply()
{
    std::string body(4, '\0');
    body.push_back(static_cast<char>(WORLDS >> 8));
    body.push_back(static_cast<char>(WORLDS & 0xFF));
    uint32_t seed = 12345;
    for (int32_t i = 0; i < WORLDS; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint16_t id = static_cast<uint16_t>(seed >> 16);
        const uint16_t players = static_cast<uint16_t>((seed >> 4) % 2100);
        body.push_back(static_cast<char>(id >> 8));
        body.push_back(static_cast<char>(id & 0xFF));
        body.append({0, 0, 0, static_cast<char>(i & 1)});
        body += "world" + std::to_string(i) + ".example";
        body.push_back('\0');
        body += "Activity " + std::to_string(i % 40);
        body.push_back('\0');
        body.push_back(static_cast<char>(i % 30));
        body.push_back(static_cast<char>(players >> 8));
        body.push_back(static_cast<char>(players & 0xFF));
    }
    return body;
}

const std::string& Reply()
{
    static const std::string reply = MakeReply();
    return reply;
}

void Parse(WorldListParser::Entries& entries)
{
    if (!WorldListParser::Parse(reinterpret_cast<const uint8_t*>(Reply().data()), Reply().size(), entries)) {
        abort();
    }
}

void ParseAndSortOurs(benchmark::State& state)
{
    const int32_t keys[4] = {1, 0, 2, 3};
    const int32_t directions[4] = {1, 1, 1, 1};
    for (auto _ : state) {
        WorldListParser::Entries entries;
        Parse(entries);
        TitleScreen::m_worldList = std::move(entries);
        TitleScreen::m_worldCount = WORLDS;
        TitleScreen::SortWorldList(0, WORLDS - 1, keys, directions);
        benchmark::DoNotOptimize(TitleScreen::m_worldList.data());
    }
}

void ParseAndSortStd(benchmark::State& state)
{
    for (auto _ : state) {
        WorldListParser::Entries entries;
        Parse(entries);
        std::sort(entries.begin(), entries.end(),
                  [](const vmk::unique_ptr<WorldEntry>& a, const vmk::unique_ptr<WorldEntry>& b) {
                      const int32_t pa = a->players == -1 ? 2001 : a->players;
                      const int32_t pb = b->players == -1 ? 2001 : b->players;
                      if (pa != pb) {
                          return pa < pb;
                      }
                      if (a->id != b->id) {
                          return a->id < b->id;
                      }
                      if (a->listIndex != b->listIndex) {
                          return a->listIndex < b->listIndex;
                      }
                      return (a->flags & 1) < (b->flags & 1);
                  });
        benchmark::DoNotOptimize(entries.data());
    }
}

} // namespace

BENCHMARK(ParseAndSortOurs)->Name("WorldListParseSort/ours");
BENCHMARK(ParseAndSortStd)->Name("WorldListParseSort/base:std_sort");

BENCHMARK_MAIN();
