#pragma once
// Model files of the models archive in their four formats, written from the
// format tables for tests, benchmarks and fuzz seeds, apart from the
// client's decoders (docs/model-formats.md): one ModelDesc can be written in
// every format that can carry it, and hooks override header counts and
// section lengths or replace the face-index stream, to make broken files.
//
//   ModelDesc desc;
//   desc.vertices = {{0, 0, 0}, {128, 0, 0}, {0, -64, 128}};
//   desc.faces = {{0, 1, 2, 900}};
//   Bytes basic = WriteModel(desc, ModelFileFormat::BASIC);
//
// A description a format cannot carry (a render type above 1 or a texture without
// a mapping in the basic formats, a delta outside a signed smart) is a
// mistake of the test: std::invalid_argument.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zun::testcontent {

enum class ModelFileFormat : uint8_t { BASIC, BASIC_SKINNED, EXTENDED, EXTENDED_SKINNED };

bool IsExtended(ModelFileFormat format);
bool IsSkinned(ModelFileFormat format);

struct ModelVertex {
    ModelVertex() = default;
    ModelVertex(int32_t x_, int32_t y_, int32_t z_, uint8_t label_ = 0,
                std::vector<std::pair<uint8_t, uint8_t>> skin_ = {})
        : x(x_), y(y_), z(z_), label(label_), skin(std::move(skin_))
    {
    }

    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t label = 0;
    // (bone, weight) pairs, written by the skinned formats.
    std::vector<std::pair<uint8_t, uint8_t>> skin;
};

struct ModelFace {
    ModelFace() = default;
    ModelFace(int32_t a_, int32_t b_, int32_t c_, uint16_t colour_ = 0, int8_t renderType_ = 0,
              uint8_t priority_ = 0, uint8_t alpha_ = 0, uint8_t label_ = 0, int32_t texture_ = -1,
              int32_t textureCoord_ = 255)
        : a(a_), b(b_), c(c_), colour(colour_), renderType(renderType_), priority(priority_), alpha(alpha_),
          label(label_), texture(texture_), textureCoord(textureCoord_)
    {
    }

    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    uint16_t colour = 0;
    int8_t renderType = 0; // the basic formats carry 0 and 1 (flat)
    uint8_t priority = 0;  // with per-face priorities
    uint8_t alpha = 0;
    uint8_t label = 0;
    int32_t texture = -1; // -1: untextured
    // The mapping that places the texture, or 255: the face's own corners
    // (the basic formats need a mapping equal to the corners for that).
    int32_t textureCoord = 255;
};

struct ModelMapping {
    uint8_t kind = 0; // 0 vertex triangle; 1 to 3 other kinds (extended)
    uint16_t p = 0;
    uint16_t m = 0;
    uint16_t n = 0;
};

struct ModelTrailerDesc {
    uint8_t first = 1;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    int32_t last = 0;
};

struct ModelDesc {
    std::vector<ModelVertex> vertices;
    std::vector<ModelFace> faces;
    std::vector<ModelMapping> mappings;
    bool perFacePriorities = false;
    uint8_t priority = 0; // of every face without per-face priorities (not 255)
    bool alphas = false;
    bool faceLabels = false;
    bool vertexLabels = false;
    bool skins = false; // skinned formats only
    // Unset: written when a face needs it (a flat or textured face for the
    // basic face info; a render type or a texture for the extended ones).
    std::optional<bool> faceInfo;
    std::optional<bool> renderTypes;
    std::optional<bool> textures;
    // Extended formats: absent writes the single 0 byte.
    std::optional<ModelTrailerDesc> trailer;
    // Faces through strip types 2 to 4 where they fit (else type 1 only).
    bool strips = true;
};

// Header and stream overrides; unset fields keep what the description gives.
struct ModelHooks {
    std::optional<uint32_t> vertexCount;
    std::optional<uint32_t> faceCount;
    std::optional<uint32_t> mappingCount;
    std::optional<uint8_t> priorityByte;
    std::optional<uint32_t> xLength;
    std::optional<uint32_t> yLength;
    std::optional<uint32_t> zLength;
    std::optional<uint32_t> faceIndexLength;
    std::optional<uint32_t> textureCoordLength;
    std::optional<uint32_t> vertexLabelLength;
    // Replace the strip types and the face-index smarts (one strip type a
    // face; any values).
    std::optional<Bytes> stripTypes;
    std::optional<std::vector<int32_t>> faceIndexSmarts;
};

struct ModelSection {
    uint64_t start = 0;
    uint64_t end = 0;
};

struct ModelFile {
    Bytes bytes;
    // Where each section was written: "vertexFlags", "stripTypes",
    // "priorities", "faceLabels", "faceInfo", "renderTypes",
    // "vertexLabels", "alphas", "faceIndices", "textures",
    // "textureCoords", "colours", "mappings" (extended: the kind-0
    // triangles), "mappingKinds", "otherMappings", "xDeltas", "yDeltas",
    // "zDeltas", "trailer", "header" (from the header to the file's end).
    std::map<std::string, ModelSection> sections;
};

ModelFile WriteModelFile(const ModelDesc& desc, ModelFileFormat format, const ModelHooks& hooks = {});
Bytes WriteModel(const ModelDesc& desc, ModelFileFormat format, const ModelHooks& hooks = {});

// A model of about `faces` faces over a grid of vertices, with labels,
// per-face priorities, alphas, a few textured faces, flat faces and (for
// the skinned formats) skins: the size of a large scenery or character
// model, for benchmarks and seeds.
ModelDesc GridModel(int32_t faces, bool skins);

} // namespace zun::testcontent
