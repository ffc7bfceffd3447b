// Operations 1000-1199 (and their by-id forms 2000-2199): a component's
// layout (position, size, visibility, scrolling) and look (colours, fills,
// lines, graphics, models, text), its continue message and its CRM view.
// Changes that show are followed by an invalidation of the component; the
// flags and texts whose change is often a no-op invalidate only on change.

#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "projects/etclient/script/ScriptComponentFrame.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerHost.h"

#include <algorithm>
#include <utility>

namespace zun {

namespace {

using namespace scriptcomponents;

bool IsLayoutSetter(int32_t code)
{
    return code == 1000 || code == 1001 || code == 1003 || code == 1005 || code == 1006;
}

bool IsLookSetter(int32_t code)
{
    return code >= 1100 && code <= 1132;
}

// Scroll position in 0..(scroll size - layout size), the upper bound first:
// a scroll size below the layout size gives 0.
int32_t ClampScroll(int32_t value, int32_t scrollSize, int32_t layoutSize)
{
    const int64_t upper = int64_t(scrollSize) - int64_t(layoutSize);
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(value, upper)));
}

int32_t StartCrmView(ScriptRunnerImpl& runner, IfType& component)
{
    vmk::string key;
    if (!runner.PopString(key)) {
        return CONTINUE;
    }
    if (component.m_type != tidemark::IfTypes::CRMVIEW) {
        runner.Fault("CRM view on a component that is not a CRM view");
        return STOP;
    }
    const vmk::vector<uint8_t> bytes(key.begin(), key.end());
    tidemark::IfType::CreateCrmView(component, bytes, runner.GetHost().GetComponentHost().GetCrmUrlBuilder());
    return CONTINUE;
}

} // namespace

int32_t RunComponentLayoutRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                bool useSecondActive, bool componentFromStack);
int32_t RunComponentLookRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack);

namespace {

int32_t ApplyLayoutSetter(ScriptRunnerImpl& runner, IfType& c, int32_t code, bool componentFromStack)
{
    ScriptComponentHost& host = runner.GetHost().GetComponentHost();
    if (code == 1000 || code == 1001) {
        int32_t v[4];
        if (!runner.PopInts(v, 4)) {
            return CONTINUE;
        }
        if (code == 1000) {
            c.m_x = v[0];
            c.m_y = v[1];
            c.m_xMode = v[2];
            c.m_yMode = v[3];
        } else {
            c.m_width = v[0];
            c.m_height = v[1];
            c.m_widthMode = v[2];
            c.m_heightMode = v[3];
        }
        host.InvalidateComponent(c);
        host.LayoutComponent(c);
        // Only the by-id forms carry the change down a layer.
        if (componentFromStack && c.m_type == tidemark::IfTypes::LAYER) {
            host.LayoutComponentChildren(c);
        }
        return CONTINUE;
    }
    int32_t value = 0;
    if (!runner.PopInt(value)) {
        return CONTINUE;
    }
    switch (code) {
    case 1003:
        if (c.m_hidden != FlagOf(value)) {
            c.m_hidden = FlagOf(value);
            host.InvalidateComponent(c);
        }
        break;
    case 1005: c.m_noClickThrough = FlagOf(value); break;
    default: c.m_blocksWheel = FlagOf(value); break;
    }
    return CONTINUE;
}

} // namespace

int32_t RunComponentLayoutRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                bool useSecondActive, bool componentFromStack)
{
    (void)script;
    if (!IsLayoutSetter(code)) {
        return UNKNOWN;
    }
    return OnTarget(runner, useSecondActive, componentFromStack, [&](IfType& c, const ComponentPtr&) {
        return ApplyLayoutSetter(runner, c, code, componentFromStack);
    });
}

