#pragma once
// The operation ranges over the game world: the world map (6600-6699), the
// scripts' minimenu options and the active NPC (6700-6799), the active
// location and ground object (6800-6899), the active player and tile
// (6900-6999), highlights (7000-7099), minimenu entries and ground-object
// stacks (7100-7199, and by index 7450-7460), entity overlays and the
// minimap values (7200-7299). Each range lives in its own
// ScriptRunnerImpl_<first>To<last>.cpp. Logic thread only.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <cstdint>

namespace zun {

class Client;
class ScriptWorldHost;

// Warnings about world operations refused or failed (no active entity, a
// channel or route index outside its range, a full table).
WarningChannel& GetWorldOpWarnings();

// Installs 6600-7299 (7450-7460 come with the 7300 range), then the reads
// below.
void InstallWorldOpRanges(ScriptRunnerImpl& runner);
// The reads (ScriptRunnerImpl::SetCodeRead) of the commonest active-entity
// codes: selecting an NPC by uid (6758) or a player by minimenu entry
// (7456), the active NPC's name, uid and route (6750, 6751, 6755, 6756),
// the active player's name and route (6900, 6902, 6903) and their overlay
// finds (7205, 7208). Each
// answers only where its handler succeeds; the handler answers the rest.
void InstallActiveEntityReads(ScriptRunnerImpl& runner);
// Each range file's share of them.
void InstallActiveNpcReads(ScriptRunnerImpl& runner);
void InstallActivePlayerReads(ScriptRunnerImpl& runner);
void InstallEntityOverlayReads(ScriptRunnerImpl& runner);
void InstallMinimenuEntryReads(ScriptRunnerImpl& runner);

// What the client answers for highlights, the minimenu, the minimap and the
// world map; null for a runner of another host.
inline ScriptWorldHost* GetScriptWorld(ScriptRunnerImpl& runner)
{
    return runner.GetScriptWorld();
}

// Ends the script with status 1 and a warning naming what was missing.
void FailWorldOp(ScriptRunnerImpl& runner, int32_t code, const char* what);

// A packed world coordinate made relative to the build area; false when it
// lies outside levels 0-3 or tiles 0-103.
bool ToBuildArea(const Client& client, int32_t packed, game::Coord& local);
// A build-area tile made absolute and packed.
int32_t PackWorld(const Client& client, int32_t level, int32_t x, int32_t z);

// 7450-7460: the minimenu entry instructions by index.
int32_t RunMinimenuEntryByIndex(ScriptRunnerImpl& runner, int32_t code);

int32_t RunWorldMapRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                         bool componentFromStack);
int32_t RunActiveNpcRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                          bool componentFromStack);
int32_t RunActiveLocRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                          bool componentFromStack);
int32_t RunActivePlayerRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                             bool useSecondActive, bool componentFromStack);
int32_t RunHighlightRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                          bool componentFromStack);
int32_t RunMinimenuEntryRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack);
int32_t RunEntityOverlayRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack);

} // namespace zun
