// Operations 1200-1299 (and 2200-2299): what a component's model shows, an
// object with its inventory view, an NPC or the local player's head. Each
// invalidates the component before it takes its operands.

#include "projects/etclient/script/ScriptComponentFrame.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerHost.h"

#include <limits>

namespace zun {

namespace {

using namespace scriptcomponents;

constexpr int32_t MODEL_TYPE_NPC = 2;
constexpr int32_t MODEL_TYPE_PLAYER_HEAD = 3;
constexpr int32_t NUMBER_MODE_NONE = 0;
constexpr int32_t NUMBER_MODE_SHOWN = 1;
constexpr int32_t NUMBER_MODE_ALWAYS = 3;
// The component size at which an object's icon zoom is used unscaled.
constexpr int64_t ICON_REFERENCE_SIZE = 32;

bool IsModelSetter(int32_t code)
{
    return code == 1200 || code == 1201 || code == 1202 || code == 1205 || code == 1212 || code == 1213;
}

// The icon zoom scaled for the component's size (truncating toward zero).
int32_t ScaleIconZoom(int32_t zoom, const IfType& component)
{
    int64_t scaled = zoom;
    if (component.m_modelReferenceWidth > 0) {
        scaled = int64_t(zoom) * ICON_REFERENCE_SIZE / component.m_modelReferenceWidth;
    } else if (component.m_width > 0) {
        scaled = int64_t(zoom) * ICON_REFERENCE_SIZE / component.m_width;
    }
    if (scaled > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (scaled < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(scaled);
}

int32_t ShowObject(ScriptRunnerImpl& runner, IfType& c, int32_t code)
{
    int32_t mode = NUMBER_MODE_SHOWN;
    if (code == 1213 && !runner.PopInt(mode)) {
        return CONTINUE;
    }
    int32_t v[2];
    if (!runner.PopInts(v, 2)) {
        return CONTINUE;
    }
    ScriptComponentHost::ObjectIcon icon;
    if (!runner.GetHost().GetComponentHost().GetObjectIcon(v[0], icon)) {
        runner.Fault("object without a record");
        return STOP;
    }
    c.m_objectId = v[0];
    c.m_objectCount = v[1];
    c.m_xAngle = icon.m_angleX;
    c.m_yAngle = icon.m_angleY;
    c.m_zAngle = icon.m_angleZ;
    c.m_modelXOffset = icon.m_offsetX;
    c.m_modelYOffset = icon.m_offsetY;
    switch (code) {
    case 1200: c.m_quantityMode = icon.m_stackable ? NUMBER_MODE_ALWAYS : NUMBER_MODE_SHOWN; break;
    case 1205: c.m_quantityMode = NUMBER_MODE_NONE; break;
    case 1212: c.m_quantityMode = NUMBER_MODE_ALWAYS; break;
    default: c.m_quantityMode = mode; break;
    }
    c.m_zoom = ScaleIconZoom(icon.m_zoom, c);
    return CONTINUE;
}

} // namespace

int32_t RunComponentModelRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                               bool useSecondActive, bool componentFromStack);

namespace {

int32_t ApplyModelSetter(ScriptRunnerImpl& runner, IfType& c, int32_t code, bool /*componentFromStack*/)
{
    ScriptComponentHost& host = runner.GetHost().GetComponentHost();
    host.InvalidateComponent(c);
    switch (code) {
    case 1201: {
        int32_t npc = -1;
        if (!runner.PopInt(npc)) {
            return CONTINUE;
        }
        c.m_modelType = MODEL_TYPE_NPC;
        c.m_modelId = npc;
        return CONTINUE;
    }
    case 1202: {
        int32_t key = 0;
        if (!host.GetLocalHeadModelKey(key)) {
            runner.Fault("no local player appearance for its head");
            return STOP;
        }
        c.m_modelType = MODEL_TYPE_PLAYER_HEAD;
        c.m_modelId = key;
        return CONTINUE;
    }
    default: return ShowObject(runner, c, code);
    }
}

} // namespace

int32_t RunComponentModelRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                               bool useSecondActive, bool componentFromStack)
{
    (void)script;
    if (!IsModelSetter(code)) {
        return UNKNOWN;
    }
    return OnTarget(runner, useSecondActive, componentFromStack, [&](IfType& c, const ComponentPtr&) {
        return ApplyModelSetter(runner, c, code, componentFromStack);
    });
}

} // namespace zun
