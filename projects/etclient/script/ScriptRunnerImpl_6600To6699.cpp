// Operations 6600-6640 and 6693-6699: the world map (areas, the view and
// its zoom, position conversions, flashing and showing map elements, the
// walk over the visible elements), map element records and the map
// position of the hook being run. The world map itself answers through
// ScriptWorldHost. Without a local player 6600 and 6619 end the script
// with status 1; an element id without a record reads as the empty text
// or 0.

#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/ScriptWorldHost.h"
#include "projects/etclient/script/WorldOpRanges.h"

namespace zun {

namespace {

constexpr int32_t SQUARE_TILES = 64;

// The local player's world tile, level -1 without one.
game::Coord LocalPlayerCoord(const Client& client)
{
    const vmk::shared_ptr<Player>& pPlayer = client.GetLocalPlayer();
    if (pPlayer == nullptr) {
        return {};
    }
    return game::Coord{client.GetCurrentLevel(), client.GetMapBaseX() + (pPlayer->m_fineX >> 7),
                       client.GetMapBaseZ() + (pPlayer->m_fineZ >> 7)};
}

// The next visible element whose id is not -1, from the first when `first`.
void PushVisibleElement(ScriptRunnerImpl& runner, ScriptWorldHost& world, bool first)
{
    int32_t element = -1;
    int32_t packed = -1;
    bool found = first ? world.FirstElement(element, packed) : world.NextElement(element, packed);
    while (found && element == -1) {
        runner.Charge(1);
        found = world.NextElement(element, packed);
    }
    runner.PushInt(found ? element : -1);
    runner.PushInt(found ? packed : -1);
}

void PushPair(ScriptRunnerImpl& runner, int32_t first, int32_t second)
{
    runner.PushInt(first);
    runner.PushInt(second);
}

} // namespace

int32_t RunWorldMapRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                         bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if ((code > 6640 && code < 6693) || code < 6600 || code > 6699) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = GetScriptClient(runner);
    ScriptWorldHost* pWorldHost = GetScriptWorld(runner);
    if (pClient == nullptr || pWorldHost == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    ScriptWorldHost& world = *pWorldHost;
    // Operands per code (6600 on).
    static constexpr int8_t OPERANDS_6600[41] = {0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 2, 2,
                                                 2, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 2, 2, 0, 1, 1, 2, 0, 0};
    int32_t v[2] = {};
    const int32_t operands = code <= 6640 ? OPERANDS_6600[code - 6600] : (code <= 6696 ? 1 : 0);
    if (!runner.PopInts(v, operands)) {
        return CONTINUE;
    }
    const game::Coord coord = game::Coord::FromPacked(v[0]);
    WorldMapAreaView area;
    switch (code) {
    case 6600: {
        const game::Coord player = LocalPlayerCoord(*pClient);
        if (player.level == -1) {
            FailWorldOp(runner, code, "no local player");
            break;
        }
        world.JumpToPosition(player, true);
        break;
    }
    case 6601: runner.PushString(world.GetAreaById(v[0], area) ? area.m_displayName : vmk::string()); break;
    case 6602: world.SetCurrentAreaById(v[0]); break;
    case 6603: runner.PushInt(tidemark::WorldMapManager::PercentForZoom(world.GetZoom())); break;
    case 6604: world.SetZoom(tidemark::WorldMapManager::ZoomForPercent(v[0])); break;
    case 6605: runner.PushInt(world.IsLoaded() ? 1 : 0); break;
    case 6606: world.SetTarget(coord.x, coord.z); break;
    case 6607: world.SetPosition(coord.x, coord.z); break;
    case 6608: world.SetTargetWorld(coord); break;
    case 6609: world.SetPositionWorld(coord); break;
    case 6610: {
        int32_t x = -1;
        int32_t z = -1;
        if (!world.GetPosition(x, z)) {
            x = z = -1;
        }
        PushPair(runner, x, z);
        break;
    }
    case 6611: runner.PushInt(world.GetAreaById(v[0], area) ? area.m_origin.ToPacked() : 0); break;
    case 6612:
        if (world.GetAreaById(v[0], area)) {
            PushPair(runner, (area.m_maxSquareX - area.m_minSquareX) * SQUARE_TILES + SQUARE_TILES,
                     (area.m_maxSquareZ - area.m_minSquareZ) * SQUARE_TILES + SQUARE_TILES);
        } else {
            PushPair(runner, 0, 0);
        }
        break;
    case 6613:
        if (world.GetAreaById(v[0], area)) {
            PushPair(runner, area.m_minSquareX * SQUARE_TILES, area.m_minSquareZ * SQUARE_TILES);
            PushPair(runner, area.m_maxSquareX * SQUARE_TILES + SQUARE_TILES - 1,
                     area.m_maxSquareZ * SQUARE_TILES + SQUARE_TILES - 1);
        } else {
            PushPair(runner, 0, 0);
            PushPair(runner, 0, 0);
        }
        break;
    case 6614: runner.PushInt(world.GetAreaById(v[0], area) ? area.m_zoom : -1); break;
    case 6615: {
        const game::Coord centre = world.GetCurrentAreaId() != -1 ? world.GetCentreWorldCoord() : game::Coord{};
        PushPair(runner, centre.level != -1 ? centre.x : -1, centre.level != -1 ? centre.z : -1);
        break;
    }
    case 6616: runner.PushInt(world.GetCurrentAreaId()); break;
    case 6617: {
        int32_t x = -1;
        int32_t z = -1;
        if (!world.WorldToMap(coord, x, z)) {
            x = z = -1;
        }
        PushPair(runner, x, z);
        break;
    }
    case 6618: {
        const game::Coord converted = world.MapToWorld(coord.x, coord.z);
        runner.PushInt(converted.level != -1 ? converted.ToPacked() : -1);
        break;
    }
    case 6619:
    case 6620: {
        const game::Coord target = game::Coord::FromPacked(v[1]);
        game::Coord player;
        if (code == 6619) {
            player = LocalPlayerCoord(*pClient);
            if (player.level == -1) {
                FailWorldOp(runner, code, "no local player");
                break;
            }
        }
        if (world.GetAreaById(v[0], area)) {
            world.SetAreaAndPosition(v[0], player, target, code == 6620);
        }
        break;
    }
    case 6621:
        runner.PushInt(world.GetAreaById(v[0], area) && world.AreaContainsWorld(v[0], game::Coord::FromPacked(v[1]))
                           ? 1
                           : 0);
        break;
    case 6622: {
        int32_t width = 0;
        int32_t height = 0;
        world.GetViewSize(width, height);
        PushPair(runner, width, height);
        break;
    }
    case 6623: runner.PushInt(world.FindAreaContaining(coord)); break;
    case 6624:
        if (v[0] > 0) {
            world.SetFlashCount(v[0]);
        }
        break;
    case 6625: world.SetFlashCount(3); break;
    case 6626:
        if (v[0] > 0) {
            world.SetFlashPeriod(v[0]);
        }
        break;
    case 6627: world.SetFlashPeriod(50); break;
    case 6628: world.SetFlashForever(v[0] == 1); break;
    case 6629: world.FlashElement(v[0]); break;
    case 6630: world.FlashCategory(v[0]); break;
    case 6631: world.StopFlashing(); break;
    case 6632: world.SetElementsShown(v[0] == 1); break;
    case 6633: world.SetElementShown(v[0], v[1] == 1); break;
    case 6634: world.SetCategoryShown(v[0], v[1] == 1); break;
    case 6635: runner.PushInt(world.AreElementsShown() ? 1 : 0); break;
    case 6636: runner.PushInt(world.IsElementShown(v[0]) ? 1 : 0); break;
    case 6637: runner.PushInt(world.IsCategoryShown(v[0]) ? 1 : 0); break;
    case 6638: {
        const game::Coord position = game::Coord::FromPacked(v[1]);
        runner.PushInt(world.IsLoaded() && world.AreLabelsLoaded()
                           ? world.FindNearestElement(v[0], position.x, position.z)
                           : -1);
        break;
    }
    case 6639:
        if (world.IsLoaded() && world.AreLabelsLoaded()) {
            PushVisibleElement(runner, world, true);
        } else {
            PushPair(runner, -1, -1);
        }
        break;
    case 6640: PushVisibleElement(runner, world, false); break;
    case 6693:
    case 6694:
    case 6695:
    case 6696: {
        const tidemark::MapElementType* pType = tidemark::MapElementType::Get(v[0]);
        if (code == 6693) {
            runner.PushString(pType != nullptr ? pType->text : vmk::string());
        } else if (pType == nullptr) {
            runner.PushInt(0);
        } else {
            runner.PushInt(code == 6694 ? pType->textSize : code == 6695 ? pType->category : pType->sprite);
        }
        break;
    }
    case 6697: runner.PushInt(runner.m_hookMapPos.m_elementId); break;
    case 6698: runner.PushInt(runner.m_hookMapPos.m_first.ToPacked()); break;
    case 6699: runner.PushInt(runner.m_hookMapPos.m_second.ToPacked()); break;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    return CONTINUE;
}

} // namespace zun
