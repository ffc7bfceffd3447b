#include "libs/game/kestrel5/config/meltype/MapElementType.h"

#include "libs/game/kestrel5/config/ConfigParamBlock.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<MapElementType>;

namespace {

using MapElementTypePool = MakeSharedPool<MapElementType, MapElementType::POOL_CAPACITY>;
using PolygonPool = MakeUniquePool<MapElementType::Polygon, MapElementType::Polygon::POOL_CAPACITY>;

int32_t FromMapElementId16(uint16_t value)
{
    return value == 0xFFFF ? -1 : int32_t(value);
}

// ARGB as carried, RGBA as kept.
uint32_t RgbaOfArgb(int32_t argb)
{
    return std::rotl(uint32_t(argb), 8);
}

uint32_t RgbaOfRgb(int32_t rgb)
{
    return (uint32_t(rgb) << 8) | 0xFFu;
}

} // namespace

vmk::shared_ptr<MapElementType> MapElementType::Create(ConfigTypeList* pList, int32_t id)
{
    return MapElementTypePool::Create(pList, id);
}

vmk::unique_ptr<MapElementType::Polygon> MapElementType::CreatePolygon()
{
    return PolygonPool::Create();
}

MapElementType::Polygon& MapElementType::EnsurePolygon()
{
    if (m_polygon.get() == nullptr) {
        m_polygon = CreatePolygon();
    }
    return *m_polygon;
}

const DataStatus* MapElementType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
    case 2:
    case 18:
    case 25: {
        const int32_t value = packet.GetBigSmart();
        if (!packet.HasFailed()) {
            switch (opcode) {
            case 1: m_spriteId = value; break;
            case 2: m_altSpriteId = value; break;
            case 18: m_op18Id = value; break;
            default: m_op25Id = value; break;
            }
        }
        break;
    }
    case 3:
    case 17:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: {
        vmk::string text;
        packet.GetString(text);
        if (packet.HasFailed()) {
            break;
        }
        if (opcode == 3) {
            m_text = std::move(text);
        } else if (opcode == 17) {
            m_op17Text = std::move(text);
        } else {
            if (m_opTexts.empty()) {
                m_opTexts.resize(5);
            }
            m_opTexts[size_t(opcode - 10)] = std::move(text);
        }
        break;
    }
    case 4:
    case 5: {
        const int32_t rgb = packet.GetUInt24();
        if (!packet.HasFailed()) {
            (opcode == 4 ? m_textColour : m_colour2) = RgbaOfRgb(rgb);
        }
        break;
    }
    case 6:
    case 28:
    case 29:
    case 30: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            switch (opcode) {
            case 6: m_textSize = value; break;
            case 28: m_op28Value = value; break;
            case 29: m_horizontalAlignment = value; break;
            default: m_verticalAlignment = value; break;
            }
        }
        break;
    }
    case 7: {
        const uint8_t flags = packet.GetUInt8();
        if (!packet.HasFailed()) {
            if ((flags & 1) == 0) {
                m_op7Flag0 = false;
            }
            if ((flags & 2) != 0) {
                m_op7Flag1 = true;
            }
        }
        break;
    }
    case 8: {
        const uint8_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_op8Flag = value == 1;
        }
        break;
    }
    case 9:
    case 20: {
        const int32_t varBit = FromMapElementId16(packet.GetUInt16());
        const int32_t varp = FromMapElementId16(packet.GetUInt16());
        const int32_t first = packet.GetInt32();
        const int32_t second = packet.GetInt32();
        if (packet.HasFailed()) {
            break;
        }
        if (opcode == 9) {
            m_varBitId = varBit;
            m_varpId = varp;
            m_varValueA = first;
            m_varValueB = second;
        } else {
            m_varBitId2 = varBit;
            m_varpId2 = varp;
            m_varValueC = first;
            m_varValueD = second;
        }
        break;
    }
    case 15:
        return DecodePolygon(packet);
    case 16:
        m_op16Flag = false;
        break;
    case 19: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_category = value;
        }
        break;
    }
    case 21:
    case 22: {
        const int32_t argb = packet.GetInt32();
        if (!packet.HasFailed()) {
            (opcode == 21 ? m_op21Colour : m_op22Colour) = RgbaOfArgb(argb);
        }
        break;
    }
    case 23: {
        const int32_t a = packet.GetUInt8();
        const int32_t b = packet.GetUInt8();
        const int32_t c = packet.GetUInt8();
        if (!packet.HasFailed()) {
            EnsurePolygon().m_op23Values = {a, b, c};
        }
        break;
    }
    case 24: {
        const int32_t x = packet.GetInt16();
        const int32_t y = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_op24X = x * COORD_SCALE;
            m_op24Y = y * COORD_SCALE;
        }
        break;
    }
    case 26:
    case 27:
        return DecodeVariants(packet, opcode == 27);
    case 249:
        if (const char* reason = DecodeParamBlock(packet, m_pShared)) {
            return Refuse(reason);
        }
        break;
    default:
        break;
    }
    return DataStatus::READY;
}

