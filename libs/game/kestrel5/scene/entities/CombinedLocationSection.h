#pragma once
// The light entity of one location inside a combined location that needs
// one of its own (a pickable type, particle effects or a further flag of
// its type). Its graph node hangs under the combined location's node,
// placed and turned like the location, with the location's part of the
// merged model as its local bounds. It draws nothing: it carries the
// location's type, placement, hidden flags, highlight state and the height
// offsets it raises the ground by, and the parent hides it with the
// location. docs/scene-combined-location.md. Main thread only.

#include "libs/game/kestrel5/scene/HighlightState.h"
#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class ModelPickQuery;
}

namespace zun::game {

class CombinedLocationSection final : public LocationBase {
public:
    static constexpr int POOL_CAPACITY = 2048;
    static constexpr int32_t HEIGHT_OFFSETS_ADD = 1;
    static constexpr int32_t HEIGHT_OFFSETS_REMOVE = 2;

    struct Placement {
        uint8_t shape = 0;
        uint8_t rotation = 0;
        LocationTransform transform;
    };

    // Height offsets come from content: one outside 16 bits is clamped to
    // the nearest 16-bit value with a warning. The type must exist and the
    // ground-decoration offset must be the type's for the shape (the
    // combined location gives a location that breaks this no section).
    CombinedLocationSection(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level,
                            int32_t tileX, int32_t tileZ, const vmk::shared_ptr<LocType>& locationType,
                            const Placement& placement, uint8_t noTerrainFlag, int32_t heightMapFineOffset,
                            int32_t heightMapFineOffsetGroundDecor, const AABB& localBounds, int32_t decorOffset);
    ~CombinedLocationSection() override;

    // From the pool (the heap when it is full), with its weak self pointer.
    static vmk::shared_ptr<CombinedLocationSection>
    Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level, int32_t tileX,
           int32_t tileZ, const vmk::shared_ptr<LocType>& locationType, const Placement& placement,
           uint8_t noTerrainFlag, int32_t heightMapFineOffset, int32_t heightMapFineOffsetGroundDecor,
           const AABB& localBounds, int32_t decorOffset);

    // Adds (HEIGHT_OFFSETS_ADD) or removes (any other mode but 0) the
    // location's height offsets over its footprint in the scene's grid,
    // for a location that raises objects (a centrepiece whose type raises,
    // a ground decoration with a raise height) and has no no-terrain flag.
    // Offsets withdrawn once are not withdrawn again until restored, and
    // only withdrawn offsets are restored. Always true.
    bool ApplyHeightOffsets(int32_t mode);
    // The section took its offsets out of the grid and has not put them back.
    bool AreOffsetsWithdrawn() const { return m_offsetsWithdrawn != 0; }

    // Whether a triangle of the location's parts of the parent's merged
    // model is hit (the parent: the owner of the node's parent node, a
    // CombinedLocation); false while the parent has no model. Needs
    // triangle picking (asserted).
    bool PickModelTriangles(graphics::ModelPickQuery& query) const;

    // SceneEntity.
    bool UsesTrianglePicking() const override;
    // A shown, interactive section whose screen circle is valid joins the
    // scene's pick candidates (with the pick debug while its switch is on).
    void CollectForPicking(MapScene& scene) override;
    void StartHighlightFlash(int32_t cycle) override;
    void SetHighlightCycle(int32_t cycle) override;
    void SetHighlight(int32_t cycle, bool force, int32_t value) override;

    // LocationBase.
    int32_t GetLocationTypeId() const override;
    bool IsStandalone() const override { return false; }
    const vmk::shared_ptr<LocType>& GetLocationType() const override { return m_locationType; }
    const vmk::shared_ptr<LocType>& GetBaseLocationType() const override { return m_locationType; }
    int32_t GetShape() const override { return m_shape; }
    int32_t GetRotation() const override { return m_rotation; }
    LocationTransform GetTransform() const override { return m_transform; }
    int32_t GetRotatedLength() const override;
    int32_t GetRotatedWidth() const override;
    int32_t GetDecorOffset() const override { return m_decorOffset; }

    int32_t GetTileX() const { return m_tileX; }
    int32_t GetTileZ() const { return m_tileZ; }
    int16_t GetHeightMapFineOffset() const { return m_heightMapFineOffset; }
    int16_t GetHeightMapFineOffsetGroundDecor() const { return m_heightMapFineOffsetGroundDecor; }
    uint8_t IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    uint8_t IsRoofHidden() const { return m_roofHidden; }
    void SetRoofHidden(bool hidden) { m_roofHidden = hidden ? 1 : 0; }
    HighlightState& GetHighlight() { return m_highlight; }
    const HighlightState& GetHighlight() const { return m_highlight; }

    static bool s_pickDebug;

private:
    int32_t m_tileX;
    int32_t m_tileZ;
    vmk::shared_ptr<LocType> m_locationType;
    uint8_t m_shape;
    uint8_t m_rotation;
    LocationTransform m_transform;
    uint8_t m_noTerrainFlag;
    int16_t m_heightMapFineOffset;
    int16_t m_heightMapFineOffsetGroundDecor;
    uint8_t m_hidden = 0;
    uint8_t m_roofHidden = 0;
    uint8_t m_offsetsWithdrawn = 0;
    int16_t m_decorOffset;
    HighlightState m_highlight;
};

} // namespace zun::game
