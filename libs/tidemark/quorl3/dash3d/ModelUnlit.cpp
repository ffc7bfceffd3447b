#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>
#include <utility>

namespace zun::tidemark {

namespace {

RejectedContent g_rejectedModels;

// Header sizes, the two marker bytes not counted (the basic format has none).
constexpr uint64_t BASIC_HEADER_SIZE = 18;
constexpr uint64_t BASIC_SKINNED_HEADER_SIZE = 21;
constexpr uint64_t EXTENDED_HEADER_SIZE = 21;
constexpr uint64_t EXTENDED_SKINNED_HEADER_SIZE = 24;
constexpr uint64_t MARKER_SIZE = 2;

constexpr const char* REFUSED_SHORT = "shorter than its header";
constexpr const char* REFUSED_SECTIONS = "sections run past the data";
constexpr const char* REFUSED_SECTION_READ = "a section's values run past the section";
constexpr const char* REFUSED_CORNER = "a face corner is not a vertex";
constexpr const char* REFUSED_TEXTURE_COORD = "a texture coordinate names no mapping";
constexpr const char* REFUSED_MAPPING_VERTEX = "a texture mapping names no vertex";

struct Section {
    uint64_t start = 0;
    uint64_t end = 0;
};

// Lays sections out one after the other from byte 0; a section that would
// end past the limit (the header's first byte) spoils the layout.
class SectionLayout {
public:
    explicit SectionLayout(uint64_t limit) : m_limit(limit) {}

    Section Take(uint64_t length)
    {
        const Section section{m_pos, m_pos + length};
        if (length > m_limit - m_pos) {
            m_ok = false;
            return {m_pos, m_pos};
        }
        m_pos = section.end;
        return section;
    }
    // The rest up to the limit.
    Section Rest() const { return {m_pos, m_limit}; }
    bool Ok() const { return m_ok; }

private:
    uint64_t m_pos = 0;
    uint64_t m_limit;
    bool m_ok = true;
};

// The fields of the four headers, by name.
struct ModelHeader {
    uint32_t vertices = 0;
    uint32_t faces = 0;
    uint32_t mappings = 0;
    bool faceInfo = false;    // basic formats
    bool renderTypes = false; // extended formats
    uint8_t priority = 0;
    bool alphas = false;
    bool faceLabels = false;
    bool textures = false; // extended formats
    bool vertexLabels = false;
    bool skins = false; // skinned formats
    uint32_t xLength = 0;
    uint32_t yLength = 0;
    uint32_t zLength = 0; // extended formats; the basic ones take the rest
    uint32_t faceIndexLength = 0;
    uint32_t textureCoordLength = 0; // extended formats
    uint32_t vertexLabelLength = 0;  // skinned formats

