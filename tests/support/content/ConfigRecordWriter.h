#pragma once
// Named fields in, opcode bytes out: writers of the client's configuration
// records read one id at a time (content archive 2), from the record
// formats' opcode tables. As in EngineRecordWriter.h, each Append writes
// the opcodes of the fields that are set, in ascending opcode order, onto a
// RecordWriter (which may hold other opcodes before and take more after);
// ConfigRecord gives the finished record. Text fields are UTF-8 and written
// in the code page.
//
// Inventories use InvFields of EngineRecordWriter.h: the client's record
// is its opcode 2. Hit marks use HitmarkFields there: the client's record is
// its opcodes 1 to 14, 17 and 18 (16, 19 and 20 are the engine's own and
// would be read as other opcodes).
//
// ConfigArchive lays records into the archive's groups and serves it from
// memory, with groups that can be held back as not loaded.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/RecordFields.h"
#include "tests/support/content/RecordWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zun::testcontent {

// Enumerations (group 8).
struct EnumFields {
    std::optional<uint8_t> keyType, valueType;                                 // 1, 2
    std::optional<std::string> defaultString;                                  // 3
    std::optional<int32_t> defaultInt;                                         // 4
    std::optional<std::vector<std::pair<int32_t, std::string>>> stringEntries; // 5: at most 65535
    std::optional<std::vector<std::pair<int32_t, int32_t>>> intEntries;        // 6: at most 65535
};
void Append(RecordWriter& record, const EnumFields& fields);

// Var-bits (group 14): opcode 1 carries the three.
struct VarBitFields {
    struct Range {
        uint16_t baseVar = 0;
        uint8_t lowBit = 0;
        uint8_t highBit = 0;
    };
    std::optional<Range> range; // 1
};
void Append(RecordWriter& record, const VarBitFields& fields);

// Parameter types (group 11).
struct ParamTypeFields {
    std::optional<uint8_t> typeByte;          // 1: the code-page byte ('s' for strings)
    std::optional<int32_t> defaultInt;        // 2
    bool clearDefaultFlag = false;            // 4
    std::optional<std::string> defaultString; // 5
};
void Append(RecordWriter& record, const ParamTypeFields& fields);

// Parameter sets (group 34): each table is one opcode 249.
struct ParamSetFields {
    std::vector<std::vector<ParamEntry>> tables;
};
void Append(RecordWriter& record, const ParamSetFields& fields);

// Player variables (group 16).
struct VarPlayerFields {
    std::optional<uint16_t> clientCode; // 5
};
void Append(RecordWriter& record, const VarPlayerFields& fields);

// Client integer (group 19) and string (group 37) variables.
struct VarClientFields {
    bool persistent = false; // 2
};
void Append(RecordWriter& record, const VarClientFields& fields);

// Floor underlays (group 1).
struct FloorUnderlayFields {
    std::optional<uint32_t> colour; // 1: uint24
};
void Append(RecordWriter& record, const FloorUnderlayFields& fields);

// Floor overlays (group 4).
struct FloorOverlayFields {
    std::optional<uint32_t> colour;          // 1: uint24
    std::optional<uint8_t> texture;          // 2
    bool noOcclude = false;                  // 5
    std::optional<uint32_t> secondaryColour; // 7: uint24
    bool opcode8 = false;                    // 8
};
void Append(RecordWriter& record, const FloorOverlayFields& fields);

// The client's map elements (group 35); the engine's own record is
// MapElementFields of EngineRecordWriter.h.
struct ClientMapElementFields {
    struct Polygon {
        std::vector<std::pair<int16_t, int16_t>> points; // at most 255
        int32_t value = 0;
        std::vector<int32_t> ints;   // at most 255
        std::vector<uint8_t> bytes;  // one per point
    };
    std::optional<int32_t> sprite, altSprite;                 // 1, 2: big smart
    std::optional<std::string> text;                          // 3
    std::optional<uint32_t> textColour, secondColour;         // 4, 5: uint24
    std::optional<uint8_t> textSize;                          // 6
    std::optional<uint8_t> flags;                             // 7
    std::optional<uint8_t> opcode8Byte;                       // 8
    std::optional<std::string> options[5];                    // 10 to 14
    std::optional<Polygon> polygon;                           // 15
    bool opcode16 = false;                                    // 16
    std::optional<std::string> name;                          // 17
    std::optional<int32_t> opcode18Sprite;                    // 18: big smart
    std::optional<uint16_t> category;                         // 19
    std::optional<int32_t> opcode21Value, opcode22Value;      // 21, 22
    std::optional<std::array<uint8_t, 3>> opcode23Bytes;      // 23
    std::optional<std::array<int16_t, 2>> opcode24Values;     // 24
    std::optional<int32_t> opcode25Sprite;                    // 25: big smart
    std::optional<uint8_t> opcode28Byte, alignX, alignY;      // 28, 29, 30
};
void Append(RecordWriter& record, const ClientMapElementFields& fields);

