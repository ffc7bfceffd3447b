// Decodes the input as a map element record (from its pools), and reads it
// as a raw outline (pairs of big-endian int32 coordinates) for the
// triangulation. A decode ends READY or MISSING with exactly one warning;
// every triangle list that comes out has n - 2 triangles over distinct
// points of the outline, each turning counter-clockwise.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigParamMap.h"
#include "libs/game/kestrel5/config/meltype/MapElementType.h"
#include "libs/game/kestrel5/config/meltype/Triangulate.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using namespace zun::game;

int g_warnings = 0;

using zun::fuzz::Check;

void CheckTriangles(std::span<const PolygonPoint> points, const vmk::vector<uint32_t>& triangles)
{
    if (triangles.empty()) {
        return;
    }
    Check(points.size() >= 3 && triangles.size() == (points.size() - 2) * 3);
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        Check(a < points.size() && b < points.size() && c < points.size() && a != b && b != c && a != c);
        const PolygonPoint& p = points[a];
        const PolygonPoint& q = points[b];
        const PolygonPoint& r = points[c];
        const __int128 turn = (__int128(p.x) - r.x) * (__int128(q.y) - r.y) - (__int128(p.y) - r.y) * (__int128(q.x) - r.x);
        Check(turn > 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigLogSink([](const char*) { ++g_warnings; });
    BaseVarType::CreateAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    {
        CheckedPacket packet(pData, size);
        vmk::shared_ptr<MapElementType> record = MapElementType::Create(nullptr, 1);
        g_warnings = 0;
        const DataStatus* status = record->DecodeRecord(packet);
        Check(packet.GetPos() <= packet.GetSize());
        Check(status == DataStatus::READY ? g_warnings == 0 : status == DataStatus::MISSING && g_warnings == 1);
        Check(record->m_opTexts.empty() || record->m_opTexts.size() == 5);
        Check(record->m_variants.empty() || record->m_variants.size() >= 2);
        if (record->m_polygon.get() != nullptr) {
            const MapElementType::Polygon& polygon = *record->m_polygon;
            Check(polygon.m_points.size() <= polygon.m_pointValues.size());
            CheckTriangles(polygon.m_points, polygon.m_triangles);
            for (const PolygonPoint& point : polygon.m_points) {
                Check(point.x % MapElementType::COORD_SCALE == 0 && point.y % MapElementType::COORD_SCALE == 0);
                Check(point.x / 512 >= polygon.m_min[0] && point.x / 512 <= polygon.m_max[0]);
            }
        }
        if (record->GetShared().get() != nullptr) {
            for (const auto& [key, value] : record->GetShared()->m_values) {
                Check(key >= 0 && key <= 0xFFFFFF && !value.IsEmpty());
            }
        }
    }
    std::vector<PolygonPoint> points;
    for (size_t i = 0; i + 8 <= size && points.size() < 512; i += 8) {
        auto read = [&](size_t at) {
            return int32_t(uint32_t(pData[at]) << 24 | uint32_t(pData[at + 1]) << 16 | uint32_t(pData[at + 2]) << 8 |
                           pData[at + 3]);
        };
        points.push_back({read(i), read(i + 4)});
    }
    vmk::vector<uint32_t> triangles;
    const char* failure = ConvertPolygon(points, triangles);
    Check(failure == nullptr ? points.size() >= 3 && !triangles.empty() : triangles.empty());
    CheckTriangles(points, triangles);
    return 0;
}
