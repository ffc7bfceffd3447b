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
// Animation never allocates a model: a cached model is copied into one of
// two scratch models (CopyForAnimation, CopyForAnimation2), whose arrays
// only grow, and the frame or pose is applied to that copy. A scratch copy
// is valid until the next copy into the same scratch model.
//
// Logic thread only; the id counter, the scratch models and the animation
// origin are not synchronised.

#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
struct Matrix4x4;
}

namespace zun::tidemark {

class AnimFrame;
class AnimFrameGroup;
class ModelLit;
class SkeletalAnim;
class Skeleton;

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
    using IntArrayList = vmk::Array<IntArray>;

    // Coordinates are kept within +-MAX_COORDINATE (8192 tiles), as the
    // unlit models' decoders keep them: products with the 16.16 tables and
    // squared lengths stay well inside 64 bits.
    static constexpr int32_t MAX_COORDINATE = 1 << 20;
    static constexpr uint8_t FACE_OWN_CORNERS = 255;
    // Flags of the copies into the scratch models.
    static constexpr int32_t SHARE_ALPHAS = 1;

    static vmk::shared_ptr<ModelLit> Create();

    // Copies the model into the first or the second scratch model and
    // returns that model; SHARE_ALPHAS when the animation leaves alphas
    // alone (the copy then shares this model's alpha array).
    const vmk::shared_ptr<ModelLit>& CopyForAnimation(int32_t flags) const;
    const vmk::shared_ptr<ModelLit>& CopyForAnimation2(int32_t flags) const;

    // A merge of the non-null models, in list order, into this freshly
    // created model: vertices appended, faces renumbered.
    void ConstructMerged(std::span<const vmk::shared_ptr<ModelLit>> models);

    // Whole-model transforms about the origin; each ends with the cache
    // reset. Angles in 2048ths of a turn, scales in 128ths.
    void Rotate90();
    void Rotate180();
    void Rotate270();
    void RotateX(int32_t angle);
    void Translate(int32_t x, int32_t y, int32_t z);
    void Scale(int32_t x, int32_t y, int32_t z);

    // Bends the model over the ground heights of `level` (the scene's
    // corner heights), standing at (x, z) of the build area at height y.
    // Mode 0 follows the ground fully; any other mode is the height
    // fraction (65536 = the model's top) below which vertices follow it.
    // A model on flat ground, or reaching outside the area, is untouched.
    void FitToGround(int32_t level, int32_t x, int32_t y, int32_t z, int32_t mode);
    vmk::shared_ptr<ModelLit> CopyFittedToGround(int32_t level, int32_t x, int32_t y, int32_t z,
                                                 int32_t mode) const;

    // Frame animation: frame `frame` of the group (-1: nothing). A frame
    // the group does not have only resets the caches (warned once).
    void ApplyFrame(const AnimFrameGroup& group, int32_t frame);
    // The frame under a mask (ascending transform indices): flag 1 applies
    // the mask's transforms, flag 0 the others; origins always. No cache
    // reset: the caller resets after its last application.
    void ApplyFrameMasked(const AnimFrameGroup& group, int32_t frame, std::span<const int32_t> mask, int32_t flag);
    // Whether frame rotations may run four vertices at a time where the
    // processor can (the default); off, every vertex takes the plain loop.
    // The results are the same: tests compare the two.
    static void SetWideLoops(bool allowed);
    // One transform of a frame over the vertex (or face) groups `labels`.
    void ApplyTransform(int32_t kind, std::span<const int32_t> labels, int32_t a, int32_t b, int32_t c);

    // Skeletal animation: poses the base's skeleton at `frame`, skins the
    // vertices and applies the alpha curves; the masked form poses only
    // the bones whose mask byte equals `flag` and leaves the cache reset to
    // the caller.
    void ApplySkeletalAnim(const SkeletalAnim& anim, int32_t frame);
    void ApplySkeletalAnimMasked(const SkeletalAnim& anim, int32_t frame, std::span<const uint8_t> mask,
                                 uint8_t flag);
    void ApplyBonePose(Skeleton& skeleton, int32_t poseSlot);
    void ApplySkeletalAlpha(const SkeletalAnim& anim, int32_t frame);
    // Moves a vertex by a bone matrix (column-vector sense, y and z
    // pointing the other way from model space).
    void TransformVertex(int32_t vertex, const Matrix4x4& matrix);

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
    // Per label, the vertices (faces) that carry it.
    vmk::shared_ptr<IntArrayList> m_vertexLabelGroups;
    vmk::shared_ptr<IntArrayList> m_faceLabelGroups;
    vmk::shared_ptr<IntArray> m_vertexLabels;
    vmk::shared_ptr<IntArray> m_faceLabels;
    // Per vertex, the bones that move it and their weights (0 to 255).
    vmk::shared_ptr<IntArrayList> m_skinBones;
    vmk::shared_ptr<IntArrayList> m_skinWeights;
    bool m_padAabb = false;
    // Picked on its coarse screen test alone (object models).
    bool m_pickFlag = false;
    // 64-bit: at tens of thousands of animation copies a second a 32-bit
    // counter would repeat ids that a render cache still holds.
    int64_t m_id = 0;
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

private:
    void CopyInto(int32_t slot, int32_t flags) const;
    // The entries of one frame that this application applies (all, or
    // under the mask by the flag), from the zero origin; an origin that no
    // later rotation or scale uses is skipped.
    void ApplyFramePass(const AnimFrame& frame, std::span<const int32_t> mask, bool masked, bool flag);
};

} // namespace zun::tidemark
