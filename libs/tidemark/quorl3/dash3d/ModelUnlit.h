#pragma once
// A legacy model as its file describes it: vertices, triangular faces and
// their attributes, before lighting. Configuration types load one per model
// id (Load), merge, transform, recolour and retexture it in place and then
// light it into a ModelLit; a loc whose lighting is shared with its
// neighbours is placed unlit in the scene, which lights it later with the
// ambient and contrast values stored here.
//
// Always owned through a shared pointer (Load makes one allocation for the
// block and the object). Arrays held through shared pointers may be shared
// with copies of the model: a change in place is seen by every holder.
//
// Model files come in four formats told apart by their last two bytes; the
// decoders check every count, length and index against the bytes and refuse
// a file that does not add up (docs/model-formats.md). Logic thread only.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
class DataStatus;
}

namespace zun::tidemark {

class Xr4;

struct FaceNormal {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_z = 0;
};

struct VertexNormal {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_z = 0;
    int32_t m_c = 0;
};

// The five values at the end of the extended formats; kept, not used.
struct ModelTrailer {
    uint32_t m_first = 0;
    uint32_t m_a = 0;
    uint32_t m_b = 0;
    uint32_t m_c = 0;
    int32_t m_last = 0;
};

enum class ModelFormat : uint8_t { BASIC, BASIC_SKINNED, EXTENDED, EXTENDED_SKINNED };

class ModelUnlit final : public ModelSource {
public:
    using IntArray = vmk::Array<int32_t>;
    using ByteArray = vmk::Array<uint8_t>;
    using IntArrayList = vmk::Array<IntArray>;

    // Vertex coordinates are kept within +-MAX_COORDINATE (8192 tiles).
    static constexpr int32_t MAX_COORDINATE = 1 << 20;
    static constexpr uint8_t FACE_OWN_CORNERS = 255;

    // Decodes file (group, file) of the archive into a new model that no
    // one else holds. `status` is READY with a model; NOTLOADED while the
    // group has not arrived (ask again later); MISSING for a file that does
    // not exist or that is refused, which is remembered: a refused file is
    // decoded and warned about once, and answers MISSING at once afterwards.
    static vmk::shared_ptr<ModelUnlit> Load(Xr4& archive, int32_t group, int32_t file, const DataStatus*& status);

    // An empty model.
    ModelUnlit() = default;
    // Decodes one model file. A file that is refused leaves the empty
    // model, and IsDecoded tells it apart.
    ModelUnlit(const uint8_t* pBytes, uint64_t length);

    // The decoder the last two bytes choose.
    static ModelFormat GetFormat(const uint8_t* pBytes, uint64_t length);

    bool IsDecoded() const { return m_refusal == nullptr; }
    // Why the file was refused (a fixed text), or null.
    const char* GetRefusal() const { return m_refusal; }

    vmk::shared_ptr<ModelLit> GetModel() override { return {}; }
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return true; }
    bool IsLocEntity() const override { return false; }

    // Bounds and m_height, unless m_boundsValid.
    void ComputeBounds();
    // The vertex and face label groups, from whichever labels are present.
    void BuildLabelGroups();

    // Merging and copies. Construct* fill a freshly made empty model.
    // A merge joins the non-null models in list order; vertices at one
    // position become one (the first keeps its label and skin) and
    // vertices no face or mapping uses are dropped.
    void ConstructMerged(std::span<const vmk::shared_ptr<ModelUnlit>> models);
    // A copy to change in place: the share flags keep the colours,
    // textures and alphas shared with the source (so a recolour would
    // change both); shareVertices copies the vertex arrays at full length.
    void ConstructCopy(const ModelUnlit& source, bool shareVertices, bool shareColours, bool shareTextures,
                       bool shareAlphas);
    // A copy whose render types are its own, for a loc whose faces the
    // shared lighting may hide.
    vmk::shared_ptr<ModelUnlit> CopyForSharedLighting() const;
    vmk::shared_ptr<ModelUnlit> CopyFittedToGround(int32_t level, int32_t x, int32_t y, int32_t z,
                                                   int32_t mode) const;
    // Bends the model over the ground heights of `level` (the scene's
    // corner heights), its origin at (x, z) of the build area at height y;
    // mode 0 follows the ground fully, another mode is the height fraction
    // (65536 = the top) below which vertices follow. A model reaching out
    // of the area, or standing on flat ground, is untouched.
    void FitToGround(int32_t level, int32_t x, int32_t y, int32_t z, int32_t mode);

