#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLocElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"

#include <algorithm>

namespace zun::tidemark {

bool HasMapElement(const LocType& type)
{
    if (type.multiLocs.empty()) {
        return type.mapElement != -1;
    }
    for (const int32_t variant : type.multiLocs) {
        if (variant != -1 && LocType::Get(variant)->mapElement != -1) {
            return true;
        }
    }
    return false;
}

RenderedMapSquare::RenderedMapSquare(int32_t mapSquareX, int32_t mapSquareZ, uint32_t backgroundColour,
                                     vmk::shared_ptr<const MapFontTable> pFonts)
    : m_mapSquareX(mapSquareX)
    , m_mapSquareZ(mapSquareZ)
    , m_backgroundColour(backgroundColour)
    , m_pFonts(std::move(pFonts))
{
}

RenderedMapSquare::~RenderedMapSquare() = default;

void RenderedMapSquare::SetSquareData(vmk::shared_ptr<MapSquareData> pSquareData,
                                      const vmk::vector<vmk::shared_ptr<MapIconElement>>& icons)
{
    m_locElements.clear();
    m_locElementsMade = false;
    m_pSquareData = std::move(pSquareData);
    AddIconElements(icons);
}

void RenderedMapSquare::SetZoneData(const vmk::vector<vmk::shared_ptr<MapZoneData>>& zones,
                                    const vmk::vector<vmk::shared_ptr<MapIconElement>>& icons)
{
    m_locElements.clear();
    m_locElementsMade = false;
    for (const vmk::shared_ptr<MapZoneData>& pZone : zones) {
        if (pZone->GetMapSquareX() == m_mapSquareX && pZone->GetMapSquareZ() == m_mapSquareZ) {
            m_zoneData.push_back(pZone);
        }
    }
    AddIconElements(icons);
}

void RenderedMapSquare::AddIconElements(const vmk::vector<vmk::shared_ptr<MapIconElement>>& icons)
{
    for (const vmk::shared_ptr<MapIconElement>& pIcon : icons) {
        const game::Coord& coord = pIcon->GetMapCoord();
        if ((coord.x >> 6) != m_mapSquareX || (coord.z >> 6) != m_mapSquareZ) {
            continue;
        }
        // Ids from content may lie past the type list: such icons show
        // nothing.
        const MapElementType* pType = MapElementType::Get(pIcon->GetElementId());
        if (pType == nullptr || !pType->onWorldMap) {
            continue;
        }
        m_iconElements.push_back(
            vmk::make_shared<MapIconElement>(coord, coord, pIcon->GetElementId(), CreateLabel(*pType)));
    }
}

bool RenderedMapSquare::HasNothingToPaint() const
{
    if (m_pSquareData && !m_pSquareData->HasFailed()) {
        return false;
    }
    return std::all_of(m_zoneData.begin(), m_zoneData.end(),
                       [](const vmk::shared_ptr<MapZoneData>& pZone) { return pZone->HasFailed(); });
}

bool RenderedMapSquare::LoadAreaData(Xr4& mapData, zun::ErrorInfo& error)
{
    if (m_pSquareData) {
        if (m_pSquareData->HasFailed()) {
            m_locElements.clear();
            m_locElementsMade = false;
            return false;
        }
        m_pSquareData->LoadAreaEntry(mapData, error);
        if (!m_pSquareData->IsLoaded()) {
            if (m_pSquareData->HasFailed()) {
                m_locElements.clear();
                m_locElementsMade = false;
            }
            return false;
        }
        if (!m_locElementsMade) {
            m_locElements.clear();
            CreateLocElements(*m_pSquareData, 0, 0, 64, 64);
            m_locElementsMade = true;
        }
        return true;
    }
    for (const vmk::shared_ptr<MapZoneData>& pZone : m_zoneData) {
        if (pZone->HasFailed()) {
            continue;
        }
        pZone->LoadAreaEntry(mapData, error);
        if (error.HasError()) {
            m_locElements.clear();
            m_locElementsMade = false;
            return false;
        }
    }
    int32_t failed = 0;
    for (const vmk::shared_ptr<MapZoneData>& pZone : m_zoneData) {
        if (pZone->HasFailed()) {
            ++failed;
        } else if (!pZone->IsLoaded()) {
            return false;
        }
    }
    // Made again when a zone has failed since: without its elements.
    if (m_locElementsMade && failed == m_locElementsFailedZones) {
        return true;
    }
    m_locElements.clear();
    m_locElementsMade = true;
    m_locElementsFailedZones = failed;
    for (const vmk::shared_ptr<MapZoneData>& pZone : m_zoneData) {
        if (!pZone->HasFailed()) {
            CreateLocElements(*pZone, pZone->GetMapZoneX() * 8, pZone->GetMapZoneZ() * 8, 8, 8);
        }
    }
    return true;
}

void RenderedMapSquare::CreateLocElements(const MapData& data, int32_t x0, int32_t z0, int32_t width, int32_t height)
{
    for (int32_t x = x0; x < x0 + width; ++x) {
        for (int32_t z = z0; z < z0 + height; ++z) {
            const int32_t pos = x * 64 + z;
            bool found = false;
            for (int32_t level = 0; level < data.GetLevelCount() && !found; ++level) {
                for (const MapTileLoc& loc : data.GetLocs(level, pos)) {
                    const vmk::shared_ptr<LocType> pType = LocType::Get(loc.id);
                    if (HasMapElement(*pType)) {
                        CreateLocElement(data, *pType, level, x, z);
                        found = true;
                        break;
                    }
                }
            }
        }
    }
}

void RenderedMapSquare::CreateLocElement(const MapData& data, const LocType& type, int32_t level, int32_t x,
                                         int32_t z)
{
    const game::Coord mapCoord{level, m_mapSquareX * 64 + x, m_mapSquareZ * 64 + z};
    // A zone's tiles sit at its map-zone place in the square: the world
    // position counts from the source zone instead.
    int32_t worldX = data.GetSourceSquareX() * 64 + x;
    int32_t worldZ = data.GetSourceSquareZ() * 64 + z;
    if (data.GetSourceZoneX() >= 0) {
        const MapZoneData& zone = static_cast<const MapZoneData&>(data);
        worldX += zone.GetSourceZoneX() * 8 - zone.GetMapZoneX() * 8;
        worldZ += zone.GetSourceZoneZ() * 8 - zone.GetMapZoneZ() * 8;
    }
    const game::Coord worldCoord{level + data.GetSourceLevel(), worldX, worldZ};
    vmk::shared_ptr<MapElement> pElement;
    if (!type.multiLocs.empty()) {
        pElement = vmk::make_shared<MapLocElement>(mapCoord, worldCoord, type.id, *this);
        pElement->Refresh();
    } else {
        const MapElementType* pElementType = MapElementType::Get(type.mapElement);
        if (pElementType == nullptr) {
            return;
        }
        pElement = vmk::make_shared<MapIconElement>(mapCoord, worldCoord, type.mapElement, CreateLabel(*pElementType));
    }
    const MapElementType* pElementType = MapElementType::Get(pElement->GetElementId());
    if (pElementType == nullptr || !pElementType->onWorldMap) {
        return;
    }
    m_locElements[(x << 14) | z] = std::move(pElement);
}

vmk::unique_ptr<MapLabel> RenderedMapSquare::CreateLabel(const MapElementType& type) const
{
    if (type.text.empty() || !m_pFonts) {
        return nullptr;
    }
    const auto baseFont = m_pFonts->find(0);
    if (baseFont == m_pFonts->end() || !baseFont->second) {
        return nullptr;
    }
    const MapLabelSize size = MapLabelSize::ForTextSize(type.textSize);
    if (size.IsNone()) {
        return nullptr;
    }
    const auto sizeFont = m_pFonts->find(size.fontKey);
    if (sizeFont == m_pFonts->end() || !sizeFont->second) {
        return nullptr;
    }
    const PixFont& font = *sizeFont->second;
    // A wrap width no label reaches: only explicit line breaks count.
    const int32_t lineCount = font.GetLineCount(type.text, 1000000);
    vmk::vector<PixFont::Line> lines;
    font.SplitLines(type.text, {}, lines);
    int32_t width = 0;
    for (int32_t i = 0; i < lineCount && uint64_t(i) < lines.size(); ++i) {
        const PixFont::Line& line = lines[uint64_t(i)];
        width = std::max(width, font.StringWidth(std::string_view(type.text).substr(line.m_begin,
                                                                                      line.m_end - line.m_begin)));
    }
    vmk::unique_ptr<MapLabel> pLabel = vmk::make_unique<MapLabel>();
    pLabel->text = type.text;
    pLabel->width = width;
    pLabel->height = (int32_t(lines.size()) * font.GetLineHeight()) / 2;
    pLabel->size = size;
    return pLabel;
}

} // namespace zun::tidemark