const DataStatus* MapElementType::DecodePolygon(CheckedPacket& packet)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    // Four bytes of point and one of point value each.
    if (!ListFits(packet, count, 5)) {
        return Refuse("outline longer than the bytes left");
    }
    vmk::vector<PolygonPoint> points(count);
    for (PolygonPoint& point : points) {
        point.x = packet.GetInt16() * COORD_SCALE;
        point.y = packet.GetInt16() * COORD_SCALE;
    }
    const uint32_t colour = RgbaOfArgb(packet.GetInt32());
    const uint32_t colourCount = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, uint64_t(colourCount) * 4 + count, 1)) {
        return Refuse("polygon colours longer than the bytes left");
    }
    vmk::Array<uint32_t> colours(colourCount);
    for (uint32_t i = 0; i < colourCount; ++i) {
        colours[i] = RgbaOfArgb(packet.GetInt32());
    }
    vmk::Array<int32_t> pointValues(count);
    for (uint32_t i = 0; i < count; ++i) {
        pointValues[i] = packet.GetInt8();
    }
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!points.empty() && points.front() == points.back()) {
        points.pop_back();
    }
    Polygon& polygon = EnsurePolygon();
    polygon.m_points = std::move(points);
    polygon.m_colour = colour;
    polygon.m_colours = std::move(colours);
    polygon.m_pointValues = std::move(pointValues);
    // The outline stays when it cannot be cut; the record ends here.
    if (const char* reason = ConvertPolygon(polygon.m_points, polygon.m_triangles)) {
        return Refuse(reason);
    }
    return DataStatus::READY;
}

const DataStatus* MapElementType::DecodeVariants(CheckedPacket& packet, bool withDefault)
{
    const int32_t varBit = FromMapElementId16(packet.GetUInt16());
    const int32_t varp = FromMapElementId16(packet.GetUInt16());
    const int32_t fallback = withDefault ? FromMapElementId16(packet.GetUInt16()) : -1;
    const uint32_t last = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, uint64_t(last) + 1, 2)) {
        return Refuse("variant list longer than the bytes left");
    }
    vmk::Array<int32_t> variants(uint64_t(last) + 2);
    for (uint32_t i = 0; i <= last; ++i) {
        variants[i] = FromMapElementId16(packet.GetUInt16());
    }
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    variants[last + 1] = fallback;
    m_varBitId = varBit;
    m_varpId = varp;
    m_variants = std::move(variants);
    return DataStatus::READY;
}

void MapElementType::PostDecode()
{
    if (m_polygon.get() == nullptr) {
        return;
    }
    Polygon& polygon = *m_polygon;
    for (const PolygonPoint& point : polygon.m_points) {
        const int32_t x = point.x / COORD_SCALE;
        const int32_t y = point.y / COORD_SCALE;
        polygon.m_min = {std::min(polygon.m_min[0], x), std::min(polygon.m_min[1], y)};
        polygon.m_max = {std::max(polygon.m_max[0], x), std::max(polygon.m_max[1], y)};
    }
}

} // namespace zun::game