    bool PerFacePriorities() const { return priority == 255; }
};

// Flags count as set only when their byte is exactly 1.
bool Flag(ByteCursor& header) { return header.GetU8() == 1; }

// The header's first byte, or false when the file is shorter than its
// header and marker.
bool ReadHeader(ModelFormat format, const uint8_t* pBytes, uint64_t length, ModelHeader& h, uint64_t& headerStart)
{
    const bool extended = format == ModelFormat::EXTENDED || format == ModelFormat::EXTENDED_SKINNED;
    const bool skinned = format == ModelFormat::BASIC_SKINNED || format == ModelFormat::EXTENDED_SKINNED;
    const uint64_t size = format == ModelFormat::BASIC           ? BASIC_HEADER_SIZE
                          : format == ModelFormat::BASIC_SKINNED ? BASIC_SKINNED_HEADER_SIZE + MARKER_SIZE
                          : format == ModelFormat::EXTENDED      ? EXTENDED_HEADER_SIZE + MARKER_SIZE
                                                                 : EXTENDED_SKINNED_HEADER_SIZE + MARKER_SIZE;
    if (length < size) {
        return false;
    }
    headerStart = length - size;
    ByteCursor header(pBytes + headerStart, size);
    h.vertices = header.GetU16();
    h.faces = header.GetU16();
    h.mappings = header.GetU8();
    if (extended) {
        h.renderTypes = Flag(header);
    } else {
        h.faceInfo = Flag(header);
    }
    h.priority = header.GetU8();
    h.alphas = Flag(header);
    h.faceLabels = Flag(header);
    if (extended) {
        h.textures = Flag(header);
    }
    h.vertexLabels = Flag(header);
    if (skinned) {
        h.skins = Flag(header);
    }
    h.xLength = header.GetU16();
    h.yLength = header.GetU16();
    h.zLength = header.GetU16();
    h.faceIndexLength = header.GetU16();
    if (!extended && h.faceIndexLength == 0xFFFF) {
        h.faceIndexLength = 0;
    }
    if (extended) {
        h.textureCoordLength = header.GetU16();
    }
    if (skinned) {
        h.vertexLabelLength = header.GetU16();
    }
    return !header.Failed();
}

// Where each section lies; the cursors of the steps below are put on them.
struct ModelSections {
    Section mappingKinds; // extended
    Section vertexFlags;
    Section renderTypes; // extended
    Section stripTypes;
    Section priorities;
    Section faceLabels;
    Section faceInfo; // basic
    Section vertexLabels;
    Section alphas;
    Section faceIndices;
    Section textures;      // extended
    Section textureCoords; // extended
    Section colours;
    Section mappings; // basic: all; extended: the vertex triangles
    Section xDeltas;
    Section yDeltas;
    Section zDeltas;
    Section trailer; // extended: from the trailing block to the header
};

uint64_t FaceSection(const ModelHeader& h, bool present) { return present ? h.faces : 0; }

bool LayOutBasic(const ModelHeader& h, bool skinned, uint64_t headerStart, ModelSections& s)
{
    SectionLayout layout(headerStart);
    s.vertexFlags = layout.Take(h.vertices);
    s.stripTypes = layout.Take(h.faces);
    s.priorities = layout.Take(FaceSection(h, h.PerFacePriorities()));
    s.faceLabels = layout.Take(FaceSection(h, h.faceLabels));
    s.faceInfo = layout.Take(FaceSection(h, h.faceInfo));
    s.vertexLabels = layout.Take(skinned ? h.vertexLabelLength : h.vertexLabels ? h.vertices : 0);
    s.alphas = layout.Take(FaceSection(h, h.alphas));
    s.faceIndices = layout.Take(h.faceIndexLength);
    s.colours = layout.Take(uint64_t(h.faces) * 2);
    s.mappings = layout.Take(uint64_t(h.mappings) * 6);
    s.xDeltas = layout.Take(h.xLength);
    s.yDeltas = layout.Take(h.yLength);
    s.zDeltas = layout.Rest();
    return layout.Ok();
}

struct MappingKindCounts {
    uint64_t triangles = 0; // kind 0
    uint64_t others = 0;    // kinds 1 to 3
    uint64_t kind2 = 0;
};

bool LayOutExtended(const ModelHeader& h, bool skinned, uint64_t headerStart, const uint8_t* pBytes,
                    ModelSections& s)
{
    SectionLayout layout(headerStart);
    s.mappingKinds = layout.Take(h.mappings);
    s.vertexFlags = layout.Take(h.vertices);
    s.renderTypes = layout.Take(FaceSection(h, h.renderTypes));
    s.stripTypes = layout.Take(h.faces);
    s.priorities = layout.Take(FaceSection(h, h.PerFacePriorities()));
    s.faceLabels = layout.Take(FaceSection(h, h.faceLabels));
    s.vertexLabels = layout.Take(skinned ? h.vertexLabelLength : h.vertexLabels ? h.vertices : 0);
    s.alphas = layout.Take(FaceSection(h, h.alphas));
    s.faceIndices = layout.Take(h.faceIndexLength);
    s.textures = layout.Take(h.textures ? uint64_t(h.faces) * 2 : 0);
    s.textureCoords = layout.Take(h.textureCoordLength);
    s.colours = layout.Take(uint64_t(h.faces) * 2);
    s.xDeltas = layout.Take(h.xLength);
    s.yDeltas = layout.Take(h.yLength);
    s.zDeltas = layout.Take(h.zLength);
    if (!layout.Ok()) {
        return false;
    }
    MappingKindCounts kinds;
    for (uint64_t i = s.mappingKinds.start; i < s.mappingKinds.end; ++i) {
        const uint8_t kind = pBytes[i];
        kinds.triangles += kind == 0;
        kinds.others += kind >= 1 && kind <= 3;
        kinds.kind2 += kind == 2;
    }
    s.mappings = layout.Take(kinds.triangles * 6);
    layout.Take(kinds.others * (6 + 6 + 2 + 1 + 2) + kinds.kind2 * 2);
    s.trailer = layout.Rest();
    return layout.Ok();
}

template <class T>
vmk::shared_ptr<vmk::Array<T>> FaceArray(uint32_t faces, bool zeroed = false)
{
    auto array = vmk::make_shared<vmk::Array<T>>();
    array->Resize(faces, zeroed ? 0 : vmk::Array<T>::UNINITIALISED);
    return array;
}

// The running sums stay within +-2^30, so the test cannot overflow; it is
// one compare that real models never fail.
int32_t ClampCoordinate(int32_t value)
{
    constexpr int32_t LIMIT = ModelUnlit::MAX_COORDINATE;
    if (uint32_t(value + LIMIT) > uint32_t(2 * LIMIT)) [[unlikely]] {
        return value < 0 ? -LIMIT : LIMIT;
    }
    return value;
}

// A texture id read as a 16-bit value: anything below -1 (a basic colour
// above 0x7FFF, an extended id above 32766) is untextured.
int16_t TextureId(int32_t value)
{
    const int16_t id = int16_t(value);
    return id < -1 ? int16_t(-1) : id;
}

// A reader of a section whose length the layout fixed from the counts
// (V, F or 2F bytes) and checked against the data: the loops that read one
// value a vertex or face from it cannot pass its end, so it reads without
// a check per value. That keeps the decoder near a plain reader's speed
// (bench/models); sections whose length the header gives, and the
// variable-length values, go through checked cursors.
class ExactCursor {
public:
    explicit ExactCursor(const uint8_t* p) : m_p(p) {}
    uint8_t GetU8() { return *m_p++; }
    int8_t GetS8() { return int8_t(*m_p++); }
    uint16_t GetU16()
    {
        const uint16_t value = uint16_t((m_p[0] << 8) | m_p[1]);
        m_p += 2;
        return value;
    }

private:
    const uint8_t* m_p;
};

// The steps every format shares; each reads its sections once, front to
// back, through the cursors of `packet`.
class ModelDecoding {
public:
    ModelDecoding(ModelUnlit& model, const uint8_t* pBytes, uint64_t length, const ModelHeader& header,
                  const ModelSections& sections, bool extended)
        : m_model(model)
        , m_pBytes(pBytes)
        , m_packet(pBytes, length)
        , m_h(header)
        , m_s(sections)
        , m_extended(extended)
    {
    }

