// Operations 1500-1899 and 2500-2899: the component getters. Each exists
// twice: 1500-1899 read the chosen active component, 2500-2899 the
// component whose id the script pushed last (-1 or any other id that names
// no component stops the script with status 1). Two operations of the 2700
// hundred read the client's interface mounts instead.

#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "projects/etclient/script/ScriptComponentFrame.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerHost.h"

#include <utility>
#include <variant>

namespace zun {

namespace {

using namespace scriptcomponents;

constexpr int32_t BY_ID_OFFSET = 1000;
constexpr int32_t TARGET_MASK_SHIFT = 11;
constexpr int32_t TARGET_MASK_BITS = 0x3F;

// Codes of the active-component forms (the by-id forms are 1000 higher).
bool IsGetter(int32_t code)
{
    return (code >= 1500 && code <= 1505) || (code >= 1600 && code <= 1616) || (code >= 1700 && code <= 1702) ||
           (code >= 1707 && code <= 1709) || (code >= 1800 && code <= 1802);
}

int32_t PushIntResult(ScriptRunnerImpl& runner, int32_t value)
{
    runner.PushInt(value);
    return CONTINUE;
}

int32_t PushStringResult(ScriptRunnerImpl& runner, vmk::string text)
{
    runner.PushString(std::move(text));
    return CONTINUE;
}

int32_t RefuseCrm(ScriptRunnerImpl& runner, const char* why)
{
    runner.Fault(why);
    return STOP;
}

int32_t ReadCrmLabel(ScriptRunnerImpl& runner, const IfType& c, int32_t code)
{
    vmk::string name;
    if (!runner.PopString(name)) {
        return CONTINUE;
    }
    if (c.m_type != tidemark::IfTypes::CRMVIEW || c.m_pCrmView == nullptr) {
        return RefuseCrm(runner, "Calling cc_getcrm_string on a component not of type CRMVIEW, or one that failed to "
                                 "initialise.");
    }
    const CRMValue value = c.m_pCrmView->GetMeta(name);
    if (code == 1708) {
        const int32_t* pInt = std::get_if<int32_t>(&value);
        return PushIntResult(runner, pInt != nullptr ? *pInt : -1);
    }
    const vmk::string* pText = std::get_if<vmk::string>(&value);
    return PushStringResult(runner, pText != nullptr ? *pText : vmk::string());
}

int32_t ReadComponent(ScriptRunnerImpl& runner, const IfType& c, int32_t code, bool byId)
{
    switch (code) {
    case 1500: return PushIntResult(runner, c.m_resolvedX);
    case 1501: return PushIntResult(runner, c.m_resolvedY);
    case 1502: return PushIntResult(runner, c.m_resolvedWidth);
    case 1503: return PushIntResult(runner, c.m_resolvedHeight);
    case 1504: return PushIntResult(runner, c.m_hidden ? 1 : 0);
    case 1505: return PushIntResult(runner, c.m_layer);
    case 1600: return PushIntResult(runner, c.m_scrollX);
    case 1601: return PushIntResult(runner, c.m_scrollY);
    case 1602: return PushStringResult(runner, c.m_text);
    case 1603: return PushIntResult(runner, c.m_scrollWidth);
    case 1604: return PushIntResult(runner, c.m_scrollHeight);
    case 1605: return PushIntResult(runner, c.m_zoom);
    case 1606: return PushIntResult(runner, c.m_xAngle);
    case 1607: return PushIntResult(runner, c.m_zAngle);
    case 1608: return PushIntResult(runner, c.m_yAngle);
    case 1609: return PushIntResult(runner, c.m_transparency);
    case 1610: return PushIntResult(runner, c.m_secondTransparency);
    case 1611: return PushIntResult(runner, c.m_colour);
    case 1612: return PushIntResult(runner, c.m_secondColour);
    case 1613: return PushIntResult(runner, c.m_fillMode);
    case 1614: return PushIntResult(runner, c.m_modelTransparency ? 1 : 0);
    case 1615: return PushIntResult(runner, c.m_arcStart);
    case 1616: return PushIntResult(runner, c.m_arcEnd);
    case 1700: return PushIntResult(runner, c.m_objectId);
    case 1701: return PushIntResult(runner, c.m_objectId == -1 ? 0 : c.m_objectCount);
    case 1702: return PushIntResult(runner, c.m_subId);
    case 1707:
        // The by-id form also needs the view; the other answers 0 without.
        if (c.m_type != tidemark::IfTypes::CRMVIEW || (byId && c.m_pCrmView == nullptr)) {
            return RefuseCrm(runner, byId ? "Calling if_getcrm_hasresponse on a component not of type CRMVIEW, or "
                                            "one that failed to initialise."
                                          : "Calling cc_getcrm_hasresponse on a component not of type CRMVIEW.");
        }
        return PushIntResult(runner, c.m_pCrmView != nullptr &&
                                             c.m_pCrmView->GetLastSeenState() == CRMData::STATE_READY
                                         ? 1
                                         : 0);
    case 1708:
    case 1709: return ReadCrmLabel(runner, c, code);
    case 1800: {
        const int32_t events = runner.GetHost().GetComponentHost().GetComponentEvents(c);
        return PushIntResult(runner, (events >> TARGET_MASK_SHIFT) & TARGET_MASK_BITS);
    }
    case 1801: {
        int32_t op = 0;
        if (!runner.PopInt(op)) {
            return CONTINUE;
        }
        const bool inside = op >= 1 && size_t(op) <= c.m_options.size();
        return PushStringResult(runner, inside ? c.m_options[size_t(op - 1)] : vmk::string());
    }
    default: return PushStringResult(runner, c.m_name);
    }
}

} // namespace

int32_t RunComponentGetterRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                bool useSecondActive, bool componentFromStack);

int32_t RunComponentGetterRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)componentFromStack;
    const bool byId = code >= 2500;
    if (code == 2706) {
        return PushIntResult(runner, runner.GetHost().GetComponentHost().GetRootInterface());
    }
    ComponentPtr pComponent;
    if (byId) {
        int32_t id = -1;
        if (!runner.PopInt(id)) {
            return CONTINUE;
        }
        if (code == 2702) {
            return PushIntResult(runner, runner.GetHost().GetComponentHost().IsInterfaceMounted(id) ? 1 : 0);
        }
        const int32_t activeCode = code - BY_ID_OFFSET;
        if (!IsGetter(activeCode) || activeCode == 1702) {
            return UNKNOWN;
        }
        pComponent = FindComponent(id);
        if (pComponent == nullptr) {
            return StopWithoutComponent(runner);
        }
        return ReadComponent(runner, *pComponent, activeCode, true);
    }
    if (!IsGetter(code)) {
        return UNKNOWN;
    }
    pComponent = ActiveSlot(runner, useSecondActive);
    if (pComponent == nullptr) {
        return StopWithoutComponent(runner);
    }
    return ReadComponent(runner, *pComponent, code, false);
}

} // namespace zun
