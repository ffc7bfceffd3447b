#pragma once
// The drawable form of a legacy model: geometry plus per-corner lit colours.
// Configuration types build one per appearance and hand it to the scene and
// to the drawing layer, which draws it by its id and transform. Always owned
// through a shared pointer made by Create (GetModel hands out more).
//
// Face colours: an untextured smooth face holds a 16-bit HSL colour per
// corner; a textured face holds the lightness alone (2..126). A third colour
// of -1 marks a flat face (the first colours all corners), -2 a face that is
// not drawn.
//
// Logic thread only; the id counter is not synchronised.

#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelLit;

// What the scene stores for a placed entity.
class ModelSource {
public:
    virtual ~ModelSource() = default;
    virtual vmk::shared_ptr<ModelLit> GetModel() = 0;
    virtual bool IsLit() const = 0;
    virtual bool IsUnlit() const = 0;
    virtual bool IsLocEntity() const = 0;

    // The largest -y over the vertices once bounds are computed.
    int32_t m_height = 1000;
};

class ModelLit final : public ModelSource {
public:
    using IntArray = vmk::Array<int32_t>;
    using ByteArray = vmk::Array<uint8_t>;

    static vmk::shared_ptr<ModelLit> Create();

    vmk::shared_ptr<ModelLit> GetModel() override { return m_weakSelf.lock(); }
    bool IsLit() const override { return true; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return false; }

    // After any change of vertices or alphas: bounds and box recomputed on
    // demand, and the drawing layer uploads the model again.
    void InvalidateCaches();
    // Cylinder bounds (state 1).
    void CalculateBounds();
    // Sphere bounds (state 2).
    void CalculateBoundingRadius();
    // The box turned by `angle` (2048ths of a turn); kept until the next
    // geometry change, whatever angle is asked later.
    void CalculateAABB(int32_t angle);

    int32_t m_vertexCount = 0;
    IntArray m_vertexX;
    IntArray m_vertexY;
    IntArray m_vertexZ;
    int32_t m_faceCount = 0;
    IntArray m_faceA;
    IntArray m_faceB;
    IntArray m_faceC;
    IntArray m_faceColourA;
    IntArray m_faceColourB;
    IntArray m_faceColourC;
    vmk::shared_ptr<ByteArray> m_facePriorities;
    vmk::shared_ptr<ByteArray> m_faceAlphas;
    vmk::shared_ptr<ByteArray> m_faceTextureCoords;
    vmk::shared_ptr<vmk::Array<int16_t>> m_faceTextures;
    uint8_t m_priority = 0;
    int32_t m_textureMappingCount = 0;
    IntArray m_textureMappingP;
    IntArray m_textureMappingM;
    IntArray m_textureMappingN;
    bool m_padAabb = false;
    // Picked on its coarse screen test alone (object models).
    bool m_pickFlag = false;
    int32_t m_id = 0;
    bool m_changed = true;
    int32_t m_lastSubmitFrame = -1;
    bool m_isAnimationCopy = false;
    int32_t m_boundsState = 0;
    int32_t m_bottomY = 0;
    int32_t m_xzRadius = 0;
    int32_t m_diameter = 0;
    int32_t m_radius = 0;
    int32_t m_aabbCentreX = 0;
    int32_t m_aabbCentreY = 0;
    int32_t m_aabbCentreZ = 0;
    int32_t m_aabbHalfX = -1;
    int32_t m_aabbHalfY = -1;
    int32_t m_aabbHalfZ = -1;
    uint8_t m_tint[3] = {};
    uint8_t m_tintEnabled = 0;
    vmk::weak_ptr<ModelLit> m_weakSelf;
};

} // namespace zun::tidemark