    void CreateArrays()
    {
        ModelUnlit& m = m_model;
        const uint32_t v = m_h.vertices;
        const uint32_t f = m_h.faces;
        m.m_vertexCount = int32_t(v);
        m.m_faceCount = int32_t(f);
        m.m_textureMappingCount = int32_t(m_h.mappings);
        constexpr uint32_t FILLED = ModelUnlit::IntArray::UNINITIALISED;
        m.m_vertexX.Resize(v, FILLED);
        m.m_vertexY.Resize(v, FILLED);
        m.m_vertexZ.Resize(v, FILLED);
        m.m_faceA.Resize(f, FILLED);
        m.m_faceB.Resize(f, FILLED);
        m.m_faceC.Resize(f, FILLED);
        if (m_h.PerFacePriorities()) {
            m.m_facePriorities = FaceArray<uint8_t>(f);
        } else {
            m.m_priority = m_h.priority;
        }
        if (m_h.vertexLabels) {
            m.m_vertexLabels = vmk::make_shared<ModelUnlit::IntArray>(v);
        }
        if (m_h.faceLabels) {
            m.m_faceLabels = FaceArray<int32_t>(f);
        }
        if (m_h.alphas) {
            m.m_faceAlphas = FaceArray<uint8_t>(f);
        }
        if (m_h.skins) {
            m.m_skinBones = vmk::make_shared<ModelUnlit::IntArrayList>(v);
            m.m_skinWeights = vmk::make_shared<ModelUnlit::IntArrayList>(v);
        }
        m.m_faceColours = FaceArray<uint16_t>(f);
        if (m_extended) {
            if (m_h.renderTypes) {
                m.m_faceRenderTypes = FaceArray<int8_t>(f);
            }
            if (m_h.textures) {
                m.m_faceTextures = FaceArray<int16_t>(f);
                if (m_h.mappings > 0) {
                    // Untextured faces keep 0.
                    m.m_faceTextureCoords = FaceArray<uint8_t>(f, true);
                }
            }
            if (m_h.mappings > 0) {
                m.m_textureMappingTypes.Resize(m_h.mappings, 0);
            }
        } else {
            if (m_h.faceInfo) {
                m.m_faceRenderTypes = FaceArray<int8_t>(f);
                m.m_faceTextureCoords = FaceArray<uint8_t>(f);
                m.m_faceTextures = FaceArray<int16_t>(f);
            }
            if (m_h.mappings > 0) {
                m.m_textureMappingTypes.Resize(m_h.mappings, 0);
            }
        }
        m.m_textureMappingP.Resize(m_h.mappings, 0);
        m.m_textureMappingM.Resize(m_h.mappings, 0);
        m.m_textureMappingN.Resize(m_h.mappings, 0);
    }

