#include "tests/support/content/ConfigRecordWriter.h"

#include <stdexcept>

namespace zun::testcontent {

void Append(RecordWriter& record, const EnumFields& f)
{
    if (f.keyType) {
        record.Op(1).U8(*f.keyType);
    }
    if (f.valueType) {
        record.Op(2).U8(*f.valueType);
    }
    if (f.defaultString) {
        record.Op(3).String(*f.defaultString);
    }
    if (f.defaultInt) {
        record.Op(4).I32(*f.defaultInt);
    }
    if (f.stringEntries) {
        record.Op(5).U16(uint32_t(f.stringEntries->size()));
        for (const auto& [key, value] : *f.stringEntries) {
            record.I32(key).String(value);
        }
    }
    if (f.intEntries) {
        record.Op(6).U16(uint32_t(f.intEntries->size()));
        for (const auto& [key, value] : *f.intEntries) {
            record.I32(key).I32(value);
        }
    }
}

void Append(RecordWriter& record, const VarBitFields& f)
{
    if (f.range) {
        record.Op(1).U16(f.range->baseVar).U8(f.range->lowBit).U8(f.range->highBit);
    }
}

void Append(RecordWriter& record, const ParamTypeFields& f)
{
    if (f.typeByte) {
        record.Op(1).U8(*f.typeByte);
    }
    if (f.defaultInt) {
        record.Op(2).I32(*f.defaultInt);
    }
    if (f.clearDefaultFlag) {
        record.Op(4);
    }
    if (f.defaultString) {
        record.Op(5).String(*f.defaultString);
    }
}

void Append(RecordWriter& record, const ParamSetFields& f)
{
    for (const std::vector<ParamEntry>& table : f.tables) {
        Bytes bytes;
        AppendParamTable(bytes, table);
        record.Op(249).Raw(bytes);
    }
}

void Append(RecordWriter& record, const VarPlayerFields& f)
{
    if (f.clientCode) {
        record.Op(5).U16(*f.clientCode);
    }
}

namespace {

void AppendVariants(RecordWriter& record, uint8_t plainOpcode, uint8_t withDefaultOpcode, const VariantFields& v)
{
    if (v.ids.empty() || v.ids.size() > 256) {
        throw std::invalid_argument("a variant list holds 1 to 256 ids");
    }
    record.Op(v.defaultId ? withDefaultOpcode : plainOpcode).U16(v.varBit).U16(v.varp);
    if (v.defaultId) {
        record.U16(*v.defaultId);
    }
    record.U8(uint32_t(v.ids.size() - 1));
    for (uint16_t id : v.ids) {
        record.U16(id);
    }
}

void AppendPairs(RecordWriter& record, uint8_t opcode, const ReplacementPairs& pairs)
{
    record.Op(opcode).U8(uint32_t(pairs.size()));
    for (const auto& [from, to] : pairs) {
        record.U16(from).U16(to);
    }
}

void AppendParamTables(RecordWriter& record, const std::vector<std::vector<ParamEntry>>& tables)
{
    for (const std::vector<ParamEntry>& table : tables) {
        Bytes bytes;
        AppendParamTable(bytes, table);
        record.Op(249).Raw(bytes);
    }
}

} // namespace

void Append(RecordWriter& record, const LocFields& f)
{
    if (f.modelsWithShapes) {
        record.Op(1).U8(uint32_t(f.modelsWithShapes->size()));
        for (const auto& [model, shape] : *f.modelsWithShapes) {
            record.U16(model).U8(shape);
        }
    }
    if (f.name) {
        record.Op(2).String(*f.name);
    }
    if (f.models) {
        record.Op(5).U8(uint32_t(f.models->size()));
        for (uint16_t model : *f.models) {
            record.U16(model);
        }
    }
    if (f.sizeX) {
        record.Op(14).U8(*f.sizeX);
    }
    if (f.sizeZ) {
        record.Op(15).U8(*f.sizeZ);
    }
    if (f.blocksNothing) {
        record.Op(17);
    }
    if (f.rangeOpen) {
        record.Op(18);
    }
    if (f.interactive) {
        record.Op(19).U8(*f.interactive);
    }
    if (f.groundFitZero) {
        record.Op(21);
    }
    if (f.shareLight) {
        record.Op(22);
    }
    if (f.wallBoxes) {
        record.Op(23);
    }
    if (f.animId) {
        record.Op(24).U16(*f.animId);
    }
    if (f.blocksWalk) {
        record.Op(27);
    }
    if (f.decorOffset) {
        record.Op(28).U8(*f.decorOffset);
    }
    if (f.ambient) {
        record.Op(29).U8(uint8_t(*f.ambient));
    }
    for (size_t slot = 0; slot < f.options.size(); ++slot) {
        if (f.options[slot]) {
            record.Op(uint8_t(30 + slot)).String(*f.options[slot]);
        }
    }
    if (f.contrast) {
        record.Op(39).U8(uint8_t(*f.contrast));
    }
    if (f.recolours) {
        AppendPairs(record, 40, *f.recolours);
    }
    if (f.retextures) {
        AppendPairs(record, 41, *f.retextures);
    }
    if (f.category) {
        record.Op(61).U16(*f.category);
    }
    if (f.mirror) {
        record.Op(62);
    }
    if (f.noWallShade) {
        record.Op(64);
    }
    if (f.scaleX) {
        record.Op(65).U16(*f.scaleX);
    }
    if (f.scaleY) {
        record.Op(66).U16(*f.scaleY);
    }
    if (f.scaleZ) {
        record.Op(67).U16(*f.scaleZ);
    }
    if (f.minimapSprite) {
        record.Op(68).U16(*f.minimapSprite);
    }
    if (f.unused69) {
        record.Op(69).U8(*f.unused69);
    }
    if (f.offsetX) {
        record.Op(70).I16(*f.offsetX);
    }
    if (f.offsetY) {
        record.Op(71).I16(*f.offsetY);
    }
    if (f.offsetZ) {
        record.Op(72).I16(*f.offsetZ);
    }
    if (f.keepInLowMemory) {
        record.Op(73);
    }
    if (f.clearBlocking) {
        record.Op(74);
    }
    if (f.infoFlag) {
        record.Op(75).U8(*f.infoFlag);
    }
    if (f.variants && !f.variants->defaultId) {
        AppendVariants(record, 77, 92, *f.variants);
    }
    if (f.sound) {
        record.Op(78).U16(f.sound->id).U8(f.sound->range);
    }
    if (f.randomSounds) {
        record.Op(79).U16(f.randomSounds->minDelay).U16(f.randomSounds->maxDelay).U8(f.randomSounds->range);
        record.U8(uint32_t(f.randomSounds->ids.size()));
        for (uint16_t id : f.randomSounds->ids) {
            record.U16(id);
        }
    }
    if (f.groundFitBy256) {
        record.Op(81).U8(*f.groundFitBy256);
    }
    if (f.mapElement) {
        record.Op(82).U16(*f.mapElement);
    }
    if (f.noRandomStartFrame) {
        record.Op(89);
    }
    if (f.variants && f.variants->defaultId) {
        AppendVariants(record, 77, 92, *f.variants);
    }
    AppendParamTables(record, f.params);
}

void Append(RecordWriter& record, const ClientIdkFields& f)
{
    if (f.bodyPart) {
        record.Op(1).U8(*f.bodyPart);
    }
    if (f.models) {
        record.Op(2).U8(uint32_t(f.models->size()));
        for (uint16_t id : *f.models) {
            record.U16(id);
        }
    }
    if (f.unselectable) {
        record.Op(3);
    }
    if (f.recolours) {
        AppendPairs(record, 40, *f.recolours);
    }
    if (f.retextures) {
        AppendPairs(record, 41, *f.retextures);
    }
    for (size_t slot = 0; slot < f.headModels.size(); ++slot) {
        if (f.headModels[slot]) {
            record.Op(uint8_t(60 + slot)).U16(*f.headModels[slot]);
        }
    }
}

void Append(RecordWriter& record, const ClientEffectAnimFields& f)
{
    const std::pair<uint8_t, const std::optional<uint16_t>*> shorts[] = {
        {1, &f.modelId}, {2, &f.seqId}, {4, &f.scaleHorizontal}, {5, &f.scaleVertical}, {6, &f.rotation}};
    for (const auto& [opcode, pValue] : shorts) {
        if (*pValue) {
            record.Op(opcode).U16(**pValue);
        }
    }
    if (f.ambient) {
        record.Op(7).U8(*f.ambient);
    }
    if (f.contrast) {
        record.Op(8).U8(*f.contrast);
    }
    if (f.recolours) {
        AppendPairs(record, 40, *f.recolours);
    }
    if (f.retextures) {
        AppendPairs(record, 41, *f.retextures);
    }
}

void Append(RecordWriter& record, const NpcFields& f)
{
    auto list = [&record](uint8_t opcode, const std::vector<uint16_t>& ids) {
        record.Op(opcode).U8(uint32_t(ids.size()));
        for (uint16_t id : ids) {
            record.U16(id);
        }
    };
    if (f.models) {
        list(1, *f.models);
    }
    if (f.name) {
        record.Op(2).String(*f.name);
    }
    if (f.size) {
        record.Op(12).U8(*f.size);
    }
    if (f.readyAnim) {
        record.Op(13).U16(*f.readyAnim);
    }
    if (f.walkAnim) {
        record.Op(14).U16(*f.walkAnim);
    }
    if (f.turnNegAnim) {
        record.Op(15).U16(*f.turnNegAnim);
    }
    if (f.turnPosAnim) {
        record.Op(16).U16(*f.turnPosAnim);
    }
    if (f.walkAnims) {
        record.Op(17).U16(f.walkAnims->walk).U16(f.walkAnims->back).U16(f.walkAnims->sideNeg);
        record.U16(f.walkAnims->sidePos);
    }
    if (f.category) {
        record.Op(18).U16(*f.category);
    }
    for (size_t slot = 0; slot < f.options.size(); ++slot) {
        if (f.options[slot]) {
            record.Op(uint8_t(30 + slot)).String(*f.options[slot]);
        }
    }
    if (f.recolours) {
        AppendPairs(record, 40, *f.recolours);
    }
    if (f.retextures) {
        AppendPairs(record, 41, *f.retextures);
    }
    if (f.headModels) {
        list(60, *f.headModels);
    }
    if (f.noMinimap) {
        record.Op(93);
    }
    if (f.combatLevel) {
        record.Op(95).U16(*f.combatLevel);
    }
    if (f.scaleWidth) {
        record.Op(97).U16(*f.scaleWidth);
    }
    if (f.scaleHeight) {
        record.Op(98).U16(*f.scaleHeight);
    }
    if (f.drawFirst) {
        record.Op(99);
    }
    if (f.ambient) {
        record.Op(100).U8(uint8_t(*f.ambient));
    }
    if (f.contrast) {
        record.Op(101).U8(uint8_t(*f.contrast));
    }
    if (f.headIcon) {
        record.Op(102).U16(*f.headIcon);
    }
    if (f.turnSpeed) {
        record.Op(103).U16(*f.turnSpeed);
    }
    if (f.variants && !f.variants->defaultId) {
        AppendVariants(record, 106, 118, *f.variants);
    }
    if (f.notInteractable) {
        record.Op(107);
    }
    if (f.fastTurnWalk) {
        record.Op(109);
    }
    if (f.follower) {
        record.Op(111);
    }
    if (f.variants && f.variants->defaultId) {
        AppendVariants(record, 106, 118, *f.variants);
    }
    AppendParamTables(record, f.params);
}

void Append(RecordWriter& record, const VarClientFields& f)
{
    if (f.persistent) {
        record.Op(2);
    }
}

void Append(RecordWriter& record, const HeadbarFields& f)
{
    if (f.op1Value) {
        record.Op(1).U16(*f.op1Value);
    }
    if (f.sortOrder) {
        record.Op(2).U8(*f.sortOrder);
    }
    if (f.replacePriority) {
        record.Op(3).U8(*f.replacePriority);
    }
    if (f.fadeAtStart) {
        record.Op(4);
    }
    if (f.showCycles) {
        record.Op(5).U16(*f.showCycles);
    }
    if (f.op6Value) {
        record.Op(6).U8(*f.op6Value);
    }
    if (f.frontSprite) {
        record.Op(7).BigSmart(*f.frontSprite);
    }
    if (f.backSprite) {
        record.Op(8).BigSmart(*f.backSprite);
    }
    if (f.fadeStart) {
        record.Op(11).U16(*f.fadeStart);
    }
    if (f.width) {
        record.Op(14).U8(*f.width);
    }
    if (f.fillInset) {
        record.Op(15).U8(*f.fillInset);
    }
}

void Append(RecordWriter& record, const FloorUnderlayFields& f)
{
    if (f.colour) {
        record.Op(1).U24(*f.colour);
    }
}

void Append(RecordWriter& record, const FloorOverlayFields& f)
{
    if (f.colour) {
        record.Op(1).U24(*f.colour);
    }
    if (f.texture) {
        record.Op(2).U8(*f.texture);
    }
    if (f.noOcclude) {
        record.Op(5);
    }
    if (f.secondaryColour) {
        record.Op(7).U24(*f.secondaryColour);
    }
    if (f.opcode8) {
        record.Op(8);
    }
}

void Append(RecordWriter& record, const ClientMapElementFields& f)
{
    if (f.sprite) {
        record.Op(1).BigSmart(*f.sprite);
    }
    if (f.altSprite) {
        record.Op(2).BigSmart(*f.altSprite);
    }
    if (f.text) {
        record.Op(3).String(*f.text);
    }
    if (f.textColour) {
        record.Op(4).U24(*f.textColour);
    }
    if (f.secondColour) {
        record.Op(5).U24(*f.secondColour);
    }
    if (f.textSize) {
        record.Op(6).U8(*f.textSize);
    }
    if (f.flags) {
        record.Op(7).U8(*f.flags);
    }
    if (f.opcode8Byte) {
        record.Op(8).U8(*f.opcode8Byte);
    }
    for (uint8_t i = 0; i < 5; ++i) {
        if (f.options[i]) {
            record.Op(uint8_t(10 + i)).String(*f.options[i]);
        }
    }
    if (f.polygon) {
        const ClientMapElementFields::Polygon& p = *f.polygon;
        if (p.points.size() > 255 || p.ints.size() > 255 || p.bytes.size() != p.points.size()) {
            throw std::invalid_argument("a map element polygon holds at most 255 points, one byte each");
        }
        record.Op(15).U8(uint32_t(p.points.size()));
        for (const auto& [x, y] : p.points) {
            record.I16(x).I16(y);
        }
        record.I32(p.value).U8(uint32_t(p.ints.size()));
        for (int32_t value : p.ints) {
            record.I32(value);
        }
        for (uint8_t value : p.bytes) {
            record.U8(value);
        }
    }
    if (f.opcode16) {
        record.Op(16);
    }
    if (f.name) {
        record.Op(17).String(*f.name);
    }
    if (f.opcode18Sprite) {
        record.Op(18).BigSmart(*f.opcode18Sprite);
    }
    if (f.category) {
        record.Op(19).U16(*f.category);
    }
    if (f.opcode21Value) {
        record.Op(21).I32(*f.opcode21Value);
    }
    if (f.opcode22Value) {
        record.Op(22).I32(*f.opcode22Value);
    }
    if (f.opcode23Bytes) {
        record.Op(23).U8((*f.opcode23Bytes)[0]).U8((*f.opcode23Bytes)[1]).U8((*f.opcode23Bytes)[2]);
    }
    if (f.opcode24Values) {
        record.Op(24).I16((*f.opcode24Values)[0]).I16((*f.opcode24Values)[1]);
    }
    if (f.opcode25Sprite) {
        record.Op(25).BigSmart(*f.opcode25Sprite);
    }
    if (f.opcode28Byte) {
        record.Op(28).U8(*f.opcode28Byte);
    }
    if (f.alignX) {
        record.Op(29).U8(*f.alignX);
    }
    if (f.alignY) {
        record.Op(30).U8(*f.alignY);
    }
}

void Append(RecordWriter& record, const SeqFields& f)
{
    if (f.frames) {
        if (f.frames->size() > 0xFFFF) {
            throw std::invalid_argument("a sequence holds at most 65535 frames");
        }
        record.Op(1).U16(uint32_t(f.frames->size()));
        for (const SeqFields::Frame& frame : *f.frames) {
            record.U16(frame.delay);
        }
        for (const SeqFields::Frame& frame : *f.frames) {
            record.U16(frame.index);
        }
        for (const SeqFields::Frame& frame : *f.frames) {
            record.U16(frame.group);
        }
    }
    if (f.loopOffset) {
        record.Op(2).U16(*f.loopOffset);
    }
    if (f.maskLabels) {
        record.Op(3).U8(uint32_t(f.maskLabels->size()));
        for (uint8_t label : *f.maskLabels) {
            record.U8(label);
        }
    }
    if (f.extendsFootprint) {
        record.Op(4);
    }
    if (f.priority) {
        record.Op(5).U8(*f.priority);
    }
    if (f.overrideSlot5) {
        record.Op(6).U16(*f.overrideSlot5);
    }
    if (f.overrideSlot3) {
        record.Op(7).U16(*f.overrideSlot3);
    }
    if (f.maxLoops) {
        record.Op(8).U8(*f.maxLoops);
    }
    if (f.movingMode) {
        record.Op(9).U8(*f.movingMode);
    }
    if (f.standingMode) {
        record.Op(10).U8(*f.standingMode);
    }
    if (f.replayMode) {
        record.Op(11).U8(*f.replayMode);
    }
    if (f.overlayFrames) {
        record.Op(12).U8(uint32_t(f.overlayFrames->size()));
        for (const auto& frame : *f.overlayFrames) {
            record.U16(frame.second);
        }
        for (const auto& frame : *f.overlayFrames) {
            record.U16(frame.first);
        }
    }
    if (f.frameSounds) {
        record.Op(13).U8(uint32_t(f.frameSounds->size()));
        for (uint32_t sound : *f.frameSounds) {
            record.U24(sound);
        }
    }
    if (f.skeletalAnimId) {
        record.Op(14).I32(*f.skeletalAnimId);
    }
    if (f.skeletalSounds) {
        record.Op(15).U16(uint32_t(f.skeletalSounds->size()));
        for (const auto& [frame, sound] : *f.skeletalSounds) {
            record.U16(frame).U24(sound);
        }
    }
    if (f.skeletalRange) {
        record.Op(16).U16(f.skeletalRange->first).U16(f.skeletalRange->second);
    }
    if (f.skeletalMask) {
        record.Op(17).U8(uint32_t(f.skeletalMask->size()));
        for (uint8_t group : *f.skeletalMask) {
            record.U8(group);
        }
    }
}

namespace {

void AppendU16(RecordWriter& record, uint8_t opcode, const std::optional<uint16_t>& value)
{
    if (value) {
        record.Op(opcode).U16(*value);
    }
}

void AppendPairs(RecordWriter& record, uint8_t opcode, const std::optional<ObjFields::ValuePairs>& pairs)
{
    if (!pairs) {
        return;
    }
    if (pairs->size() > 255) {
        throw std::out_of_range("an object's colour or texture list holds at most 255 pairs");
    }
    record.Op(opcode).U8(uint32_t(pairs->size()));
    for (const auto& [from, to] : *pairs) {
        record.U16(from).U16(to);
    }
}

void AppendSlots(Bytes& out, const ObjCustomisationFields::Slots& slots)
{
    if (slots.first > 15 || slots.second > 15) {
        throw std::out_of_range("a customisation slot is four bits");
    }
    out.push_back(uint8_t(slots.first | slots.second << 4));
    if (slots.first != 15) {
        out.push_back(uint8_t(slots.firstValue >> 8));
        out.push_back(uint8_t(slots.firstValue));
    }
    if (slots.second != 15) {
        out.push_back(uint8_t(slots.secondValue >> 8));
        out.push_back(uint8_t(slots.secondValue));
    }
}

} // namespace

void Append(RecordWriter& record, const ObjFields& f)
{
    AppendU16(record, 1, f.modelId);
    if (f.name) {
        record.Op(2).String(*f.name);
    }
    AppendU16(record, 4, f.viewZoom);
    AppendU16(record, 5, f.viewAngleX);
    AppendU16(record, 6, f.viewAngleY);
    if (f.viewOffsetX) {
        record.Op(7).I16(*f.viewOffsetX);
    }
    if (f.viewOffsetY) {
        record.Op(8).I16(*f.viewOffsetY);
    }
    if (f.label) {
        record.Op(9).String(*f.label);
    }
    if (f.stackable) {
        record.Op(11);
    }
    if (f.cost) {
        record.Op(12).I32(*f.cost);
    }
    if (f.members) {
        record.Op(16);
    }
    if (f.wornPrimary0) {
        record.Op(23).U16(f.wornPrimary0->model).U8(f.wornPrimary0->yOffset);
    }
    AppendU16(record, 24, f.wornSecondary0);
    if (f.wornPrimary1) {
        record.Op(25).U16(f.wornPrimary1->model).U8(f.wornPrimary1->yOffset);
    }
    AppendU16(record, 26, f.wornSecondary1);
    for (uint8_t i = 0; i < 5; ++i) {
        if (f.groundActions[i]) {
            record.Op(uint8_t(30 + i)).String(*f.groundActions[i]);
        }
    }
    for (uint8_t i = 0; i < 5; ++i) {
        if (f.inventoryActions[i]) {
            record.Op(uint8_t(35 + i)).String(*f.inventoryActions[i]);
        }
    }
    AppendPairs(record, 40, f.recolours);
    AppendPairs(record, 41, f.retextures);
    if (f.defaultInventoryAction) {
        record.Op(42).U8(uint8_t(*f.defaultInventoryAction));
    }
    if (f.listed) {
        record.Op(65);
    }
    AppendU16(record, 78, f.wornTertiary0);
    AppendU16(record, 79, f.wornTertiary1);
    AppendU16(record, 90, f.headPrimary0);
    AppendU16(record, 91, f.headPrimary1);
    AppendU16(record, 92, f.headSecondary0);
    AppendU16(record, 93, f.headSecondary1);
    AppendU16(record, 94, f.groundScriptArg);
    AppendU16(record, 95, f.viewAngleZ);
    AppendU16(record, 97, f.noteLinkId);
    AppendU16(record, 98, f.noteTemplateId);
    for (uint8_t i = 0; i < 10; ++i) {
        if (f.countVariants[i]) {
            record.Op(uint8_t(100 + i)).U16(f.countVariants[i]->id).U16(f.countVariants[i]->threshold);
        }
    }
    AppendU16(record, 110, f.scaleX);
    AppendU16(record, 111, f.scaleY);
    AppendU16(record, 112, f.scaleZ);
    if (f.ambient) {
        record.Op(113).U8(uint8_t(*f.ambient));
    }
    if (f.contrast) {
        record.Op(114).U8(uint8_t(*f.contrast));
    }
    if (f.wearerGroup) {
        record.Op(115).U8(*f.wearerGroup);
    }
    AppendU16(record, 139, f.discardableLinkId);
    AppendU16(record, 140, f.discardableTemplateId);
    AppendU16(record, 148, f.markerLinkId);
    AppendU16(record, 149, f.markerTemplateId);
    for (const std::vector<ParamEntry>& table : f.params) {
        Bytes bytes;
        AppendParamTable(bytes, table);
        record.Op(249).Raw(bytes);
    }
}

Bytes ObjCustomisationBlock(const ObjCustomisationFields& f)
{
    Bytes out;
    out.push_back(uint8_t((f.colours ? 1 : 0) | (f.textures ? 2 : 0) | (f.otherFlags & ~3u)));
    if (f.colours) {
        AppendSlots(out, *f.colours);
    }
    if (f.textures) {
        AppendSlots(out, *f.textures);
    }
    return out;
}

ConfigArchive& ConfigArchive::Add(int32_t group, int32_t id, Bytes record)
{
    m_builder.AddFile(group, id, std::move(record));
    return *this;
}

ConfigArchive& ConfigArchive::HoldBack(int32_t group)
{
    m_heldBack.insert(group);
    return *this;
}

ConfigArchive& ConfigArchive::SetCompression(Compression compression)
{
    m_compression = compression;
    return *this;
}

vmk::shared_ptr<tidemark::Xr4> ConfigArchive::Open()
{
    if (m_compression.has_value()) {
        for (const auto& [group, content] : m_builder.Groups()) {
            m_builder.Group(group).compression = *m_compression;
        }
    }
    m_loader.AddArchive(ARCHIVE, m_builder, 6, m_compression.value_or(Compression::GZIP));
    for (int32_t group : m_heldBack) {
        m_loader.RemoveContainer(ARCHIVE, group);
    }
    m_loader.SetMasterIndexFromIndexes();
    int32_t error = 0;
    vmk::shared_ptr<tidemark::Xr4>* pSlot = m_loader.OpenArchive(ARCHIVE, false, false, false, &error);
    if (pSlot == nullptr || !*pSlot) {
        throw std::logic_error("the configuration archive is open already");
    }
    for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
        m_loader.Update();
    }
    if (!(*pSlot)->HasIndex()) {
        throw std::logic_error("the configuration archive's index did not arrive");
    }
    return *pSlot;
}

vmk::shared_ptr<tidemark::Xr4> ConfigArchive::OpenLoaded()
{
    vmk::shared_ptr<tidemark::Xr4> config = Open();
    config->RequestAllGroups();
    m_loader.Update();
    return config;
}

void ConfigArchive::Release(int32_t group)
{
    m_heldBack.erase(group);
    m_loader.SetContainer(ARCHIVE, group, m_builder.GroupContainer(group));
    m_loader.Update();
}

} // namespace zun::testcontent