    // In-place transforms; the geometric ones drop normals and bounds.
    // Angles in 2048ths of a turn, scales in 128ths.
    void Rotate90();
    void Rotate180();
    void Rotate270();
    void RotateY(int32_t angle);
    void Mirror();
    void Translate(int32_t dx, int32_t dy, int32_t dz);
    void Scale(int32_t sx, int32_t sy, int32_t sz);
    void Recolour(uint16_t from, uint16_t to);
    void Retexture(int16_t from, int16_t to);

    // Normals and lighting.
    void CalculateNormals();
    // Adds the normals of `other` (its origin at (dx, dy, dz) from this
    // one's) to this model's merged normals at every shared vertex, and
    // the other way round; with `hide`, faces buried between the two
    // (three shared corners, when at least three vertices are shared) are
    // hidden.
    void MergeNormals(ModelUnlit& other, int32_t dx, int32_t dy, int32_t dz, bool hide);
    // The lit model: one colour per corner from the normals, the light
    // vector (lx, ly, lz) and the ambient and contrast values.
    vmk::shared_ptr<ModelLit> Light(int32_t ambient, int32_t contrast, int32_t lx, int32_t ly, int32_t lz);
    // Sizes the merge stamps while the client loads; they grow with the
    // largest model merged.
    static void ResetMergeStamps();

    int32_t m_vertexCount = 0;
    IntArray m_vertexX;
    IntArray m_vertexY;
    IntArray m_vertexZ;
    int32_t m_faceCount = 0;
    IntArray m_faceA;
    IntArray m_faceB;
    IntArray m_faceC;
    // 0 smooth, 1 flat, 2 hidden, 3 flat with a fixed colour; absent: all 0.
    vmk::shared_ptr<vmk::Array<int8_t>> m_faceRenderTypes;
    vmk::shared_ptr<ByteArray> m_facePriorities;
    vmk::shared_ptr<ByteArray> m_faceAlphas;
    // Mapping index per face; FACE_OWN_CORNERS: the face's own corners.
    vmk::shared_ptr<ByteArray> m_faceTextureCoords;
    vmk::shared_ptr<vmk::Array<uint16_t>> m_faceColours;
    // -1: untextured.
    vmk::shared_ptr<vmk::Array<int16_t>> m_faceTextures;
    uint8_t m_priority = 0;
    int32_t m_textureMappingCount = 0;
    ByteArray m_textureMappingTypes;
    vmk::Array<uint16_t> m_textureMappingP;
    vmk::Array<uint16_t> m_textureMappingM;
    vmk::Array<uint16_t> m_textureMappingN;
    vmk::shared_ptr<vmk::Array<FaceNormal>> m_faceNormals;
    vmk::shared_ptr<vmk::Array<VertexNormal>> m_vertexNormals;
    int16_t m_ambient = 0;
    int16_t m_contrast = 0;
    vmk::shared_ptr<IntArrayList> m_vertexLabelGroups;
    vmk::shared_ptr<IntArrayList> m_faceLabelGroups;
    // Labels 0 to 255.
    vmk::shared_ptr<IntArray> m_vertexLabels;
    vmk::shared_ptr<IntArray> m_faceLabels;
    // Per vertex, the bones that move it and their weights (0 to 255).
    vmk::shared_ptr<IntArrayList> m_skinBones;
    vmk::shared_ptr<IntArrayList> m_skinWeights;
    vmk::shared_ptr<ModelTrailer> m_trailer;
    vmk::shared_ptr<vmk::Array<VertexNormal>> m_mergedVertexNormals;
    bool m_boundsValid = false;
    int32_t m_maxY = 0;
    int32_t m_minX = 0;
    int32_t m_maxX = 0;
    int32_t m_maxZ = 0;
    int32_t m_minZ = 0;

private:
    // After a geometry change.
    void ReleaseNormals();
    // BuildLabelGroups unless the groups were built from the present label
    // arrays and counts (labels are never changed in place).
    void RefreshLabelGroups();
    int32_t AddMergedVertex(const ModelUnlit& source, int32_t vertex);

    // The four decoders fill a freshly constructed model; null on success,
    // else the reason the file is refused.
    static const char* DecodeBasic(ModelUnlit& model, const uint8_t* pBytes, uint64_t length);
    static const char* DecodeBasicSkinned(ModelUnlit& model, const uint8_t* pBytes, uint64_t length);
    static const char* DecodeExtended(ModelUnlit& model, const uint8_t* pBytes, uint64_t length);
    static const char* DecodeExtendedSkinned(ModelUnlit& model, const uint8_t* pBytes, uint64_t length);

    const char* m_refusal = nullptr;
    // What the label groups were last built from.
    const IntArray* m_pGroupedVertexLabels = nullptr;
    const IntArray* m_pGroupedFaceLabels = nullptr;
    int32_t m_groupedVertexCount = -1;
    int32_t m_groupedFaceCount = -1;
};

} // namespace zun::tidemark