    void ReadMappingKinds()
    {
        Put(1, m_s.mappingKinds);
        for (uint32_t i = 0; i < m_h.mappings; ++i) {
            m_model.m_textureMappingTypes[i] = m_packet.GetU8(1);
        }
    }

    const char* ReadVertices()
    {
        Put(1, m_s.vertexFlags);
        Put(2, m_s.xDeltas);
        Put(3, m_s.yDeltas);
        Put(4, m_s.zDeltas);
        Put(5, m_s.vertexLabels);
        ModelUnlit& m = m_model;
        int32_t* pX = m.m_vertexX.data();
        int32_t* pY = m.m_vertexY.data();
        int32_t* pZ = m.m_vertexZ.data();
        int32_t* pLabels = m.m_vertexLabels ? m.m_vertexLabels->data() : nullptr;
        ExactCursor flags = Exact(m_s.vertexFlags, m_h.vertices, 1);
        ByteCursor xs = m_packet.Cursor(2);
        ByteCursor ys = m_packet.Cursor(3);
        ByteCursor zs = m_packet.Cursor(4);
        ByteCursor labels = m_packet.Cursor(5);
        // At most 65535 deltas of at most 2^14 each: the sums stay inside
        // 32 bits.
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        // Counts in locals: the stores below could alias the header's fields.
        const uint32_t vertices = m_h.vertices;
        for (uint32_t v = 0; v < vertices; ++v) {
            const uint8_t flag = flags.GetU8();
            if (flag & 1) {
                x += xs.GetSignedSmart();
            }
            if (flag & 2) {
                y += ys.GetSignedSmart();
            }
            if (flag & 4) {
                z += zs.GetSignedSmart();
            }
            pX[v] = ClampCoordinate(x);
            pY[v] = ClampCoordinate(y);
            pZ[v] = ClampCoordinate(z);
            if (pLabels != nullptr) {
                pLabels[v] = labels.GetU8();
            }
        }
        if (m_h.skins) {
            ModelUnlit::IntArrayList& bones = *m.m_skinBones;
            ModelUnlit::IntArrayList& weights = *m.m_skinWeights;
            for (uint32_t v = 0; v < vertices; ++v) {
                const uint8_t count = labels.GetU8();
                if (count == 0) {
                    continue;
                }
                // Two bytes a pair must be here before the lists are made.
                if (labels.Remaining() < uint64_t(count) * 2) {
                    return REFUSED_SECTION_READ;
                }
                bones[v].Resize(count, ModelUnlit::IntArray::UNINITIALISED);
                weights[v].Resize(count, ModelUnlit::IntArray::UNINITIALISED);
                int32_t* pBones = bones[v].data();
                int32_t* pWeights = weights[v].data();
                for (uint8_t i = 0; i < count; ++i) {
                    pBones[i] = labels.GetU8();
                    pWeights[i] = labels.GetU8();
                }
            }
        }
        const bool failed = xs.Failed() || ys.Failed() || zs.Failed() || labels.Failed();
        return failed ? REFUSED_SECTION_READ : nullptr;
    }

    // The outputs and cursors that both families' face loops share; the
    // attributes every format stores alike are read by ReadShared.
    struct FaceColumns {
        ExactCursor colours;
        ExactCursor priorities;
        ExactCursor alphas;
        ExactCursor labels;
        uint16_t* pColours;
        int8_t* pRenderTypes;
        uint8_t* pCoordinates;
        int16_t* pTextures;
        uint8_t* pPriorities;
        uint8_t* pAlphas;
        int32_t* pLabels;

        void ReadShared(uint32_t f)
        {
            if (pPriorities != nullptr) {
                pPriorities[f] = priorities.GetU8();
            }
            if (pAlphas != nullptr) {
                pAlphas[f] = alphas.GetU8();
            }
            if (pLabels != nullptr) {
                pLabels[f] = labels.GetU8();
            }
        }
    };

