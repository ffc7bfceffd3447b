// Operations 6800-6854: the active location and the active ground object,
// read and selected by tile. A missing record, an unset location or tile,
// or an object that has gone (for its name) ends the script with status 1
// and a warning.

#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/WorldOpRanges.h"

namespace zun {

namespace {

constexpr int32_t NO_LOC_LAYER = 4;
// The layers searched for a location, in order: wall decoration, wall,
// ground decoration, scenery.
constexpr int32_t LOC_SEARCH_LAYERS[4] = {1, 0, 3, 2};

int32_t SelectLoc(ScriptRunnerImpl& runner, Client& client, int32_t packed, int32_t locId)
{
    game::Coord tile;
    if (!ToBuildArea(client, packed, tile)) {
        return 0;
    }
    for (const int32_t layer : LOC_SEARCH_LAYERS) {
        if (client.GetLocAt(tile.level, tile.x, tile.z, layer).m_id != locId) {
            continue;
        }
        vmk::shared_ptr<tidemark::LocType> pType = locId >= 0 ? tidemark::LocType::Get(locId) : nullptr;
        if (pType == nullptr) {
            return 0;
        }
        runner.m_activeLoc = LocInfo{tile.level, tile.x, tile.z, layer, std::move(pType)};
        return 1;
    }
    return 0;
}

int32_t SelectObj(ScriptRunnerImpl& runner, Client& client, int32_t packed, int32_t objId)
{
    game::Coord tile;
    if (!ToBuildArea(client, packed, tile)) {
        return 0;
    }
    for (const vmk::shared_ptr<GroundObject>& pObject : client.GetGroundObjList(tile.level, tile.x, tile.z)) {
        if (pObject->m_id == objId) {
            runner.SetActiveObj(tile, pObject);
            return 1;
        }
    }
    return 0;
}

} // namespace

int32_t RunActiveLocRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                          bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (!(code >= 6800 && code <= 6803) && !(code >= 6850 && code <= 6854)) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (code == 6803 || code == 6854) {
        int32_t v[2] = {};
        if (runner.PopInts(v, 2)) {
            runner.PushInt(code == 6803 ? SelectLoc(runner, *pClient, v[0], v[1]) : SelectObj(runner, *pClient, v[0], v[1]));
        }
        return CONTINUE;
    }
    const LocInfo& loc = runner.m_activeLoc;
    const vmk::shared_ptr<GroundObject> pObject = runner.m_activeObj.lock();
    switch (code) {
    case 6800:
    case 6802:
        if (loc.m_pType == nullptr) {
            FailWorldOp(runner, code, "Active location invalid");
        } else if (code == 6800) {
            runner.PushString(loc.m_pType->name);
        } else {
            runner.PushInt(loc.m_pType->id);
        }
        break;
    case 6801:
        if (loc.m_layer == NO_LOC_LAYER) {
            FailWorldOp(runner, code, "m_activeLoc.IsSet()");
        } else {
            runner.PushInt(PackWorld(*pClient, loc.m_level, loc.m_x, loc.m_z));
        }
        break;
    case 6850:
        if (pObject == nullptr) {
            FailWorldOp(runner, code, "Active object invalid");
        } else {
            const vmk::shared_ptr<tidemark::ObjType> pType = tidemark::ObjType::Get(pObject->m_id);
            runner.PushString(pType != nullptr ? pType->name : vmk::string());
        }
        break;
    case 6851:
        if (runner.m_activeObjCoord.level == -1) {
            FailWorldOp(runner, code, "m_activeObjCoord.IsSet()");
        } else {
            const game::Coord& tile = runner.m_activeObjCoord;
            runner.PushInt(PackWorld(*pClient, tile.level, tile.x, tile.z));
        }
        break;
    case 6852: runner.PushInt(pObject != nullptr ? pObject->m_id : -1); break;
    default: runner.PushInt(pObject != nullptr ? pObject->m_count : -1); break;
    }
    return CONTINUE;
}

} // namespace zun
