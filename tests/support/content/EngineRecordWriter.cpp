#include "tests/support/content/EngineRecordWriter.h"

#include <stdexcept>
#include <string>

namespace zun::testcontent {

namespace {

void BigSmartOp(RecordWriter& record, uint8_t opcode, const std::optional<int32_t>& value)
{
    if (value) {
        record.Op(opcode).BigSmart(*value);
    }
}

void SubstitutionOp(RecordWriter& record, uint8_t opcode, const std::optional<std::vector<Substitution>>& list)
{
    if (!list) {
        return;
    }
    if (list->size() > 255) {
        throw std::out_of_range("substitution list of " + std::to_string(list->size()));
    }
    record.Op(opcode).U8(uint32_t(list->size()));
    for (const Substitution& entry : *list) {
        record.U16(entry.first).U16(entry.second);
    }
}

// Bytes read past by BAS opcodes 29 to 37, 55 and 56.
uint64_t BasSkipLength(uint8_t opcode)
{
    switch (opcode) {
    case 29:
    case 31:
    case 34:
    case 37:
        return 1;
    case 30:
    case 32:
    case 33:
    case 35:
    case 36:
        return 2;
    case 55:
        return 3;
    case 56:
        return 7;
    default:
        throw std::out_of_range("BAS opcode " + std::to_string(opcode) + " has no fixed skip");
    }
}

} // namespace

void Append(RecordWriter& record, const BasFields& f)
{
    if (f.value1a || f.value1b) {
        record.Op(1).BigSmart(f.value1a.value_or(-1)).BigSmart(f.value1b.value_or(-1));
    }
    const std::optional<int32_t>* low[] = {&f.value2, &f.value3, &f.value4, &f.value5,
                                           &f.value6, &f.value7, &f.value8, &f.value9};
    for (uint8_t i = 0; i < 8; ++i) {
        BigSmartOp(record, uint8_t(2 + i), *low[i]);
    }
    if (f.value26a || f.value26b) {
        record.Op(26).U8(f.value26a.value_or(0)).U8(f.value26b.value_or(0));
    }
    if (f.skipped27) {
        if (f.skipped27->size() % 2 != 0 || f.skipped27->size() > 510) {
            throw std::out_of_range("BAS opcode 27 skips pairs: " + std::to_string(f.skipped27->size()));
        }
        record.Op(27).U8(uint32_t(f.skipped27->size() / 2)).Raw(*f.skipped27);
    }
    if (f.skipped28) {
        record.Op(28).U8(uint32_t(f.skipped28->size())).Raw(*f.skipped28);
    }
    auto fixedSkip = [&](uint8_t opcode, const Bytes& bytes) {
        if (bytes.size() != BasSkipLength(opcode)) {
            throw std::out_of_range("BAS opcode " + std::to_string(opcode) + " skips " +
                                    std::to_string(BasSkipLength(opcode)) + " bytes");
        }
        record.Op(opcode).Raw(bytes);
    };
    for (const auto& [opcode, bytes] : f.skippedFixed) {
        if (opcode < 38) {
            fixedSkip(opcode, bytes);
        }
    }
    const std::optional<int32_t>* high[] = {&f.value38, &f.value39, &f.value40, &f.value41,
                                            &f.value42, &f.value43, &f.value44};
    for (uint8_t i = 0; i < 7; ++i) {
        BigSmartOp(record, uint8_t(38 + i), *high[i]);
    }
    if (f.value45) {
        record.Op(45).U16(*f.value45);
    }
    const std::optional<int32_t>* last[] = {&f.value46, &f.value47, &f.value48,
                                            &f.value49, &f.value50, &f.value51};
    for (uint8_t i = 0; i < 6; ++i) {
        BigSmartOp(record, uint8_t(46 + i), *last[i]);
    }
    if (f.weighted) {
        record.Op(52).U8(uint32_t(f.weighted->size()));
        for (const BasWeightedEntry& entry : *f.weighted) {
            record.BigSmart(entry.id).U8(entry.weight).U8(uint32_t(entry.values.size())).Raw(entry.values);
        }
    }
    if (f.clearFlag53) {
        record.Op(53);
    }
    if (f.value54a || f.value54b) {
        record.Op(54).U8(f.value54a.value_or(0)).U8(f.value54b.value_or(0));
    }
    for (const auto& [opcode, bytes] : f.skippedFixed) {
        if (opcode >= 38) {
            fixedSkip(opcode, bytes);
        }
    }
}

void Append(RecordWriter& record, const EffectAnimFields& f)
{
    BigSmartOp(record, 1, f.modelId);
    BigSmartOp(record, 2, f.animationId);
    if (f.scaleHorizontal) {
        record.Op(4).U16(*f.scaleHorizontal);
    }
    if (f.scaleVertical) {
        record.Op(5).U16(*f.scaleVertical);
    }
    if (f.rotationDegrees) {
        record.Op(6).U16(*f.rotationDegrees);
    }
    if (f.ambient) {
        record.Op(7).U8(uint8_t(*f.ambient));
    }
    if (f.skipped8) {
        record.Op(8).U8(*f.skipped8);
    }
    if (f.mode9) {
        record.Op(9);
    }
    if (f.flag10) {
        record.Op(10);
    }
    if (f.modeValue15) {
        record.Op(15).U16(*f.modeValue15);
    }
    if (f.modeValue16) {
        record.Op(16).I32(*f.modeValue16);
    }
    SubstitutionOp(record, 40, f.recolour);
    SubstitutionOp(record, 41, f.retexture);
    if (f.skipped44) {
        record.Op(44).U16(*f.skipped44);
    }
    if (f.skipped45) {
        record.Op(45).U16(*f.skipped45);
    }
    if (f.clearFlag46) {
        record.Op(46);
    }
}

void Append(RecordWriter& record, const HitmarkFields& f)
{
    BigSmartOp(record, 1, f.fontId);
    if (f.textColour) {
        record.Op(2).U24(*f.textColour);
    }
    BigSmartOp(record, 3, f.iconSpriteId);
    BigSmartOp(record, 4, f.leftSpriteId);
    BigSmartOp(record, 5, f.middleSpriteId);
    BigSmartOp(record, 6, f.rightSpriteId);
    if (f.scrollX) {
        record.Op(7).I16(*f.scrollX);
    }
    if (f.textFormat) {
        record.Op(8).String(*f.textFormat, true);
    }
    if (f.duration) {
        record.Op(9).U16(*f.duration);
    }
    if (f.scrollY) {
        record.Op(10).I16(*f.scrollY);
    }
    if (f.fadeStartZero) {
        record.Op(11);
    }
    if (f.value12) {
        record.Op(12).U8(*f.value12);
    }
    if (f.textOffsetY) {
        record.Op(13).I16(*f.textOffsetY);
    }
    if (f.fadeStart) {
        record.Op(14).U16(*f.fadeStart);
    }
    if (f.pair16) {
        record.Op(16).I16(f.pair16->first).I16(f.pair16->second);
    }
    if (f.transform) {
        const HitmarkTransform& t = *f.transform;
        if (t.ids.empty() || t.ids.size() > 256) {
            throw std::out_of_range("hitmark transform of " + std::to_string(t.ids.size()) + " ids");
        }
        record.Op(t.fallback ? 18 : 17).Id16(t.varBit).Id16(t.var);
        if (t.fallback) {
            record.Id16(*t.fallback);
        }
        record.U8(uint32_t(t.ids.size() - 1));
        for (int32_t id : t.ids) {
            record.Id16(id);
        }
    }
    if (f.value19) {
        record.Op(19).I16(*f.value19);
    }
    if (f.value20) {
        record.Op(20).I16(*f.value20);
    }
}

void Append(RecordWriter& record, const IdkFields& f)
{
    if (f.bodyPart) {
        record.Op(1).U8(*f.bodyPart);
    }
    if (f.modelIds) {
        if (f.modelIds->size() > 255) {
            throw std::out_of_range("identity kit of " + std::to_string(f.modelIds->size()) + " models");
        }
        record.Op(2).U8(uint32_t(f.modelIds->size()));
        for (int32_t model : *f.modelIds) {
            record.BigSmart(model);
        }
    }
    if (f.notSelectable) {
        record.Op(3);
    }
    SubstitutionOp(record, 40, f.recolour);
    SubstitutionOp(record, 41, f.retexture);
    if (f.recolourMask) {
        record.Op(44).U16(*f.recolourMask);
    }
    if (f.retextureMask) {
        record.Op(45).U16(*f.retextureMask);
    }
    for (uint8_t i = 0; i < 5; ++i) {
        BigSmartOp(record, uint8_t(60 + i), f.headModelIds[i]);
    }
}

void Append(RecordWriter& record, const InvFields& f)
{
    if (f.size) {
        record.Op(2).U16(*f.size);
    }
    if (f.pairs) {
        if (f.pairs->size() > 255) {
            throw std::out_of_range("inventory of " + std::to_string(f.pairs->size()) + " pairs");
        }
        record.Op(4).U8(uint32_t(f.pairs->size()));
        for (const auto& [key, value] : *f.pairs) {
            record.U16(key).U16(value);
        }
    }
}

void Append(RecordWriter& record, const WorldAreaFields& f)
{
    if (f.areaValue) {
        record.Op(2).U24(*f.areaValue);
    }
    for (const auto& [tile, linked] : f.links) {
        record.Op(3).U32(tile).U32(linked);
    }
    for (const auto& [tile, value] : f.tileValues) {
        record.Op(4).U32(tile).I32(value);
    }
}

void AppendParamBlock(RecordWriter& record, const std::vector<ParamEntry>& params)
{
    Bytes table;
    AppendParamTable(table, params);
    record.Op(249).Raw(table);
}

void Append(RecordWriter& record, const MapElementFields& f)
{
    BigSmartOp(record, 1, f.spriteId);
    BigSmartOp(record, 2, f.altSpriteId);
    if (f.text) {
        record.Op(3).String(*f.text);
    }
    if (f.textColourRgb) {
        record.Op(4).U24(*f.textColourRgb);
    }
    if (f.textSize) {
        record.Op(6).U8(*f.textSize);
    }
    if (f.flags7) {
        record.Op(7).U8(*f.flags7);
    }
    if (f.opText10) {
        record.Op(10).String(*f.opText10);
    }
    if (f.polygon) {
        const MapElementPolygonFields& p = *f.polygon;
        if (p.points.size() > 255 || p.coloursArgb.size() > 255 ||
            (!p.pointValues.empty() && p.pointValues.size() != p.points.size())) {
            throw std::out_of_range("map element polygon of " + std::to_string(p.points.size()) + " points");
        }
        record.Op(15).U8(uint32_t(p.points.size()));
        for (const auto& [x, y] : p.points) {
            record.I16(x).I16(y);
        }
        record.U32(p.fillArgb).U8(uint32_t(p.coloursArgb.size()));
        for (uint32_t colour : p.coloursArgb) {
            record.U32(colour);
        }
        for (size_t i = 0; i < p.points.size(); ++i) {
            record.U8(p.pointValues.empty() ? 0u : uint8_t(p.pointValues[i]));
        }
    }
    if (f.category) {
        record.Op(19).U16(*f.category);
    }
    if (f.op21Argb) {
        record.Op(21).U32(*f.op21Argb);
    }
    if (f.op23Values) {
        record.Op(23).U8((*f.op23Values)[0]).U8((*f.op23Values)[1]).U8((*f.op23Values)[2]);
    }
    if (f.op24) {
        record.Op(24).I16(f.op24->first).I16(f.op24->second);
    }
    if (f.variants) {
        const MapElementVariants& v = *f.variants;
        if (v.ids.empty() || v.ids.size() > 256) {
            throw std::out_of_range("map element variants of " + std::to_string(v.ids.size()) + " ids");
        }
        record.Op(v.fallback ? 27 : 26).Id16(v.varBit).Id16(v.varp);
        if (v.fallback) {
            record.Id16(*v.fallback);
        }
        record.U8(uint32_t(v.ids.size() - 1));
        for (int32_t id : v.ids) {
            record.Id16(id);
        }
    }
    if (f.params) {
        AppendParamBlock(record, *f.params);
    }
}

void Append(RecordWriter& record, const SeqGroupFields& f)
{
    if (f.transforms) {
        record.Op(2).Smart(uint32_t(f.transforms->size()));
        for (uint32_t transform : *f.transforms) {
            record.Smart(transform);
        }
    }
    if (f.op3) {
        record.Op(3).U8(f.op3->value).Smart(uint32_t(f.op3->entries.size()));
        for (const SeqGroupOp3Entry& entry : f.op3->entries) {
            record.Smart(entry.value).U8(entry.extra);
        }
    }
}

} // namespace zun::testcontent