    FaceColumns Columns()
    {
        ModelUnlit& m = m_model;
        const uint32_t faces = m_h.faces;
        return {Exact(m_s.colours, faces, 2),      Exact(m_s.priorities, faces, 1),
                Exact(m_s.alphas, faces, 1),       Exact(m_s.faceLabels, faces, 1),
                m.m_faceColours->data(),           DataOf(m.m_faceRenderTypes),
                DataOf(m.m_faceTextureCoords),     DataOf(m.m_faceTextures),
                DataOf(m.m_facePriorities),        DataOf(m.m_faceAlphas),
                DataOf(m.m_faceLabels)};
    }

    const char* ReadBasicFaceAttributes()
    {
        const uint32_t faces = m_h.faces;
        const uint32_t mappings = m_h.mappings;
        FaceColumns c = Columns();
        ExactCursor infos = Exact(m_s.faceInfo, faces, 1);
        // Kept in locals: a byte store into an output could alias a member.
        bool anyFlat = false;
        bool anyTexture = false;
        for (uint32_t f = 0; f < faces; ++f) {
            uint16_t colour = c.colours.GetU16();
            if (c.pRenderTypes != nullptr) {
                const uint8_t info = infos.GetU8();
                c.pRenderTypes[f] = int8_t(info & 1);
                anyFlat |= (info & 1) != 0;
                if (info & 2) {
                    const uint8_t coordinate = uint8_t(info >> 2);
                    if (coordinate >= mappings) {
                        return REFUSED_TEXTURE_COORD;
                    }
                    c.pCoordinates[f] = coordinate;
                    const int16_t texture = TextureId(int16_t(colour));
                    c.pTextures[f] = texture;
                    anyTexture |= texture != -1;
                    colour = 127;
                } else {
                    c.pCoordinates[f] = ModelUnlit::FACE_OWN_CORNERS;
                    c.pTextures[f] = -1;
                }
            }
            c.ReadShared(f);
            c.pColours[f] = colour;
        }
        m_anyFlat = anyFlat;
        m_anyTexture = anyTexture;
        return nullptr;
    }

    const char* ReadExtendedFaceAttributes()
    {
        const uint32_t faces = m_h.faces;
        FaceColumns c = Columns();
        ExactCursor renderTypes = Exact(m_s.renderTypes, faces, 1);
        ExactCursor textures = Exact(m_s.textures, faces, 2);
        ByteCursor coordinates = CursorOn(m_s.textureCoords);
        const uint32_t mappings = m_h.mappings;
        for (uint32_t f = 0; f < faces; ++f) {
            c.pColours[f] = c.colours.GetU16();
            if (c.pRenderTypes != nullptr) {
                c.pRenderTypes[f] = renderTypes.GetS8();
            }
            c.ReadShared(f);
            if (c.pTextures != nullptr) {
                const uint16_t stored = textures.GetU16();
                c.pTextures[f] = TextureId(int32_t(stored) - 1);
                // Whether a coordinate follows goes by the value stored, so
                // that the section reads as it was written.
                if (c.pCoordinates != nullptr && stored != 0) {
                    const uint8_t coordinate = uint8_t(coordinates.GetU8() - 1);
                    if (coordinate != ModelUnlit::FACE_OWN_CORNERS && coordinate >= mappings) {
                        return REFUSED_TEXTURE_COORD;
                    }
                    c.pCoordinates[f] = coordinate;
                }
            }
        }
        return coordinates.Failed() ? REFUSED_SECTION_READ : nullptr;
    }

    const char* ReadFaceIndices()
    {
        ByteCursor indices = CursorOn(m_s.faceIndices);
        ExactCursor types = Exact(m_s.stripTypes, m_h.faces, 1);
        ModelUnlit& m = m_model;
        int32_t* pA = m.m_faceA.data();
        int32_t* pB = m.m_faceB.data();
        int32_t* pC = m.m_faceC.data();
        // Wrapping sums: a long strip of large steps must not overflow; a
        // corner outside the vertices is refused below anyway.
        uint32_t a = 0;
        uint32_t b = 0;
        uint32_t c = 0;
        const uint32_t vertices = m_h.vertices;
        const uint32_t faces = m_h.faces;
        for (uint32_t f = 0; f < faces; ++f) {
            switch (types.GetU8()) {
            case 1:
                a = c + uint32_t(indices.GetSignedSmart());
                b = a + uint32_t(indices.GetSignedSmart());
                c = b + uint32_t(indices.GetSignedSmart());
                break;
            case 2:
                b = c;
                c += uint32_t(indices.GetSignedSmart());
                break;
            case 3:
                a = c;
                c += uint32_t(indices.GetSignedSmart());
                break;
            case 4:
                std::swap(a, b);
                c += uint32_t(indices.GetSignedSmart());
                break;
            default:
                if (vertices == 0) {
                    return REFUSED_CORNER;
                }
                pA[f] = 0;
                pB[f] = 0;
                pC[f] = 0;
                continue;
            }
            if (a >= vertices || b >= vertices || c >= vertices) {
                return indices.Failed() ? REFUSED_SECTION_READ : REFUSED_CORNER;
            }
            pA[f] = int32_t(a);
            pB[f] = int32_t(b);
            pC[f] = int32_t(c);
        }
        return indices.Failed() ? REFUSED_SECTION_READ : nullptr;
    }