// Sequences (group 12).
struct SeqFields {
    struct Frame {
        uint16_t delay = 0;
        uint16_t group = 0; // the high half of the frame id
        uint16_t index = 0; // the low half
    };
    std::optional<std::vector<Frame>> frames;                    // 1: at most 65535
    std::optional<uint16_t> loopOffset;                          // 2
    std::optional<std::vector<uint8_t>> maskLabels;              // 3
    bool extendsFootprint = false;                               // 4
    std::optional<uint8_t> priority;                             // 5
    std::optional<uint16_t> overrideSlot5, overrideSlot3;        // 6, 7
    std::optional<uint8_t> maxLoops;                             // 8
    std::optional<uint8_t> movingMode, standingMode, replayMode; // 9, 10, 11
    std::optional<std::vector<std::pair<uint16_t, uint16_t>>> overlayFrames; // 12: (group, index)
    std::optional<std::vector<uint32_t>> frameSounds;            // 13: uint24 each
    std::optional<int32_t> skeletalAnimId;                       // 14
    std::optional<std::vector<std::pair<uint16_t, uint32_t>>> skeletalSounds; // 15: (key frame, uint24)
    std::optional<std::pair<uint16_t, uint16_t>> skeletalRange;  // 16
    std::optional<std::vector<uint8_t>> skeletalMask;            // 17: bone groups
};
void Append(RecordWriter& record, const SeqFields& fields);
// A variant list (location opcodes 77 / 92, NPC opcodes 106 / 118): the
// form with a default id when `defaultId` is set. `ids` holds the n + 1 ids
// the record lists (at least one); 65535 stands for none.
struct VariantFields {
    uint16_t varBit = 0xFFFF;
    uint16_t varp = 0xFFFF;
    std::optional<uint16_t> defaultId;
    std::vector<uint16_t> ids;
};
// Colour or texture replacements (opcodes 40 / 41): (from, to) pairs.
using ReplacementPairs = std::vector<std::pair<uint16_t, uint16_t>>;

// Locations (group 6). Flags without a payload are bools; `contrast` is the
// byte (the record holds 5 x it), `groundFitBy256` the byte of opcode 81.
struct LocFields {
    std::optional<std::vector<std::pair<uint16_t, uint8_t>>> modelsWithShapes; // 1: at most 255
    std::optional<std::string> name;                                           // 2
    std::optional<std::vector<uint16_t>> models;                               // 5: at most 255
    std::optional<uint8_t> sizeX, sizeZ;                                       // 14, 15
    bool blocksNothing = false;                                                // 17
    bool rangeOpen = false;                                                    // 18
    std::optional<uint8_t> interactive;                                        // 19
    bool groundFitZero = false;                                                // 21
    bool shareLight = false;                                                   // 22
    bool wallBoxes = false;                                                    // 23
    std::optional<uint16_t> animId;                                            // 24
    bool blocksWalk = false;                                                   // 27
    std::optional<uint8_t> decorOffset;                                        // 28
    std::optional<int8_t> ambient;                                             // 29
    std::array<std::optional<std::string>, 5> options;                         // 30..34
    std::optional<int8_t> contrast;                                            // 39
    std::optional<ReplacementPairs> recolours, retextures;                     // 40, 41
    std::optional<uint16_t> category;                                          // 61
    bool mirror = false;                                                       // 62
    bool noWallShade = false;                                                  // 64
    std::optional<uint16_t> scaleX, scaleY, scaleZ;                            // 65, 66, 67
    std::optional<uint16_t> minimapSprite;                                     // 68
    std::optional<uint8_t> unused69;                                           // 69
    std::optional<int16_t> offsetX, offsetY, offsetZ;                          // 70, 71, 72
    bool keepInLowMemory = false;                                              // 73
    bool clearBlocking = false;                                                // 74
    std::optional<uint8_t> infoFlag;                                           // 75
    std::optional<VariantFields> variants;                                     // 77, or 92 with a default
    struct Sound {
        uint16_t id = 0;
        uint8_t range = 0;
    };
    std::optional<Sound> sound; // 78
    struct RandomSounds {
        uint16_t minDelay = 0;
        uint16_t maxDelay = 0;
        uint8_t range = 0;
        std::vector<uint16_t> ids; // at most 255
    };
    std::optional<RandomSounds> randomSounds;  // 79
    std::optional<uint8_t> groundFitBy256;     // 81
    std::optional<uint16_t> mapElement;        // 82
    bool noRandomStartFrame = false;           // 89
    std::vector<std::vector<ParamEntry>> params; // 249 each
};
void Append(RecordWriter& record, const LocFields& fields);

