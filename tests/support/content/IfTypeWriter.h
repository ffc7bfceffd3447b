#pragma once
// Named fields in, component file bytes out: writers of the two layouts of
// an interface component file (archive 3, one file per component), written
// from the format tables rather than from the client's decoder. Texts are
// ASCII and written as they are, each with its terminating 0.
//
//   IfNewerFields text;
//   text.type = 4;
//   text.text = "Hello";
//   archive.AddFile(group, 0, WriteIfNewer(text));

#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zun::testcontent {

// A hook argument: an integer (kind 0) or a text (kind 1).
using IfHookArgument = std::variant<int32_t, std::string>;

struct IfNewerFields {
    uint8_t type = 0;
    uint16_t contentType = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    int8_t widthMode = 0, heightMode = 0, xMode = 0, yMode = 0;
    uint16_t parent = 0xFFFF; // 65535: none
    uint8_t hidden = 0;       // bool byte as stored

    // Type blocks; only the fields of `type` are written.
    uint16_t scrollWidth = 0, scrollHeight = 0;
    uint8_t noClickThrough = 0;
    int32_t colour = 0;
    uint8_t filled = 0;
    uint8_t transparency = 0;
    uint16_t font = 0xFFFF;
    std::string text;
    uint8_t lineHeight = 0, xAlignment = 0, yAlignment = 0, textShadow = 0;
    int32_t graphic = -1;
    uint16_t graphicAngle = 0;
    uint8_t tiling = 0, outline = 0;
    int32_t shadowColour = 0;
    uint8_t verticalFlip = 0, horizontalFlip = 0;
    uint16_t modelId = 0xFFFF;
    int16_t modelXOffset = 0, modelYOffset = 0;
    uint16_t xAngle = 0, yAngle = 0, zAngle = 0, zoom = 0;
    uint16_t animation = 0xFFFF;
    uint8_t orthographic = 0;
    uint16_t modelReferenceWidth = 0, modelReferenceHeight = 0; // written when the mode is not 0
    uint8_t lineWidth = 1;
    uint8_t lineDirection = 0;
    uint16_t arcStart = 0, arcEnd = 0;

    // The common tail.
    uint32_t flags = 0; // 24 bits
    std::string name;
    std::vector<std::string> options;
    uint8_t dragDeadZone = 0, dragDeadTime = 0, dragInPlace = 0;
    std::string targetVerb;
    // In file order: the load hook, 1403, 1404, 1406, 1416, 1407, 1414,
    // 1415, 1408, 1409, 1412, 1400, 1411, 1402, 1401, 1405, 1410, 1417.
    std::array<std::vector<IfHookArgument>, 18> hooks;
    // Variables, inventories, stats.
    std::array<std::vector<int32_t>, 3> triggers;
    // How many of the 21 lists are written (the file ends after them).
    int listsWritten = 21;
};
Bytes WriteIfNewer(const IfNewerFields& fields);

struct IfOlderSlot {
    int16_t x = 0, y = 0;
    int32_t graphic = 0;
};

struct IfOlderFields {
    uint8_t type = 0;
    uint8_t buttonType = 0;
    uint16_t contentType = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    uint8_t transparency = 0;
    uint16_t parent = 0xFFFF;
    uint16_t mouseOverComponent = 0xFFFF;
    std::vector<std::pair<uint8_t, uint16_t>> conditions; // comparator, value
    std::vector<std::vector<uint16_t>> scripts;

    uint16_t scrollHeight = 0;
    uint8_t hidden = 0;
    std::array<uint8_t, 4> inventoryFlags = {}; // bytes as stored: bits 28, 30, 31, 29
    uint16_t slotGapX = 0, slotGapY = 0; // one byte each for inventories
    std::array<std::optional<IfOlderSlot>, 20> slots;
    std::array<std::string, 5> inventoryOptions;
    uint8_t inventoryTextFlag = 0; // type 7: bit 30
    uint8_t xAlignment = 0, yAlignment = 0, lineHeight = 0;
    uint16_t font = 0xFFFF;
    uint8_t textShadow = 0;
    std::string text, secondText;
    uint8_t filled = 0;
    int32_t colour = 0, secondColour = 0, mouseOverColour = 0, secondMouseOverColour = 0;
    int32_t graphic = -1, secondGraphic = -1;
    uint16_t modelId = 0xFFFF, secondModelId = 0xFFFF, animation = 0xFFFF, secondAnimation = 0xFFFF;
    uint16_t zoom = 0, xAngle = 0, yAngle = 0;
    std::string targetVerb, targetName;
    uint16_t targetMask = 0;
    std::string buttonText;
};
Bytes WriteIfOlder(const IfOlderFields& fields);

} // namespace zun::testcontent