    const char* ReadMappings()
    {
        Put(1, m_s.mappings);
        ModelUnlit& m = m_model;
        for (uint32_t i = 0; i < m_h.mappings; ++i) {
            if (m_extended && m.m_textureMappingTypes[i] != 0) {
                continue;
            }
            const uint16_t p = m_packet.GetU16(1);
            const uint16_t mm = m_packet.GetU16(1);
            const uint16_t n = m_packet.GetU16(1);
            if (p >= m_h.vertices || mm >= m_h.vertices || n >= m_h.vertices) {
                return m_packet.HasFailed() ? REFUSED_SECTION_READ : REFUSED_MAPPING_VERTEX;
            }
            m.m_textureMappingP[i] = p;
            m.m_textureMappingM[i] = mm;
            m.m_textureMappingN[i] = n;
        }
        return m_packet.HasFailed() ? REFUSED_SECTION_READ : nullptr;
    }

    // The basic formats drop what no face uses; a textured face whose
    // mapping is its own corners takes the plain form.
    void DropUnusedBasicArrays()
    {
        ModelUnlit& m = m_model;
        if (m.m_faceTextureCoords) {
            uint8_t* pCoordinates = m.m_faceTextureCoords->data();
            const int32_t* pA = m.m_faceA.data();
            const int32_t* pB = m.m_faceB.data();
            const int32_t* pC = m.m_faceC.data();
            const uint16_t* pP = m.m_textureMappingP.data();
            const uint16_t* pM = m.m_textureMappingM.data();
            const uint16_t* pN = m.m_textureMappingN.data();
            bool anyMapped = false;
            // Every coordinate other than 255 was checked against the
            // mapping count as it was read.
            const uint32_t faces = m_h.faces;
            for (uint32_t f = 0; f < faces; ++f) {
                const uint8_t t = pCoordinates[f];
                if (t == ModelUnlit::FACE_OWN_CORNERS) {
                    continue;
                }
                if (pA[f] == pP[t] && pB[f] == pM[t] && pC[f] == pN[t]) {
                    pCoordinates[f] = ModelUnlit::FACE_OWN_CORNERS;
                } else {
                    anyMapped = true;
                }
            }
            if (!anyMapped) {
                m.m_faceTextureCoords.reset();
            }
        }
        if (!m_anyTexture) {
            m.m_faceTextures.reset();
        }
        if (!m_anyFlat) {
            m.m_faceRenderTypes.reset();
        }
    }

    const char* ReadTrailer()
    {
        Put(1, m_s.trailer);
        const uint8_t first = m_packet.GetU8(1);
        if (first != 0) {
            auto trailer = vmk::make_shared<ModelTrailer>();
            trailer->m_first = first;
            trailer->m_a = m_packet.GetU16(1);
            trailer->m_b = m_packet.GetU16(1);
            trailer->m_c = m_packet.GetU16(1);
            trailer->m_last = m_packet.GetS32(1);
            m_model.m_trailer = std::move(trailer);
        }
        return m_packet.HasFailed() ? REFUSED_SECTION_READ : nullptr;
    }

private:
    void Put(int32_t cursor, const Section& section) { m_packet.SetCursor(cursor, section.start, section.end); }

    // The hot loops read through local cursors, which stay in registers
    // (a byte store into an output array could alias a cursor held in the
    // packet, and force it back to memory on every value).
    ByteCursor CursorOn(const Section& section)
    {
        constexpr int32_t SCRATCH_CURSOR = 0;
        Put(SCRATCH_CURSOR, section);
        return m_packet.Cursor(SCRATCH_CURSOR);
    }

