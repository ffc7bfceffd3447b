#include "tests/support/content/IfTypeWriter.h"

namespace zun::testcontent {

namespace {

void Put8(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
}

void Put16(Bytes& out, uint32_t value)
{
    AppendBig16(out, value & 0xFFFF);
}

void Put24(Bytes& out, uint32_t value)
{
    Put8(out, value >> 16);
    Put8(out, value >> 8);
    Put8(out, value);
}

void Put32(Bytes& out, int32_t value)
{
    AppendBig32(out, uint32_t(value));
}

void PutText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutHook(Bytes& out, const std::vector<IfHookArgument>& hook)
{
    Put8(out, uint32_t(hook.size()));
    for (const IfHookArgument& argument : hook) {
        if (const int32_t* pValue = std::get_if<int32_t>(&argument)) {
            Put8(out, 0);
            Put32(out, *pValue);
        } else {
            Put8(out, 1);
            PutText(out, std::get<std::string>(argument));
        }
    }
}

void PutNewerTypeBlock(Bytes& out, const IfNewerFields& f)
{
    switch (f.type) {
    case 0:
        Put16(out, f.scrollWidth);
        Put16(out, f.scrollHeight);
        Put8(out, f.noClickThrough);
        break;
    case 3:
        Put32(out, f.colour);
        Put8(out, f.filled);
        Put8(out, f.transparency);
        break;
    case 4:
        Put16(out, f.font);
        PutText(out, f.text);
        Put8(out, f.lineHeight);
        Put8(out, f.xAlignment);
        Put8(out, f.yAlignment);
        Put8(out, f.textShadow);
        Put32(out, f.colour);
        break;
    case 5:
        Put32(out, f.graphic);
        Put16(out, f.graphicAngle);
        Put8(out, f.tiling);
        Put8(out, f.transparency);
        Put8(out, f.outline);
        Put32(out, f.shadowColour);
        Put8(out, f.verticalFlip);
        Put8(out, f.horizontalFlip);
        break;
    case 6:
        Put16(out, f.modelId);
        Put16(out, uint16_t(f.modelXOffset));
        Put16(out, uint16_t(f.modelYOffset));
        Put16(out, f.xAngle);
        Put16(out, f.yAngle);
        Put16(out, f.zAngle);
        Put16(out, f.zoom);
        Put16(out, f.animation);
        Put8(out, f.orthographic);
        Put16(out, 0); // two bytes nobody reads
        if (f.widthMode != 0) {
            Put16(out, f.modelReferenceWidth);
        }
        if (f.heightMode != 0) {
            Put16(out, f.modelReferenceHeight);
        }
        break;
    case 9:
        Put8(out, f.lineWidth);
        Put32(out, f.colour);
        Put8(out, f.lineDirection);
        break;
    case 10:
        Put32(out, f.colour);
        Put8(out, f.filled);
        Put8(out, f.transparency);
        Put16(out, f.arcStart);
        Put16(out, f.arcEnd);
        if (f.filled != 1) {
            Put8(out, f.lineWidth);
        }
        break;
    default:
        break;
    }
}

void PutOlderInventoryOptions(Bytes& out, const IfOlderFields& f)
{
    for (const std::string& option : f.inventoryOptions) {
        PutText(out, option);
    }
}

} // namespace

Bytes WriteIfNewer(const IfNewerFields& f)
{
    Bytes out;
    Put8(out, 255);
    Put8(out, f.type);
    Put16(out, f.contentType);
    Put16(out, uint16_t(f.x));
    Put16(out, uint16_t(f.y));
    Put16(out, f.width);
    Put16(out, f.height);
    Put8(out, uint8_t(f.widthMode));
    Put8(out, uint8_t(f.heightMode));
    Put8(out, uint8_t(f.xMode));
    Put8(out, uint8_t(f.yMode));
    Put16(out, f.parent);
    Put8(out, f.hidden);
    PutNewerTypeBlock(out, f);
    Put24(out, f.flags);
    PutText(out, f.name);
    Put8(out, uint32_t(f.options.size()));
    for (const std::string& option : f.options) {
        PutText(out, option);
    }
    Put8(out, f.dragDeadZone);
    Put8(out, f.dragDeadTime);
    Put8(out, f.dragInPlace);
    PutText(out, f.targetVerb);
    int written = 0;
    for (const std::vector<IfHookArgument>& hook : f.hooks) {
        if (written++ >= f.listsWritten) {
            return out;
        }
        PutHook(out, hook);
    }
    for (const std::vector<int32_t>& trigger : f.triggers) {
        if (written++ >= f.listsWritten) {
            return out;
        }
        Put8(out, uint32_t(trigger.size()));
        for (int32_t id : trigger) {
            Put32(out, id);
        }
    }
    return out;
}

Bytes WriteIfOlder(const IfOlderFields& f)
{
    Bytes out;
    Put8(out, f.type);
    Put8(out, f.buttonType);
    Put16(out, f.contentType);
    Put16(out, uint16_t(f.x));
    Put16(out, uint16_t(f.y));
    Put16(out, f.width);
    Put16(out, f.height);
    Put8(out, f.transparency);
    Put16(out, f.parent);
    Put16(out, f.mouseOverComponent);
    Put8(out, uint32_t(f.conditions.size()));
    for (const auto& [comparator, value] : f.conditions) {
        Put8(out, comparator);
        Put16(out, value);
    }
    Put8(out, uint32_t(f.scripts.size()));
    for (const std::vector<uint16_t>& script : f.scripts) {
        Put16(out, uint32_t(script.size()));
        for (uint16_t word : script) {
            Put16(out, word);
        }
    }
    const uint8_t type = f.type;
    if (type == 0) {
        Put16(out, f.scrollHeight);
        Put8(out, f.hidden);
    }
    if (type == 1) {
        Put16(out, 0);
        Put8(out, 0);
    }
    if (type == 2) {
        for (uint8_t flag : f.inventoryFlags) {
            Put8(out, flag);
        }
        Put8(out, f.slotGapX);
        Put8(out, f.slotGapY);
        for (const std::optional<IfOlderSlot>& slot : f.slots) {
            Put8(out, slot.has_value() ? 1 : 0);
            if (slot.has_value()) {
                Put16(out, uint16_t(slot->x));
                Put16(out, uint16_t(slot->y));
                Put32(out, slot->graphic);
            }
        }
        PutOlderInventoryOptions(out, f);
    }
    if (type == 1 || type == 4) {
        Put8(out, f.xAlignment);
        Put8(out, f.yAlignment);
        Put8(out, f.lineHeight);
        Put16(out, f.font);
        Put8(out, f.textShadow);
        if (type == 4) {
            PutText(out, f.text);
            PutText(out, f.secondText);
        }
    }
    if (type == 3) {
        Put8(out, f.filled);
    }
    if (type == 1 || type == 3 || type == 4) {
        Put32(out, f.colour);
    }
    if (type == 3 || type == 4) {
        Put32(out, f.secondColour);
        Put32(out, f.mouseOverColour);
        Put32(out, f.secondMouseOverColour);
    }
    if (type == 5) {
        Put32(out, f.graphic);
        Put32(out, f.secondGraphic);
    }
    if (type == 6) {
        Put16(out, f.modelId);
        Put16(out, f.secondModelId);
        Put16(out, f.animation);
        Put16(out, f.secondAnimation);
        Put16(out, f.zoom);
        Put16(out, f.xAngle);
        Put16(out, f.yAngle);
    }
    if (type == 7) {
        Put8(out, f.xAlignment);
        Put16(out, f.font);
        Put8(out, f.textShadow);
        Put32(out, f.colour);
        Put16(out, f.slotGapX);
        Put16(out, f.slotGapY);
        Put8(out, f.inventoryTextFlag);
        PutOlderInventoryOptions(out, f);
    }
    if (type == 8) {
        PutText(out, f.text);
    }
    if (f.buttonType == 2 || type == 2) {
        PutText(out, f.targetVerb);
        PutText(out, f.targetName);
        Put16(out, f.targetMask);
    }
    if (f.buttonType == 1 || f.buttonType == 4 || f.buttonType == 5 || f.buttonType == 6) {
        PutText(out, f.buttonText);
    }
    return out;
}

} // namespace zun::testcontent