// NPCs (group 9). Flags without a payload are bools.
struct NpcFields {
    std::optional<std::vector<uint16_t>> models;       // 1: at most 255
    std::optional<std::string> name;                   // 2
    std::optional<uint8_t> size;                       // 12
    std::optional<uint16_t> readyAnim;                 // 13
    std::optional<uint16_t> walkAnim;                  // 14
    std::optional<uint16_t> turnNegAnim, turnPosAnim;  // 15, 16
    struct Walk {
        uint16_t walk = 0, back = 0, sideNeg = 0, sidePos = 0;
    };
    std::optional<Walk> walkAnims;                     // 17
    std::optional<uint16_t> category;                  // 18
    std::array<std::optional<std::string>, 5> options; // 30..34
    std::optional<ReplacementPairs> recolours, retextures; // 40, 41
    std::optional<std::vector<uint16_t>> headModels;   // 60: at most 255
    bool noMinimap = false;                            // 93
    std::optional<uint16_t> combatLevel;               // 95
    std::optional<uint16_t> scaleWidth, scaleHeight;   // 97, 98
    bool drawFirst = false;                            // 99
    std::optional<int8_t> ambient;                     // 100
    std::optional<int8_t> contrast;                    // 101: the byte (the record holds 5 x it)
    std::optional<uint16_t> headIcon;                  // 102
    std::optional<uint16_t> turnSpeed;                 // 103
    std::optional<VariantFields> variants;             // 106, or 118 with a default
    bool notInteractable = false;                      // 107
    bool fastTurnWalk = false;                         // 109
    bool follower = false;                             // 111
    std::vector<std::vector<ParamEntry>> params;       // 249 each
};
void Append(RecordWriter& record, const NpcFields& fields);
// Head bars (group 33).
struct HeadbarFields {
    std::optional<uint16_t> op1Value;             // 1
    std::optional<uint8_t> sortOrder;             // 2
    std::optional<uint8_t> replacePriority;       // 3
    bool fadeAtStart = false;                     // 4
    std::optional<uint16_t> showCycles;           // 5
    std::optional<uint8_t> op6Value;              // 6
    std::optional<int32_t> frontSprite;           // 7
    std::optional<int32_t> backSprite;            // 8
    std::optional<uint16_t> fadeStart;            // 11
    std::optional<uint8_t> width;                 // 14
    std::optional<uint8_t> fillInset;             // 15
};
void Append(RecordWriter& record, const HeadbarFields& fields);
// Objects (group 10). Opcodes in ascending order; each parameter table is
// one opcode 249.
struct ObjFields {
    struct Worn {
        uint16_t model = 0;
        uint8_t yOffset = 0;
    };
    struct CountVariant {
        uint16_t id = 0;
        uint16_t threshold = 0;
    };
    using ValuePairs = std::vector<std::pair<uint16_t, uint16_t>>;

    std::optional<uint16_t> modelId;                                   // 1
    std::optional<std::string> name;                                   // 2
    std::optional<uint16_t> viewZoom, viewAngleX, viewAngleY;          // 4, 5, 6
    std::optional<int16_t> viewOffsetX, viewOffsetY;                   // 7, 8
    std::optional<std::string> label;                                  // 9
    bool stackable = false;                                            // 11
    std::optional<int32_t> cost;                                       // 12
    bool members = false;                                              // 16
    std::optional<Worn> wornPrimary0;                                  // 23
    std::optional<uint16_t> wornSecondary0;                            // 24
    std::optional<Worn> wornPrimary1;                                  // 25
    std::optional<uint16_t> wornSecondary1;                            // 26
    std::array<std::optional<std::string>, 5> groundActions;           // 30-34
    std::array<std::optional<std::string>, 5> inventoryActions;        // 35-39
    std::optional<ValuePairs> recolours;                               // 40: at most 255
    std::optional<ValuePairs> retextures;                              // 41: at most 255
    std::optional<int8_t> defaultInventoryAction;                      // 42
    bool listed = false;                                               // 65
    std::optional<uint16_t> wornTertiary0, wornTertiary1;              // 78, 79
    std::optional<uint16_t> headPrimary0, headPrimary1;                // 90, 91
    std::optional<uint16_t> headSecondary0, headSecondary1;            // 92, 93
    std::optional<uint16_t> groundScriptArg;                           // 94
    std::optional<uint16_t> viewAngleZ;                                // 95
    std::optional<uint16_t> noteLinkId, noteTemplateId;                // 97, 98
    std::array<std::optional<CountVariant>, 10> countVariants;         // 100-109
    std::optional<uint16_t> scaleX, scaleY, scaleZ;                    // 110-112
    std::optional<int8_t> ambient;                                     // 113
    std::optional<int8_t> contrast;                                    // 114: the byte (the record holds it times 5)
    std::optional<uint8_t> wearerGroup;                                // 115
    std::optional<uint16_t> discardableLinkId, discardableTemplateId;  // 139, 140
    std::optional<uint16_t> markerLinkId, markerTemplateId;            // 148, 149
    std::vector<std::vector<ParamEntry>> params;                       // 249 each
};
void Append(RecordWriter& record, const ObjFields& fields);

