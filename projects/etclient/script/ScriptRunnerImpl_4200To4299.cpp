// Operations 4200-4213: object records (name, options, value, stacking,
// members flag, noted and placeholder forms, the default inventory option)
// and the client's object search by name. Ids come from content: an id
// the object table has no record for gives the neutral answer (empty text,
// 0, the id itself, -1) instead of reading a record that is not there.

#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

namespace zun {

namespace obj_range {
namespace {

// The record of an id, or null for an id outside the table.
vmk::shared_ptr<tidemark::ObjType> FindObject(int32_t id)
{
    if (id < 0 || id >= tidemark::ObjType::GetCount()) {
        return nullptr;
    }
    return tidemark::ObjType::Get(id);
}

// The other form of a linked pair: `link` when the record is the one
// without a template (wantTemplate false) or with one (true).
int32_t LinkedForm(int32_t id, int32_t link, int32_t templateId, bool wantTemplate)
{
    const bool matches = wantTemplate ? templateId >= 0 : templateId == -1;
    return matches && link >= 0 ? link : id;
}

} // namespace
} // namespace obj_range

int32_t RunObjRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                    bool componentFromStack);

int32_t RunObjRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                    bool componentFromStack)
{
    using namespace obj_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (code < 4200 || code > 4213) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = runner.GetHost().GetClient();
    int32_t v[2] = {};
    switch (code) {
    case 4210: {
        vmk::string query;
        if (!runner.PopInt(v[0]) || !runner.PopString(query)) {
            return CONTINUE;
        }
        if (pClient == nullptr) {
            runner.PushInt(0);
            return CONTINUE;
        }
        // The walk looks at every object: each one counts against the
        // script's budget.
        pClient->FindObjectsByName(query, v[0] == 1, [&runner] { runner.Charge(1); });
        runner.PushInt(pClient->GetObjectSearchCount());
        return CONTINUE;
    }
    case 4211:
        runner.PushInt(pClient != nullptr ? pClient->NextObjectSearchResult() : -1);
        return CONTINUE;
    case 4212:
        if (pClient != nullptr) {
            pClient->RewindObjectSearch();
        }
        return CONTINUE;
    case 4201:
    case 4202: {
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        const vmk::shared_ptr<tidemark::ObjType> pObject = FindObject(v[0]);
        if (pObject == nullptr || v[1] < 1 || v[1] > 5) {
            runner.PushString({});
            return CONTINUE;
        }
        const std::string_view option =
            code == 4201 ? pObject->GetGroundAction(v[1] - 1) : pObject->GetInventoryAction(v[1] - 1);
        runner.PushString(vmk::string(option));
        return CONTINUE;
    }
    default: break;
    }

    if (!runner.PopInt(v[0])) {
        return CONTINUE;
    }
    const int32_t id = v[0];
    const vmk::shared_ptr<tidemark::ObjType> pObject = FindObject(id);
    if (code == 4200) {
        runner.PushString(pObject != nullptr ? pObject->name : vmk::string());
        return CONTINUE;
    }
    int32_t result = 0;
    if (pObject == nullptr) {
        // Forms answer the id itself, the default option -1, the rest 0.
        result = code == 4213 ? -1 : (code >= 4205 && code != 4207 ? id : 0);
        runner.PushInt(result);
        return CONTINUE;
    }
    const tidemark::ObjType& object = *pObject;
    switch (code) {
    case 4203: result = object.cost; break;
    case 4204: result = object.stackable == 1 ? 1 : 0; break;
    case 4205: result = LinkedForm(id, object.noteLinkId, object.noteTemplateId, false); break;
    case 4206: result = LinkedForm(id, object.noteLinkId, object.noteTemplateId, true); break;
    case 4207: result = object.members ? 1 : 0; break;
    case 4208: result = LinkedForm(id, object.markerLinkId, object.markerTemplateId, false); break;
    case 4209: result = LinkedForm(id, object.markerLinkId, object.markerTemplateId, true); break;
    case 4213: {
        const int32_t index = object.GetDefaultInvOpIndex();
        result = index >= 0 ? index + 1 : -1;
        break;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    runner.PushInt(result);
    return CONTINUE;
}

} // namespace zun
