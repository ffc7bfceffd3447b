#pragma once
// Free functions of the location entities and the location build jobs:
// fitting a location's model to the ground under it (a bilinear ground
// sample under a rotated footprint, a tilt from the footprint's four
// corners, and the per-vertex rule of each hill-change mode), and the
// ambient sounds (the time since an entity's last update, one ambient sound
// with a random rate and a random delay until the next).
//
// Ground grids and hill-change settings come from content, so nothing here
// stops on them: a missing height leaves the vertex where it is, missing
// corners give no tilt, and a model without the height a rule divides by
// keeps its shape; the callers warn once per model (`pGroundMissing`).
// The fitting functions only read their grids and may run on build
// workers; the sound functions are main-thread only (they advance the
// shared Random generator).

#include "libs/graphics/kestrel7/model/GroundHeightSource.h"
#include "libs/vmk/Containers.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace zun::game {

class LocationBase;
class SceneEntity;

namespace MapConstants {
constexpr int32_t LEVELS = 4;
// Where no ground height exists.
constexpr int32_t HEIGHT_MAP_NO_DATA = std::numeric_limits<int32_t>::min();
} // namespace MapConstants

// Heights by x sample, then z sample; sample (i, j) lies at ((i - 1) x 512,
// (j - 1) x 512) from the footprint's origin corner. No rows, or at least
// two rows of at least two samples (rows of another length than row 0 read
// as no data where they fall short).
using GroundHeightGrid = vmk::vector<vmk::vector<int32_t>>;

// A location type's ground-fitting mode.
enum class HillChange : int32_t {
    NONE = 0,
    FLOOR_SKEW = 1,
    TREE_SKEW = 2,
    ROTATE = 3,
    CEILING_SKEW = 4,
    SKEW_TO_FIT = 5,
};

// "None", "Floor Skew", ...; any other value is "None".
const char* HillChangeName(int32_t mode);

// What the per-vertex rule knows of the model being fitted (fine units).
struct HillChangeParams {
    int32_t sizeX = 0;
    int32_t sizeZ = 0;
    uint8_t rotation = 0;
    int32_t baseHeight = 0;
    // The model box's top (max y) and top minus bottom, toward zero.
    int32_t modelTop = 0;
    int32_t modelHeight = 0;
};

// The 4 x 4 tilt transform, row by row: rows 0-2 the rotation, row 3 the
// translation (x, y, z, 1).
struct GroundTiltMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

namespace LocationHelpers {

constexpr int32_t TILE_UNITS = 512;
constexpr int32_t AMBIENT_SOUND_CHANNEL = 14;
constexpr int32_t AMBIENT_SOUND_TYPE = 2;

// The ground height at footprint point (dx, dz), given from the footprint's
// centre in the location's own frame, minus baseHeight; points beyond the
// grid take its edge. HEIGHT_MAP_NO_DATA when the grid has no rows or the
// samples around the point are missing.
int32_t GetFootprintHeight(int32_t dx, int32_t dz, int32_t sizeX, int32_t sizeZ, int32_t rotation,
                           const GroundHeightGrid& grid, int32_t baseHeight);

// The tilt (and lift) that lays the footprint on its four corner heights;
// limitX and limitZ bound the tilt angles (0: no bound). False, with `out`
// the identity, when a corner has no height.
bool GetGroundTiltMatrix(GroundTiltMatrix& out, int32_t sizeX, int32_t sizeZ, int32_t limitX, int32_t limitZ,
                         int32_t rotation, const GroundHeightGrid& grid, int32_t baseHeight);

// The new y of one vertex (x, y, z from the footprint's centre) under the
// hill-change mode and parameter, toward zero. Where the rule cannot be
// applied (a missing floor for the floor rules, a model top or height of 0
// to divide by) the vertex keeps y and *pGroundMissing is set.
int32_t GetHillChangeHeight(int32_t mode, int32_t parameter, const HillChangeParams& params,
                            const GroundHeightGrid& floorGrid, const GroundHeightGrid& ceilingGrid, float x, float y,
                            float z, bool* pGroundMissing = nullptr);

// Milliseconds since the location's previous call (0 on the first, or
// while the stored time is 0); stores `now`.
int32_t TakeElapsedTime(LocationBase& location, uint32_t now);

// Plays one ambient sound through the entity at a rate drawn from
// [minRate, maxRate) and returns the delay until the next one, drawn from
// [minDelay, maxDelay) (milliseconds). Ranges are in tiles. Empty ranges
// give their minimum; rate ranges are cut at 65535 like the location
// sounds' pitch; delay ranges past 65535 take two draws.
int32_t PlayAmbientSound(SceneEntity& entity, int32_t soundId, int32_t volume, int32_t attenuationMode, int32_t range,
                         int32_t extraRange, int32_t minRate, int32_t maxRate, int32_t minDelay, int32_t maxDelay,
                         const float* pPosition, int32_t level);

} // namespace LocationHelpers

// The debug text of the scene's locations: printf-style text appended to a
// caller's buffer and cut at its end.
class DebugTextBuilder {
public:
    DebugTextBuilder(char* pBuffer, size_t size);
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...);
    // Adds "<prefix><name>={Vec3: x, y, z}".
    void AddVector(const char* prefix, const char* name, const float (&v)[3]);
    size_t Length() const { return m_length; }

private:
    char* m_pBuffer;
    size_t m_size;
    size_t m_length = 0;
};

inline bool IsUniformVector(const float (&v)[3], float value)
{
    return v[0] == value && v[1] == value && v[2] == value;
}

// The ground of one placed location for Model::FitToGround: the floor and
// ceiling grids behind the per-vertex rule, with one warning per source
// when the rule could not be applied somewhere. One fitting at a time.
class LocationGroundSource final : public graphics::GroundHeightSource {
public:
    LocationGroundSource(const GroundHeightGrid& floorGrid, const GroundHeightGrid& ceilingGrid)
        : m_floorGrid(floorGrid)
        , m_ceilingGrid(ceilingGrid)
    {
    }

    int32_t ContourHeight(int32_t contourType, int32_t contourParameter, const ContourContext& context,
                          const Vector3& point) const override;

    bool HasWarned() const { return m_warned; }

private:
    const GroundHeightGrid& m_floorGrid;
    const GroundHeightGrid& m_ceilingGrid;
    mutable bool m_warned = false;
};

} // namespace zun::game
