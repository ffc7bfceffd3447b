// One in-game tick's worth of server messages (100 small ones, the session
// and trading kinds the dispatcher handles today) from the connection to
// their handlers, on the logic thread: a server thread logs the client in
// and sends a tick's block over loopback when asked; once the connection's
// reader has framed it (not timed: the wire is not the logic thread's
// work), one in-game tick takes the hundred messages through
// ServerConnection::Receive to their handlers. The baseline applies the same
// payloads from memory through the same handlers in a plain loop: the ratio
// is the price of taking them from the connection (the hand-over of the
// reader's nodes, the buffer swap, the return of the buffers).

#include "bench/gameserver/DispatchHarness.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using zun::benchdispatch::Message;
using zun::benchdispatch::TICK_MESSAGES;

// Kinds that change the client but never end the session or answer: the
// no-op kinds, the reboot timer, an ignored text, stock-market slots (empty
// and filled), the list removed, an identity block whose check fails.
std::vector<Message> TickMessages()
{
    std::vector<Message> messages;
    for (int i = 0; i < TICK_MESSAGES; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        switch (i % 7) {
        case 0:
            messages.push_back({15, {b}});
            break;
        case 1:
            messages.push_back({72, {b, b, b}});
            break;
        case 2:
            messages.push_back({71, {0, static_cast<uint8_t>(128 + b)}});
            break;
        case 3:
            messages.push_back({0, {'o', 'k', 0}});
            break;
        case 4: {
            std::vector<uint8_t> slot(20, b);
            slot[0] = static_cast<uint8_t>(i % 8);
            slot[1] = i % 2 == 0 ? 0 : 0x0D;
            messages.push_back({35, slot});
            break;
        }
        case 5:
            messages.push_back({59, {0}});
            break;
        default:
            messages.push_back({46, std::vector<uint8_t>(28, b)});
            break;
        }
    }
    return messages;
}

void DispatchOurs(benchmark::State& state)
{
    std::unique_ptr<zun::Client> pClient = zun::benchdispatch::MakeClient();
    zun::benchdispatch::RunConnectedTicks(state, *pClient, TickMessages());
    benchmark::DoNotOptimize(pClient->GetSession().GetRebootCountdown());
}

void DispatchFromMemory(benchmark::State& state)
{
    std::unique_ptr<zun::Client> pClient = zun::benchdispatch::MakeClient();
    const std::vector<Message> messages = TickMessages();
    std::vector<zun::tidemark::ServerMessage> inMemory(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        inMemory[i].m_kind = messages[i].kind;
        if (!messages[i].payload.empty()) {
            inMemory[i].p = zun::tidemark::CheckedPacket(messages[i].payload.data(), messages[i].payload.size());
        }
    }
    for (auto _ : state) {
        for (zun::tidemark::ServerMessage& message : inMemory) {
            message.p.SetPos(0);
            pClient->ApplyServerMessage(message);
        }
    }
    benchmark::DoNotOptimize(pClient->GetSession().GetRebootCountdown());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TICK_MESSAGES));
}

} // namespace

BENCHMARK(DispatchOurs)->Name("ServerMessageTick/ours")->UseRealTime();
BENCHMARK(DispatchFromMemory)->Name("ServerMessageTick/base:memory")->UseRealTime();

BENCHMARK_MAIN();
