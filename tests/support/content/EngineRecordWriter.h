#pragma once
// Named fields in, opcode bytes out: writers of the engine's configuration
// records, from the record formats' opcode tables. Each Append writes the
// opcodes of the fields that are set, in ascending opcode order, onto a
// RecordWriter (which may already hold other opcodes, and may take more:
// Append twice repeats opcodes); EngineRecord gives the finished record.
// Fields hold stream values: where a record scales or maps a value, the
// field holds what the stream carries, and says so.

#include "tests/support/content/RecordFields.h"
#include "tests/support/content/RecordWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zun::testcontent {

// One (find, replace) pair of 16-bit values.
using Substitution = std::pair<uint16_t, uint16_t>;

// Base animation sets.
struct BasWeightedEntry {
    int32_t id = -1;              // big smart
    uint8_t weight = 0;
    std::vector<uint8_t> values;  // at most 255
};
struct BasFields {
    // Opcode 1 carries both; one left unset is written as -1.
    std::optional<int32_t> value1a, value1b;
    // Opcodes 2 to 9, 38 to 44 and 46 to 51: one big smart each.
    std::optional<int32_t> value2, value3, value4, value5, value6, value7, value8, value9;
    std::optional<int32_t> value38, value39, value40, value41, value42, value43, value44;
    std::optional<int32_t> value46, value47, value48, value49, value50, value51;
    std::optional<uint16_t> value45;
    // Opcodes 26 and 54 carry two bytes each (the record keeps them times
    // 4); one left unset is written as 0.
    std::optional<uint8_t> value26a, value26b, value54a, value54b;
    // Opcode 27: the bytes read past, an even count (the count byte is
    // half); opcode 28: the bytes read past (the count byte is their count).
    std::optional<Bytes> skipped27, skipped28;
    // Opcodes 29 to 37, 55 and 56 with the bytes read past: 1 (29, 31, 34,
    // 37), 2 (30, 32, 33, 35, 36), 3 (55) or 7 (56) bytes.
    std::map<uint8_t, Bytes> skippedFixed;
    // Opcode 52.
    std::optional<std::vector<BasWeightedEntry>> weighted;
    bool clearFlag53 = false;
};
void Append(RecordWriter& record, const BasFields& fields);

// Effect animations.
struct EffectAnimFields {
    std::optional<int32_t> modelId, animationId;           // 1, 2: big smarts
    std::optional<uint16_t> scaleHorizontal, scaleVertical; // 4, 5: 128 is a scale of 1
    std::optional<uint16_t> rotationDegrees;                // 6
    std::optional<int8_t> ambient;                          // 7: the record adds 64
    std::optional<uint8_t> skipped8;                        // 8
    bool mode9 = false;                                     // 9
    bool flag10 = false;                                    // 10
    std::optional<uint16_t> modeValue15;                    // 15
    std::optional<int32_t> modeValue16;                     // 16
    std::optional<std::vector<Substitution>> recolour;      // 40
    std::optional<std::vector<Substitution>> retexture;     // 41
    std::optional<uint16_t> skipped44, skipped45;           // 44, 45
    bool clearFlag46 = false;                               // 46
};
void Append(RecordWriter& record, const EffectAnimFields& fields);

// Hitmarks.
struct HitmarkTransform {
    int32_t varBit = -1;                // id16
    int32_t var = -1;                   // id16
    std::optional<int32_t> fallback;    // set: opcode 18, else 17
    std::vector<int32_t> ids;           // id16s, 1 to 256 of them
};
struct HitmarkFields {
    std::optional<int32_t> fontId;                  // 1: big smart
    std::optional<uint32_t> textColour;             // 2: 24-bit
    std::optional<int32_t> iconSpriteId;            // 3
    std::optional<int32_t> leftSpriteId;            // 4
    std::optional<int32_t> middleSpriteId;          // 5
    std::optional<int32_t> rightSpriteId;           // 6
    std::optional<int16_t> scrollX;                 // 7
    std::optional<std::string> textFormat;          // 8: UTF-8, with the leading 0
    std::optional<uint16_t> duration;               // 9
    std::optional<int16_t> scrollY;                 // 10
    bool fadeStartZero = false;                     // 11
    std::optional<uint8_t> value12;                 // 12
    std::optional<int16_t> textOffsetY;             // 13
    std::optional<uint16_t> fadeStart;              // 14
    std::optional<std::pair<int16_t, int16_t>> pair16; // 16
    std::optional<HitmarkTransform> transform;      // 17 or 18
    std::optional<int16_t> value19, value20;        // 19, 20
};
void Append(RecordWriter& record, const HitmarkFields& fields);

