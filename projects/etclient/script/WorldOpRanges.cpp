#include "projects/etclient/script/WorldOpRanges.h"

#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientConstants.h"

namespace zun {

namespace {

constinit WarningChannel g_worldOpWarnings{"world script ops"};

} // namespace

WarningChannel& GetWorldOpWarnings()
{
    return g_worldOpWarnings;
}

void InstallWorldOpRanges(ScriptRunnerImpl& runner)
{
    runner.SetRangeHandler(6600, &RunWorldMapRange);
    runner.SetRangeHandler(6700, &RunActiveNpcRange);
    runner.SetRangeHandler(6800, &RunActiveLocRange);
    runner.SetRangeHandler(6900, &RunActivePlayerRange);
    runner.SetRangeHandler(7000, &RunHighlightRange);
    runner.SetRangeHandler(7100, &RunMinimenuEntryRange);
    runner.SetRangeHandler(7200, &RunEntityOverlayRange);
    InstallActiveEntityReads(runner);
}

void InstallActiveEntityReads(ScriptRunnerImpl& runner)
{
    InstallActiveNpcReads(runner);
    InstallActivePlayerReads(runner);
    InstallEntityOverlayReads(runner);
    InstallMinimenuEntryReads(runner);
}

void FailWorldOp(ScriptRunnerImpl& runner, int32_t code, const char* what)
{
    g_worldOpWarnings.Warn("Script operation %d: %s", code, what);
    runner.Fault(what);
}

bool ToBuildArea(const Client& client, int32_t packed, game::Coord& local)
{
    const game::Coord coord = game::Coord::FromPacked(packed);
    local = game::Coord{coord.level, coord.x - client.GetMapBaseX(), coord.z - client.GetMapBaseZ()};
    return uint32_t(local.level) < uint32_t(ClientConstants::LEVEL_COUNT) &&
           uint32_t(local.x) < uint32_t(ClientConstants::BUILD_AREA_SIZE) &&
           uint32_t(local.z) < uint32_t(ClientConstants::BUILD_AREA_SIZE);
}

int32_t PackWorld(const Client& client, int32_t level, int32_t x, int32_t z)
{
    return game::Coord{level, x + client.GetMapBaseX(), z + client.GetMapBaseZ()}.ToPacked();
}

} // namespace zun