    // `count` values of `size` bytes: the layout made the section that long
    // (or the flag that calls for it is clear and nothing is read).
    ExactCursor Exact(const Section& section, uint64_t count, uint64_t size)
    {
        ZUN_ASSERT(section.end - section.start == count * size || section.end == section.start);
        return ExactCursor(m_pBytes + section.start);
    }

    template <class T>
    static T* DataOf(const vmk::shared_ptr<vmk::Array<T>>& array)
    {
        return array ? array->data() : nullptr;
    }

    ModelUnlit& m_model;
    const uint8_t* m_pBytes;
    MultiCursorPacket m_packet;
    const ModelHeader& m_h;
    const ModelSections& m_s;
    bool m_extended;
    bool m_anyFlat = false;
    bool m_anyTexture = false;
};

// One decoder for the four formats: they share every step but the face
// attributes, the mapping kinds, the trailing block of the extended ones
// and the clean-up of the basic ones.
const char* DecodeFormat(ModelUnlit& model, const uint8_t* pBytes, uint64_t length, ModelFormat format)
{
    const bool extended = format == ModelFormat::EXTENDED || format == ModelFormat::EXTENDED_SKINNED;
    const bool skinned = format == ModelFormat::BASIC_SKINNED || format == ModelFormat::EXTENDED_SKINNED;
    ModelHeader header;
    uint64_t headerStart = 0;
    if (!ReadHeader(format, pBytes, length, header, headerStart)) {
        return REFUSED_SHORT;
    }
    ModelSections sections;
    const bool laidOut = extended ? LayOutExtended(header, skinned, headerStart, pBytes, sections)
                                  : LayOutBasic(header, skinned, headerStart, sections);
    if (!laidOut) {
        return REFUSED_SECTIONS;
    }
    ModelDecoding decoding(model, pBytes, length, header, sections, extended);
    decoding.CreateArrays();
    if (extended) {
        decoding.ReadMappingKinds();
    }
    const char* pRefusal = decoding.ReadVertices();
    if (pRefusal == nullptr) {
        pRefusal = extended ? decoding.ReadExtendedFaceAttributes() : decoding.ReadBasicFaceAttributes();
    }
    if (pRefusal == nullptr) {
        pRefusal = decoding.ReadFaceIndices();
    }
    if (pRefusal == nullptr) {
        pRefusal = decoding.ReadMappings();
    }
    if (pRefusal == nullptr) {
        if (extended) {
            pRefusal = decoding.ReadTrailer();
        } else {
            decoding.DropUnusedBasicArrays();
        }
    }
    return pRefusal;
}

} // namespace

const char* ModelUnlit::DecodeBasic(ModelUnlit& model, const uint8_t* pBytes, uint64_t length)
{
    return DecodeFormat(model, pBytes, length, ModelFormat::BASIC);
}

const char* ModelUnlit::DecodeBasicSkinned(ModelUnlit& model, const uint8_t* pBytes, uint64_t length)
{
    return DecodeFormat(model, pBytes, length, ModelFormat::BASIC_SKINNED);
}

const char* ModelUnlit::DecodeExtended(ModelUnlit& model, const uint8_t* pBytes, uint64_t length)
{
    return DecodeFormat(model, pBytes, length, ModelFormat::EXTENDED);
}

const char* ModelUnlit::DecodeExtendedSkinned(ModelUnlit& model, const uint8_t* pBytes, uint64_t length)
{
    return DecodeFormat(model, pBytes, length, ModelFormat::EXTENDED_SKINNED);
}

ModelFormat ModelUnlit::GetFormat(const uint8_t* pBytes, uint64_t length)
{
    if (length < 2 || pBytes[length - 2] != 255) {
        return ModelFormat::BASIC;
    }
    switch (pBytes[length - 1]) {
    case 255:
        return ModelFormat::EXTENDED;
    case 254:
        return ModelFormat::BASIC_SKINNED;
    case 253:
        return ModelFormat::EXTENDED_SKINNED;
    default:
        return ModelFormat::BASIC;
    }
}

ModelUnlit::ModelUnlit(const uint8_t* pBytes, uint64_t length)
{
    const char* pRefusal = nullptr;
    switch (GetFormat(pBytes, length)) {
    case ModelFormat::BASIC:
        pRefusal = DecodeBasic(*this, pBytes, length);
        break;
    case ModelFormat::BASIC_SKINNED:
        pRefusal = DecodeBasicSkinned(*this, pBytes, length);
        break;
    case ModelFormat::EXTENDED:
        pRefusal = DecodeExtended(*this, pBytes, length);
        break;
    case ModelFormat::EXTENDED_SKINNED:
        pRefusal = DecodeExtendedSkinned(*this, pBytes, length);
        break;
    }
    if (pRefusal != nullptr) {
        *this = ModelUnlit();
        m_refusal = pRefusal;
    }
}

vmk::shared_ptr<ModelUnlit> ModelUnlit::Load(Xr4& archive, int32_t group, int32_t file, const DataStatus*& status)
{
    if (g_rejectedModels.Contains(archive, group, file)) {
        status = DataStatus::MISSING;
        return {};
    }
    vmk::shared_ptr<CheckedPacket> packet;
    const DataStatus* pFileStatus = archive.GetFile(packet, group, file);
    if (pFileStatus != DataStatus::READY || !packet) {
        status = pFileStatus == DataStatus::NOTLOADED ? DataStatus::NOTLOADED : DataStatus::MISSING;
        return {};
    }
    const uint64_t start = std::min(packet->GetPos(), packet->GetSize());
    auto model = vmk::make_shared<ModelUnlit>(packet->GetData() + start, packet->GetSize() - start);
    if (!model->IsDecoded()) {
        g_rejectedModels.Add(archive, group, file, "model", model->GetRefusal());
        status = DataStatus::MISSING;
        return {};
    }
    status = DataStatus::READY;
    return model;
}

void ModelUnlit::ComputeBounds()
{
    if (m_boundsValid) {
        return;
    }
    m_height = 0;
    m_maxY = 0;
    m_minX = 999999;
    m_maxX = -999999;
    m_maxZ = -99999;
    m_minZ = 99999;
    for (int32_t v = 0; v < m_vertexCount; ++v) {
        const int32_t x = m_vertexX[v];
        const int32_t y = m_vertexY[v];
        const int32_t z = m_vertexZ[v];
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minZ = std::min(m_minZ, z);
        m_maxZ = std::max(m_maxZ, z);
        m_height = std::max(m_height, -y);
        m_maxY = std::max(m_maxY, y);
    }
    m_boundsValid = true;
}

namespace {

// Groups the indices 0 .. count-1 by their label (0 to 255): group g lists,
// in ascending order, the indices whose label is g. A label outside a byte
// (set by hand, never decoded) joins no group.
vmk::shared_ptr<ModelUnlit::IntArrayList> GroupByLabel(const ModelUnlit::IntArray& labels, int32_t count)
{
    int32_t members[256] = {};
    int32_t largest = 0;
    const int32_t n = std::min<int32_t>(count, int32_t(labels.size()));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t label = labels[i];
        if (label >= 0 && label < 256) {
            ++members[label];
            largest = std::max(largest, label);
        }
    }
    auto groups = vmk::make_shared<ModelUnlit::IntArrayList>(uint64_t(largest) + 1);
    for (int32_t g = 0; g <= largest; ++g) {
        (*groups)[g].Resize(uint64_t(members[g]), ModelUnlit::IntArray::UNINITIALISED);
        members[g] = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t label = labels[i];
        if (label >= 0 && label < 256) {
            (*groups)[label][members[label]++] = i;
        }
    }
    return groups;
}

} // namespace

void ModelUnlit::RefreshLabelGroups()
{
    const bool vertexGroupsCurrent = !m_vertexLabels || (m_vertexLabelGroups &&
                                                         m_pGroupedVertexLabels == m_vertexLabels.get() &&
                                                         m_groupedVertexCount == m_vertexCount);
    const bool faceGroupsCurrent = !m_faceLabels || (m_faceLabelGroups &&
                                                     m_pGroupedFaceLabels == m_faceLabels.get() &&
                                                     m_groupedFaceCount == m_faceCount);
    if (!vertexGroupsCurrent || !faceGroupsCurrent) {
        BuildLabelGroups();
    }
}

void ModelUnlit::BuildLabelGroups()
{
    m_pGroupedVertexLabels = m_vertexLabels.get();
    m_pGroupedFaceLabels = m_faceLabels.get();
    m_groupedVertexCount = m_vertexCount;
    m_groupedFaceCount = m_faceCount;
    if (m_vertexLabels) {
        m_vertexLabelGroups = GroupByLabel(*m_vertexLabels, m_vertexCount);
    }
    if (m_faceLabels) {
        m_faceLabelGroups = GroupByLabel(*m_faceLabels, m_faceCount);
    }
}

} // namespace zun::tidemark