// Identity kits.
struct IdkFields {
    std::optional<uint8_t> bodyPart;                   // 1
    std::optional<std::vector<int32_t>> modelIds;      // 2: big smarts
    bool notSelectable = false;                        // 3
    std::optional<std::vector<Substitution>> recolour;  // 40
    std::optional<std::vector<Substitution>> retexture; // 41
    std::optional<uint16_t> recolourMask;              // 44
    std::optional<uint16_t> retextureMask;             // 45
    std::array<std::optional<int32_t>, 5> headModelIds; // 60 to 64: big smarts
};
void Append(RecordWriter& record, const IdkFields& fields);

// Inventories.
struct InvFields {
    std::optional<uint16_t> size;                                 // 2
    std::optional<std::vector<std::pair<uint16_t, uint16_t>>> pairs; // 4: (key, value)
};
void Append(RecordWriter& record, const InvFields& fields);

// World areas. Tiles are packed coordinates (PackCoord).
struct WorldAreaFields {
    std::optional<uint32_t> areaValue;                        // 2: 24-bit
    std::vector<std::pair<uint32_t, uint32_t>> links;         // 3 each: tile, linked tile
    std::vector<std::pair<uint32_t, int32_t>> tileValues;     // 4 each: tile, value
};
void Append(RecordWriter& record, const WorldAreaFields& fields);

// The parameter block (opcode 249) of map elements and quests: a parameter
// table (RecordFields.h) under its opcode.
void AppendParamBlock(RecordWriter& record, const std::vector<ParamEntry>& params);

// Map elements.
struct MapElementPolygonFields {
    std::vector<std::pair<int16_t, int16_t>> points;  // stream units (the record keeps them times 512)
    uint32_t fillArgb = 0;
    std::vector<uint32_t> coloursArgb;                // at most 255
    std::vector<int8_t> pointValues;                  // one per point; empty: zeros
};
struct MapElementVariants {
    int32_t varBit = -1;                // id16
    int32_t varp = -1;                  // id16
    std::optional<int32_t> fallback;    // set: opcode 27, else 26
    std::vector<int32_t> ids;           // id16s, 1 to 256 of them
};
struct MapElementFields {
    std::optional<int32_t> spriteId, altSpriteId;      // 1, 2: big smarts
    std::optional<std::string> text;                   // 3
    std::optional<uint32_t> textColourRgb;             // 4: 24-bit
    std::optional<uint8_t> textSize;                   // 6
    std::optional<uint8_t> flags7;                     // 7
    std::optional<std::string> opText10;               // 10
    std::optional<MapElementPolygonFields> polygon;    // 15
    std::optional<uint16_t> category;                  // 19
    std::optional<uint32_t> op21Argb;                  // 21
    std::optional<std::array<uint8_t, 3>> op23Values;  // 23
    std::optional<std::pair<int16_t, int16_t>> op24;   // 24: stream units
    std::optional<MapElementVariants> variants;        // 26 or 27
    std::optional<std::vector<ParamEntry>> params;     // 249
};
void Append(RecordWriter& record, const MapElementFields& fields);

// Sequence groups.
struct SeqGroupOp3Entry {
    uint32_t value;  // smart
    uint8_t extra;
};
struct SeqGroupOp3 {
    uint8_t value = 0;
    std::vector<SeqGroupOp3Entry> entries;  // smart count
};
struct SeqGroupFields {
    std::optional<std::vector<uint32_t>> transforms;  // 2: smart count, smart indices
    std::optional<SeqGroupOp3> op3;                   // 3: read past
};
void Append(RecordWriter& record, const SeqGroupFields& fields);

// The finished record of the fields.
template <class FIELDS>
Bytes EngineRecord(const FIELDS& fields)
{
    return RecordOf(fields);
}

} // namespace zun::testcontent