namespace {

int32_t ApplyLookSetter(ScriptRunnerImpl& runner, IfType& c, const ComponentPtr& pOwner, int32_t code,
                        bool componentFromStack)
{
    ScriptComponentHost& host = runner.GetHost().GetComponentHost();

    // The texts.
    switch (code) {
    case 1112:
    case 1129: {
        vmk::string text;
        if (!runner.PopString(text)) {
            return CONTINUE;
        }
        vmk::string& field = code == 1112 ? c.m_text : c.m_spriteUrl;
        if (field != text) {
            field = std::move(text);
            host.InvalidateComponent(c);
        }
        return CONTINUE;
    }
    case 1130: return StartCrmView(runner, c);
    case 1132: {
        vmk::string name;
        int32_t value = 0;
        if (!runner.PopString(name) || !runner.PopInt(value)) {
            return CONTINUE;
        }
        if (c.m_pCrmView != nullptr) {
            c.m_pCrmView->SetServerTarget(name, value);
        }
        return CONTINUE;
    }
    case 1121:
        host.SendContinue(pOwner);
        host.InvalidateComponent(c);
        return CONTINUE;
    default: break;
    }

    // The integers, in push order.
    static constexpr int32_t OPERANDS[33] = {
        2, 1, 1, 1, 1, 1, 1, 1, 1, 6, // 1100-1109
        1, 1, 0, 1, 3, 1, 1, 1, 1, 1, // 1110-1119
        2, 0, 1, 1, 1, 1, 1, 1, 2, 0, // 1120-1129
        0, 2, 0};                     // 1130-1132
    int32_t v[6];
    if (!runner.PopInts(v, OPERANDS[code - 1100])) {
        return CONTINUE;
    }
    bool invalidate = true;
    switch (code) {
    case 1100:
        c.m_scrollX = ClampScroll(v[0], c.m_scrollWidth, c.m_resolvedWidth);
        c.m_scrollY = ClampScroll(v[1], c.m_scrollHeight, c.m_resolvedHeight);
        host.RedrawScrolled(c);
        invalidate = false;
        break;
    case 1101: c.m_colour = v[0]; break;
    case 1102: c.m_filled = FlagOf(v[0]); break;
    case 1103: c.m_transparency = v[0]; break;
    case 1104: c.m_lineWidth = v[0]; break;
    case 1105: c.m_graphic = v[0]; break;
    case 1106: c.m_graphicAngle = v[0]; break;
    case 1107: c.m_tiling = FlagOf(v[0]); break;
    case 1108:
        c.m_modelType = 1;
        c.m_modelId = v[0];
        break;
    case 1109:
        c.m_modelXOffset = v[0];
        c.m_modelYOffset = v[1];
        c.m_xAngle = v[2];
        c.m_yAngle = v[3];
        c.m_zAngle = v[4];
        c.m_zoom = v[5];
        break;
    case 1110:
        // The running animation keeps its frame when set again.
        if (c.m_animation == v[0]) {
            invalidate = false;
            break;
        }
        c.m_animation = v[0];
        c.m_animationFrame = 0;
        c.m_frameTime = 0;
        break;
    case 1111: c.m_orthographic = FlagOf(v[0]); break;
    case 1113: c.m_font = v[0]; break;
    case 1114:
        c.m_xAlignment = v[0];
        c.m_yAlignment = v[1];
        c.m_lineHeight = v[2];
        break;
    case 1115: c.m_textShadow = FlagOf(v[0]); break;
    case 1116: c.m_outline = v[0]; break;
    case 1117: c.m_shadowColour = v[0]; break;
    case 1118: c.m_verticalFlip = FlagOf(v[0]); break;
    case 1119: c.m_horizontalFlip = FlagOf(v[0]); break;
    case 1120:
        c.m_scrollWidth = v[0];
        c.m_scrollHeight = v[1];
        host.InvalidateComponent(c);
        if (componentFromStack && c.m_type == tidemark::IfTypes::LAYER) {
            host.LayoutComponentChildren(c);
        }
        invalidate = false;
        break;
    case 1122: c.m_secondGraphic = v[0]; break;
    case 1123: c.m_secondColour = v[0]; break;
    case 1124: c.m_secondTransparency = v[0]; break;
    case 1125:
        if (v[0] < 0 || v[0] > 2) {
            invalidate = false;
            break;
        }
        c.m_fillMode = v[0];
        break;
    case 1126:
        c.m_lineDirection = FlagOf(v[0]);
        invalidate = false;
        break;
    case 1127:
        c.m_modelTransparency = FlagOf(v[0]);
        invalidate = false;
        break;
    case 1128:
        c.m_arcStart = v[0];
        c.m_arcEnd = v[1];
        invalidate = false;
        break;
    case 1131:
        if (c.m_pCrmView != nullptr) {
            c.m_pCrmView->SetFont(v[0], v[1]);
        }
        invalidate = false;
        break;
    default: return UNKNOWN;
    }
    if (invalidate) {
        host.InvalidateComponent(c);
    }
    return CONTINUE;
}

} // namespace

int32_t RunComponentLookRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack)
{
    (void)script;
    if (!IsLookSetter(code)) {
        return UNKNOWN;
    }
    return OnTarget(runner, useSecondActive, componentFromStack, [&](IfType& c, const ComponentPtr& pOwner) {
        return ApplyLookSetter(runner, c, pOwner, code, componentFromStack);
    });
}

} // namespace zun