// The customisation block of one worn object in a player appearance (server
// data, not a record): the flags byte, then per list present the slots byte
// (low 4 bits first slot, high 4 bits second, 15 none) and a u16 per slot
// that is not 15.
struct ObjCustomisationFields {
    struct Slots {
        uint8_t first = 15;
        uint8_t second = 15;
        uint16_t firstValue = 0;
        uint16_t secondValue = 0;
    };
    std::optional<Slots> colours;  // flags bit 0
    std::optional<Slots> textures; // flags bit 1
    uint8_t otherFlags = 0;        // further flag bits, which carry nothing
};
Bytes ObjCustomisationBlock(const ObjCustomisationFields& fields);

// The client's identity kits (group 3); the engine's own record is
// IdkFields of EngineRecordWriter.h.
struct ClientIdkFields {
    std::optional<uint8_t> bodyPart;                       // 1
    std::optional<std::vector<uint16_t>> models;           // 2: at most 255
    bool unselectable = false;                             // 3
    std::optional<ReplacementPairs> recolours, retextures; // 40, 41
    std::array<std::optional<uint16_t>, 5> headModels;     // 60..64
};
void Append(RecordWriter& record, const ClientIdkFields& fields);

// The client's effect animations (group 13); the engine's own record is
// EffectAnimFields of EngineRecordWriter.h.
struct ClientEffectAnimFields {
    std::optional<uint16_t> modelId, seqId;                  // 1, 2
    std::optional<uint16_t> scaleHorizontal, scaleVertical;  // 4, 5
    std::optional<uint16_t> rotation;                        // 6
    std::optional<uint8_t> ambient, contrast;                // 7, 8
    std::optional<ReplacementPairs> recolours, retextures;   // 40, 41
};
void Append(RecordWriter& record, const ClientEffectAnimFields& fields);

// The finished record of the fields.
template <class FIELDS>
Bytes ConfigRecord(const FIELDS& fields)
{
    return RecordOf(fields);
}

// The configuration archive served from memory:
//
//   ConfigArchive archive;
//   archive.Add(ConfigGroups::ENUM, 3, ConfigRecord(fields)).HoldBack(ConfigGroups::INV);
//   EnumType::SetProvider(archive.Open());   // the index is in
//   ...                                      // group 5 answers not loaded
//   archive.Release(ConfigGroups::INV);      // now it is served
class ConfigArchive {
public:
    static constexpr int32_t ARCHIVE = 2;

    ConfigArchive& Add(int32_t group, int32_t id, Bytes record);
    ArchiveBuilder& Builder() { return m_builder; }
    // The group is listed in the index but not served until Release.
    ConfigArchive& HoldBack(int32_t group);
    // Every container, the index's too, in this compression (unset: the
    // index in gzip, each group in its own): stored ones cost nothing to
    // make, for callers that make an archive for each of many runs.
    ConfigArchive& SetCompression(Compression compression);
    // Opens the archive with its index in.
    vmk::shared_ptr<tidemark::Xr4> Open();
    // Opens it and serves every group that is not held back: the archive
    // as a client has it once loading is over.
    vmk::shared_ptr<tidemark::Xr4> OpenLoaded();
    // Serves a held-back group to the requests waiting for it.
    void Release(int32_t group);
    MemoryLoader& Loader() { return m_loader; }

private:
    ArchiveBuilder m_builder;
    MemoryLoader m_loader;
    std::set<int32_t> m_heldBack;
    std::optional<Compression> m_compression;
};

} // namespace zun::testcontent
