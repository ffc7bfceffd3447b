// The entity work of one tick of a full player update, as the player
// information stream drives it: for each of 2000 players an appearance
// block decoded (two worn objects, one customised), a move to the next
// tile, a hit mark and a head bar update; against a memcpy of the same
// appearance bytes, the least a decoder that reads them must do.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/EntityService.h"
#include "projects/etclient/Player.h"
#include "projects/etclient/PlayerAppearance.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t PLAYERS = 2000;

void ServeRecords(zun::testcontent::ConfigArchive& config)
{
    zun::testcontent::ObjFields worn;
    worn.recolours = zun::testcontent::ObjFields::ValuePairs{{1, 2}, {3, 4}};
    worn.wearerGroup = 3;
    config.Add(zun::tidemark::ConfigGroups::OBJ, 1, zun::testcontent::ConfigRecord(worn));
    config.Add(zun::tidemark::ConfigGroups::OBJ, 2, zun::testcontent::ConfigRecord(zun::testcontent::ObjFields{}));
    zun::testcontent::HitmarkFields hit;
    hit.duration = 30;
    hit.value12 = 1;
    config.Add(zun::tidemark::ConfigGroups::HITMARK, 0, zun::testcontent::RecordOf(hit));
    config.Add(zun::tidemark::ConfigGroups::HEADBAR, 0, zun::testcontent::ConfigRecord(zun::testcontent::HeadbarFields{}));
    const auto archive = config.OpenLoaded();
    zun::tidemark::ObjType::SetProvider(archive, nullptr, false, nullptr);
    zun::tidemark::HitmarkType::SetProvider(archive, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(archive, nullptr);
}

// A block with kits, two worn objects (1 customised) and a name.
std::vector<uint8_t> AppearanceBlock(int32_t player)
{
    std::vector<uint8_t> b = {0, 0xFF, 0xFF};
    const uint32_t slots[12] = {0, 0, 0, 512 + 1, 256 + 18, 512 + 2, 256 + 26, 256 + 36, 0, 256 + 33, 256 + 42, 256 + 10};
    for (const uint32_t value : slots) {
        if (value == 0) {
            b.push_back(0);
        } else {
            b.push_back(static_cast<uint8_t>(value >> 8));
            b.push_back(static_cast<uint8_t>(value));
        }
    }
    for (uint8_t colour = 0; colour < 5; ++colour) {
        b.push_back(colour);
    }
    for (const uint16_t animation : {808, 823, 819, 820, 821, 822, 824}) {
        b.push_back(static_cast<uint8_t>(animation >> 8));
        b.push_back(static_cast<uint8_t>(animation));
    }
    char name[16];
    const int length = std::snprintf(name, sizeof(name), "Player %d", player);
    b.insert(b.end(), name, name + length);
    b.push_back(0);
    b.insert(b.end(), {100, 0x05, 0xDC, 0});
    const uint32_t mask = 1u << (12 - 3);
    b.push_back(static_cast<uint8_t>(mask >> 8));
    b.push_back(static_cast<uint8_t>(mask));
    b.insert(b.end(), {0x01, 0xF1, 0x12, 0x34});
    return b;
}

struct Tick {
    std::vector<std::vector<uint8_t>> m_blocks;
    std::vector<zun::Player> m_players = std::vector<zun::Player>(PLAYERS);
    size_t m_bytes = 0;

    Tick()
    {
        for (int32_t i = 0; i < PLAYERS; ++i) {
            m_blocks.push_back(AppearanceBlock(i));
            m_bytes += m_blocks.back().size();
            m_players[size_t(i)].Teleport(10 + i % 80, 10 + i / 80);
        }
    }
};

void EntityUpdateOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive config;
    ServeRecords(config);
    Tick tick;
    zun::EntityService entities;
    zun::PlayerAppearance::DecodeContext context;
    context.m_colourCounts = {12, 16, 8, 6, 30};
    int32_t cycle = 0;
    for (auto _ : state) {
        ++cycle;
        const int32_t step = (cycle & 1) != 0 ? 1 : -1;
        for (int32_t i = 0; i < PLAYERS; ++i) {
            zun::Player& player = tick.m_players[size_t(i)];
            const std::vector<uint8_t>& bytes = tick.m_blocks[size_t(i)];
            zun::CheckedPacket block(bytes.data(), bytes.size());
            if (!zun::PlayerAppearance::Decode(player, block, context)) {
                std::fprintf(stderr, "appearance block %d refused\n", i);
                std::abort();
            }
            player.MoveTo(player.m_routeX[0] + step, player.m_routeZ[0], 1, entities);
            player.AddHitmark(0, cycle % 50, -1, -1, cycle, 0);
            player.AddHeadBar(0, cycle, 10, 0, 255 - cycle % 255, 0);
        }
    }
    benchmark::DoNotOptimize(tick.m_players.data());
    state.SetItemsProcessed(state.iterations() * PLAYERS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tick.m_bytes));
    zun::tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
    zun::tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(nullptr, nullptr);
}

void EntityUpdateMemcpy(benchmark::State& state)
{
    Tick tick;
    std::vector<uint8_t> out(tick.m_bytes);
    for (auto _ : state) {
        uint8_t* pOut = out.data();
        for (const std::vector<uint8_t>& bytes : tick.m_blocks) {
            std::memcpy(pOut, bytes.data(), bytes.size());
            pOut += bytes.size();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PLAYERS);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tick.m_bytes));
}

} // namespace

BENCHMARK(EntityUpdateOurs)->Name("EntityUpdate2000Players/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(EntityUpdateMemcpy)->Name("EntityUpdate2000Players/base:memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
