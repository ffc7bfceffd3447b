#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/dash3d/tests/LoaderTestSupport.h"
#include "libs/xr4/DataStatus.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/ModelWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::tidemark::ModelFormat;
using zun::tidemark::ModelUnlit;
using namespace zun::testcontent;

constexpr ModelFileFormat ALL_FORMATS[] = {ModelFileFormat::BASIC, ModelFileFormat::BASIC_SKINNED,
                                           ModelFileFormat::EXTENDED, ModelFileFormat::EXTENDED_SKINNED};

const char* NameOf(ModelFileFormat format)
{
    switch (format) {
    case ModelFileFormat::BASIC:
        return "basic";
    case ModelFileFormat::BASIC_SKINNED:
        return "basic skinned";
    case ModelFileFormat::EXTENDED:
        return "extended";
    default:
        return "extended skinned";
    }
}

ModelUnlit Decode(const Bytes& bytes)
{
    return ModelUnlit(bytes.data(), bytes.size());
}

// What every decoded model promises its users, whatever the bytes were.
void ExpectConsistent(const ModelUnlit& m)
{
    const int32_t v = m.m_vertexCount;
    const int32_t f = m.m_faceCount;
    const int32_t t = m.m_textureMappingCount;
    ASSERT_GE(int64_t(m.m_vertexX.size()), v);
    ASSERT_GE(int64_t(m.m_vertexY.size()), v);
    ASSERT_GE(int64_t(m.m_vertexZ.size()), v);
    ASSERT_EQ(int64_t(m.m_faceA.size()), f);
    ASSERT_EQ(int64_t(m.m_faceC.size()), f);
    ASSERT_EQ(int64_t(m.m_textureMappingP.size()), t);
    for (const auto* pArray : {m.m_facePriorities.get(), m.m_faceAlphas.get(), m.m_faceTextureCoords.get()}) {
        if (pArray != nullptr) {
            ASSERT_EQ(int64_t(pArray->size()), f);
        }
    }
    if (f > 0) {
        ASSERT_TRUE(m.m_faceColours);
        ASSERT_EQ(int64_t(m.m_faceColours->size()), f);
    }
    for (int32_t i = 0; i < v; ++i) {
        for (const int32_t c : {m.m_vertexX[i], m.m_vertexY[i], m.m_vertexZ[i]}) {
            ASSERT_LE(c, ModelUnlit::MAX_COORDINATE);
            ASSERT_GE(c, -ModelUnlit::MAX_COORDINATE);
        }
    }
    for (int32_t i = 0; i < f; ++i) {
        for (const int32_t corner : {m.m_faceA[i], m.m_faceB[i], m.m_faceC[i]}) {
            ASSERT_GE(corner, 0);
            ASSERT_LT(corner, v);
        }
        if (m.m_faceTextureCoords && (*m.m_faceTextureCoords)[i] != ModelUnlit::FACE_OWN_CORNERS) {
            ASSERT_LT((*m.m_faceTextureCoords)[i], t);
        }
        if (m.m_faceTextures) {
            ASSERT_GE((*m.m_faceTextures)[i], -1);
        }
    }
    for (int32_t i = 0; i < t; ++i) {
        if (m.m_textureMappingTypes.empty() || m.m_textureMappingTypes[i] == 0) {
            ASSERT_LT(m.m_textureMappingP[i], v);
            ASSERT_LT(m.m_textureMappingM[i], v);
            ASSERT_LT(m.m_textureMappingN[i], v);
        }
    }
}

// A small model every format carries alike: labels, priorities, alphas,
// flat and textured faces, three mappings (one equal to a face's corners).
ModelDesc CommonDesc()
{
    ModelDesc desc;
    desc.vertices = {{10, 0, 0, 3, {{1, 255}}},
                     {7, -40, 5, 3, {{1, 128}, {2, 127}}},
                     {7, -40, 60, 9, {}},
                     {-200, 300, -16000, 0, {{4, 1}}},
                     {128, -128, 128, 200, {{255, 255}}}};
    desc.faces = {
        {0, 1, 2, 900, 0, 3, 0, 1, -1, 255},
        {0, 2, 3, 127, 1, 4, 200, 2, 35, 2},
        {2, 3, 4, 65535, 1, 0, 255, 0, -1, 255},
        {1, 2, 4, 127, 0, 9, 16, 255, 12, 255},
    };
    desc.mappings = {{0, 4, 3, 0}, {0, 1, 2, 4}, {0, 2, 1, 0}};
    desc.perFacePriorities = true;
    desc.alphas = true;
    desc.faceLabels = true;
    desc.vertexLabels = true;
    desc.skins = true;
    return desc;
}

TEST(ModelUnlitTest, TheLastTwoBytesChooseTheDecoder)
{
    struct Case {
        Bytes ending;
        ModelFormat format;
    };
    const Case cases[] = {
        {{255, 255}, ModelFormat::EXTENDED},     {{255, 254}, ModelFormat::BASIC_SKINNED},
        {{255, 253}, ModelFormat::EXTENDED_SKINNED}, {{7, 255}, ModelFormat::BASIC},
        {{255, 0}, ModelFormat::BASIC},          {{255, 252}, ModelFormat::BASIC},
        {{254, 255}, ModelFormat::BASIC},        {{255}, ModelFormat::BASIC},
        {{}, ModelFormat::BASIC},
    };
    for (const Case& test : cases) {
        Bytes bytes = {1, 2, 3};
        bytes.insert(bytes.end(), test.ending.begin(), test.ending.end());
        EXPECT_EQ(ModelUnlit::GetFormat(bytes.data(), bytes.size()), test.format) << bytes.size();
    }
    const ModelFormat written[] = {ModelFormat::BASIC, ModelFormat::BASIC_SKINNED, ModelFormat::EXTENDED,
                                   ModelFormat::EXTENDED_SKINNED};
    for (int i = 0; i < 4; ++i) {
        const Bytes bytes = WriteModel(CommonDesc(), ALL_FORMATS[i]);
        EXPECT_EQ(ModelUnlit::GetFormat(bytes.data(), bytes.size()), written[i]) << NameOf(ALL_FORMATS[i]);
    }
    const Bytes tiny = {255};
    EXPECT_FALSE(ModelUnlit(tiny.data(), tiny.size()).IsDecoded());
    EXPECT_FALSE(ModelUnlit(nullptr, 0).IsDecoded());
}

TEST(ModelUnlitTest, OneModelReadsAlikeFromAllFourFormats)
{
    const ModelDesc desc = CommonDesc();
    for (const ModelFileFormat format : ALL_FORMATS) {
        SCOPED_TRACE(NameOf(format));
        ModelDesc written = desc;
        written.trailer = ModelTrailerDesc{7, 1, 2, 65535, -5};
        const ModelUnlit m = Decode(WriteModel(written, format));
        ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
        ExpectConsistent(m);
        ASSERT_EQ(m.m_vertexCount, 5);
        ASSERT_EQ(m.m_faceCount, 4);
        ASSERT_EQ(m.m_textureMappingCount, 3);
        for (int32_t v = 0; v < 5; ++v) {
            EXPECT_EQ(m.m_vertexX[v], desc.vertices[v].x);
            EXPECT_EQ(m.m_vertexY[v], desc.vertices[v].y);
            EXPECT_EQ(m.m_vertexZ[v], desc.vertices[v].z);
            EXPECT_EQ((*m.m_vertexLabels)[v], desc.vertices[v].label);
        }
        for (int32_t f = 0; f < 4; ++f) {
            const ModelFace& face = desc.faces[f];
            EXPECT_EQ(m.m_faceA[f], face.a);
            EXPECT_EQ(m.m_faceB[f], face.b);
            EXPECT_EQ(m.m_faceC[f], face.c);
            EXPECT_EQ((*m.m_faceColours)[f], face.colour) << f;
            EXPECT_EQ((*m.m_faceRenderTypes)[f], face.renderType);
            EXPECT_EQ((*m.m_facePriorities)[f], face.priority);
            EXPECT_EQ((*m.m_faceAlphas)[f], face.alpha);
            EXPECT_EQ((*m.m_faceLabels)[f], face.label);
            EXPECT_EQ((*m.m_faceTextures)[f], face.texture);
        }
        // Face 1 uses mapping 2; face 3 lies on its own corners, which the
        // basic formats write as mapping 1 (equal to them) and read back
        // as the plain form. Untextured faces: 255 in the basic formats, 0
        // in the extended ones.
        const uint8_t untextured = IsExtended(format) ? 0 : 255;
        const std::vector<uint8_t> coordinates = {untextured, 2, untextured, 255};
        for (int32_t f = 0; f < 4; ++f) {
            EXPECT_EQ((*m.m_faceTextureCoords)[f], coordinates[f]) << f;
        }
        for (int32_t t = 0; t < 3; ++t) {
            EXPECT_EQ(m.m_textureMappingTypes[t], 0);
            EXPECT_EQ(m.m_textureMappingP[t], desc.mappings[t].p);
            EXPECT_EQ(m.m_textureMappingM[t], desc.mappings[t].m);
            EXPECT_EQ(m.m_textureMappingN[t], desc.mappings[t].n);
        }
        if (IsSkinned(format)) {
            ASSERT_TRUE(m.m_skinBones && m.m_skinWeights);
            for (int32_t v = 0; v < 5; ++v) {
                const auto& skin = desc.vertices[v].skin;
                ASSERT_EQ((*m.m_skinBones)[v].size(), skin.size());
                for (size_t i = 0; i < skin.size(); ++i) {
                    EXPECT_EQ((*m.m_skinBones)[v][i], skin[i].first);
                    EXPECT_EQ((*m.m_skinWeights)[v][i], skin[i].second);
                }
            }
        } else {
            EXPECT_FALSE(m.m_skinBones);
        }
        if (IsExtended(format)) {
            ASSERT_TRUE(m.m_trailer);
            EXPECT_EQ(m.m_trailer->m_first, 7u);
            EXPECT_EQ(m.m_trailer->m_a, 1u);
            EXPECT_EQ(m.m_trailer->m_b, 2u);
            EXPECT_EQ(m.m_trailer->m_c, 65535u);
            EXPECT_EQ(m.m_trailer->m_last, -5);
        } else {
            EXPECT_FALSE(m.m_trailer);
        }
        EXPECT_EQ(m.m_height, 1000);
        EXPECT_FALSE(m.m_boundsValid);
    }
}

TEST(ModelUnlitTest, SignedSmartsOfTheDeltas)
{
    struct Case {
        int32_t value;
        Bytes stored;
    };
    const Case cases[] = {
        {0, {0x40}}, {-64, {0x00}}, {63, {0x7F}}, {64, {0xC0, 0x40}}, {-16384, {0x80, 0x00}}, {16383, {0xFF, 0xFF}},
    };
    for (const Case& test : cases) {
        for (const ModelFileFormat format : ALL_FORMATS) {
            ModelDesc desc;
            // x moves from 1 by the delta, so that it is written even when 0.
            desc.vertices = {{1, 0, 0}, {1 + test.value, 0, 0}, {1 + test.value, 5, 0}};
            desc.faces = {{0, 1, 2}};
            const ModelFile file = WriteModelFile(desc, format);
            const ModelSection x = file.sections.at("xDeltas");
            if (test.value != 0) {
                const Bytes stored(file.bytes.begin() + int64_t(x.start) + 1, file.bytes.begin() + int64_t(x.end));
                EXPECT_EQ(stored, test.stored) << test.value;
            }
            const ModelUnlit m = Decode(file.bytes);
            ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
            EXPECT_EQ(m.m_vertexX[1], 1 + test.value) << NameOf(format);
        }
    }
    // A delta byte 0x40 itself decodes to 0: a vertex flagged with a zero
    // move stays where the last one was.
    ModelDesc desc;
    desc.vertices = {{10, 0, 0}, {7, 0, 0}, {7, 0, 9}};
    desc.faces = {{0, 1, 2}};
    ModelFile file = WriteModelFile(desc, ModelFileFormat::BASIC);
    const ModelSection flags = file.sections.at("vertexFlags");
    file.bytes[flags.start + 2] |= 1;
    file.bytes.insert(file.bytes.begin() + int64_t(file.sections.at("xDeltas").end), 0x40);
    ++file.bytes[file.bytes.size() - 7]; // the x-delta length's low byte
    const ModelUnlit m = Decode(file.bytes);
    ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
    EXPECT_EQ(m.m_vertexX[0], 10);
    EXPECT_EQ(m.m_vertexX[1], 7);
    EXPECT_EQ(m.m_vertexX[2], 7);
    EXPECT_EQ(m.m_vertexZ[2], 9);
}

TEST(ModelUnlitTest, UnflaggedVerticesStayAtTheOrigin)
{
    ModelDesc desc;
    desc.vertices.resize(4);
    desc.faces = {{0, 1, 2}, {1, 2, 3}};
    for (const ModelFileFormat format : ALL_FORMATS) {
        const ModelFile file = WriteModelFile(desc, format);
        EXPECT_EQ(file.sections.at("xDeltas").end - file.sections.at("xDeltas").start, 0u);
        const ModelUnlit m = Decode(file.bytes);
        ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
        for (int32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(m.m_vertexX[v] | m.m_vertexY[v] | m.m_vertexZ[v], 0);
        }
    }
}

TEST(ModelUnlitTest, StripTypesBuildFacesFromTheLastCorners)
{
    struct Case {
        const char* name;
        Bytes types;
        std::vector<int32_t> smarts;
        std::vector<std::array<int32_t, 3>> faces;
    };
    const Case cases[] = {
        {"types 1 to 4", {1, 2, 3, 4}, {5, 1, 1, 1, 2, 1}, {{5, 6, 7}, {5, 7, 8}, {8, 7, 10}, {7, 8, 11}}},
        {"other types read nothing", {1, 0, 9, 2}, {5, 1, 1, 1}, {{5, 6, 7}, {0, 0, 0}, {0, 0, 0}, {5, 7, 8}}},
        {"negative steps", {1, 1, 3, 2}, {11, -1, -1, -6, 2, -1, 4, -3}, {{11, 10, 9}, {3, 5, 4}, {4, 5, 8}, {4, 8, 5}}},
    };
    ModelDesc desc;
    desc.vertices.resize(12);
    desc.faces.resize(4);
    for (const Case& test : cases) {
        for (const ModelFileFormat format : ALL_FORMATS) {
            SCOPED_TRACE(std::string(test.name) + ", " + NameOf(format));
            ModelHooks hooks;
            hooks.stripTypes = test.types;
            hooks.faceIndexSmarts = test.smarts;
            const ModelUnlit m = Decode(WriteModel(desc, format, hooks));
            ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
            for (int32_t f = 0; f < 4; ++f) {
                EXPECT_EQ(m.m_faceA[f], test.faces[f][0]) << f;
                EXPECT_EQ(m.m_faceB[f], test.faces[f][1]) << f;
                EXPECT_EQ(m.m_faceC[f], test.faces[f][2]) << f;
            }
        }
    }
    // The writer's strips come out as those types.
    desc.faces = {{5, 6, 7}, {5, 7, 8}, {8, 7, 10}, {7, 8, 11}};
    const ModelFile file = WriteModelFile(desc, ModelFileFormat::BASIC);
    const ModelSection strips = file.sections.at("stripTypes");
    EXPECT_EQ(Bytes(file.bytes.begin() + int64_t(strips.start), file.bytes.begin() + int64_t(strips.end)),
              (Bytes{1, 2, 3, 4}));
}

TEST(ModelUnlitTest, BasicFaceInfo)
{
    ModelDesc desc;
    desc.vertices.resize(6);
    desc.mappings = {{0, 0, 1, 2}, {0, 3, 4, 5}, {0, 5, 4, 3}, {0, 0, 1, 3}};
    // Face 0: info 0x0B (flat, textured by mapping 2) on colour 900.
    desc.faces = {{0, 1, 2, 0, 1, 0, 0, 0, 900, 2}, {0, 1, 3, 0, 0, 0, 0, 0, 44, 255}, {1, 2, 3, 5000}};
    const ModelFile file = WriteModelFile(desc, ModelFileFormat::BASIC);
    EXPECT_EQ(file.bytes[file.sections.at("faceInfo").start], 0x0B);
    const ModelUnlit m = Decode(file.bytes);
    ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
    EXPECT_EQ((*m.m_faceRenderTypes)[0], 1);
    EXPECT_EQ((*m.m_faceTextureCoords)[0], 2);
    EXPECT_EQ((*m.m_faceTextures)[0], 900);
    EXPECT_EQ((*m.m_faceColours)[0], 127);
    // Face 1 was written with mapping 3, which equals its corners: it reads
    // back on its own corners. Face 2 is plain.
    EXPECT_EQ((*m.m_faceTextureCoords)[1], 255);
    EXPECT_EQ((*m.m_faceTextures)[1], 44);
    EXPECT_EQ((*m.m_faceTextureCoords)[2], 255);
    EXPECT_EQ((*m.m_faceTextures)[2], -1);
    EXPECT_EQ((*m.m_faceColours)[2], 5000);

    // Every textured face on its own corners: no coordinates at all; no
    // flat face: no render types; no texture: no texture ids.
    desc.faces[0].textureCoord = 255;
    desc.faces[0].renderType = 0;
    desc.mappings[2] = {0, 0, 1, 2};
    const ModelUnlit ownCorners = Decode(WriteModel(desc, ModelFileFormat::BASIC));
    ASSERT_TRUE(ownCorners.IsDecoded()) << ownCorners.GetRefusal();
    EXPECT_FALSE(ownCorners.m_faceTextureCoords);
    EXPECT_FALSE(ownCorners.m_faceRenderTypes);
    ASSERT_TRUE(ownCorners.m_faceTextures);

    ModelDesc plain;
    plain.vertices.resize(3);
    plain.faces = {{0, 1, 2, 77}};
    plain.faceInfo = true;
    const ModelUnlit noInfo = Decode(WriteModel(plain, ModelFileFormat::BASIC_SKINNED));
    ASSERT_TRUE(noInfo.IsDecoded()) << noInfo.GetRefusal();
    EXPECT_FALSE(noInfo.m_faceRenderTypes);
    EXPECT_FALSE(noInfo.m_faceTextures);
    EXPECT_FALSE(noInfo.m_faceTextureCoords);
    EXPECT_EQ((*noInfo.m_faceColours)[0], 77);
}

TEST(ModelUnlitTest, TextureIdsBelowMinusOneAreUntextured)
{
    ModelDesc desc;
    desc.vertices.resize(4);
    desc.mappings = {{0, 1, 2, 3}};
    desc.faces = {{0, 1, 2, 0, 0, 0, 0, 0, 5, 0}, {0, 1, 3, 0, 0, 0, 0, 0, 6, 0}, {1, 2, 3, 0, 0, 0, 0, 0, 7, 0}};
    // Basic: the texture id is the colour read as 16 bits; 0x8000 is below -1.
    ModelFile basic = WriteModelFile(desc, ModelFileFormat::BASIC);
    basic.bytes[basic.sections.at("colours").start + 2] = 0x80;
    basic.bytes[basic.sections.at("colours").start + 3] = 0x00;
    const ModelUnlit fromBasic = Decode(basic.bytes);
    ASSERT_TRUE(fromBasic.IsDecoded()) << fromBasic.GetRefusal();
    EXPECT_EQ((*fromBasic.m_faceTextures)[0], 5);
    EXPECT_EQ((*fromBasic.m_faceTextures)[1], -1);
    EXPECT_EQ((*fromBasic.m_faceTextures)[2], 7);

    // Extended: a stored 0xFFFF (id 65534) is untextured, but its
    // coordinate byte is still there and read, so face 2 keeps its own.
    desc.faces[2].textureCoord = 255;
    ModelFile extended = WriteModelFile(desc, ModelFileFormat::EXTENDED);
    extended.bytes[extended.sections.at("textures").start + 2] = 0xFF;
    extended.bytes[extended.sections.at("textures").start + 3] = 0xFF;
    const ModelUnlit fromExtended = Decode(extended.bytes);
    ASSERT_TRUE(fromExtended.IsDecoded()) << fromExtended.GetRefusal();
    EXPECT_EQ((*fromExtended.m_faceTextures)[1], -1);
    EXPECT_EQ((*fromExtended.m_faceTextureCoords)[0], 0);
    EXPECT_EQ((*fromExtended.m_faceTextureCoords)[2], 255);
}

TEST(ModelUnlitTest, ExtendedTexturesMappingsAndTrailer)
{
    ModelDesc desc;
    desc.vertices.resize(6);
    // Kinds 0, 2, 0: vertex indices for mappings 0 and 2 only.
    desc.mappings = {{0, 1, 2, 3}, {2, 0, 0, 0}, {0, 5, 4, 3}};
    desc.faces = {{0, 1, 2, 0, 0, 0, 0, 0, 10, 2}, {0, 1, 3, 30}, {1, 2, 3, 0, 0, 0, 0, 0, 0, 255}};
    desc.trailer = ModelTrailerDesc{9, 300, 400, 500, 123456};
    for (const ModelFileFormat format : {ModelFileFormat::EXTENDED, ModelFileFormat::EXTENDED_SKINNED}) {
        SCOPED_TRACE(NameOf(format));
        const ModelFile file = WriteModelFile(desc, format);
        EXPECT_EQ(file.sections.at("textureCoords").end - file.sections.at("textureCoords").start, 2u);
        EXPECT_EQ(file.sections.at("trailer").start - file.sections.at("zDeltas").end, 6u * 2 + 6 + 6 + 2 + 1 + 2 * 2);
        const ModelUnlit m = Decode(file.bytes);
        ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
        EXPECT_EQ((*m.m_faceTextures)[0], 10);
        EXPECT_EQ((*m.m_faceTextures)[1], -1);
        EXPECT_EQ((*m.m_faceTextures)[2], 0);
        EXPECT_EQ((*m.m_faceTextureCoords)[0], 2);
        EXPECT_EQ((*m.m_faceTextureCoords)[1], 0);
        EXPECT_EQ((*m.m_faceTextureCoords)[2], 255);
        EXPECT_EQ((*m.m_faceColours)[1], 30);
        EXPECT_EQ(m.m_textureMappingTypes[1], 2);
        EXPECT_EQ(m.m_textureMappingP[0], 1);
        EXPECT_EQ(m.m_textureMappingN[0], 3);
        EXPECT_EQ(m.m_textureMappingP[1] | m.m_textureMappingM[1] | m.m_textureMappingN[1], 0);
        EXPECT_EQ(m.m_textureMappingP[2], 5);
        EXPECT_EQ(m.m_textureMappingM[2], 4);
        ASSERT_TRUE(m.m_trailer);
        EXPECT_EQ(m.m_trailer->m_first, 9u);
        EXPECT_EQ(m.m_trailer->m_b, 400u);
        EXPECT_EQ(m.m_trailer->m_last, 123456);
    }
    desc.trailer.reset();
    const ModelUnlit noTrailer = Decode(WriteModel(desc, ModelFileFormat::EXTENDED));
    ASSERT_TRUE(noTrailer.IsDecoded()) << noTrailer.GetRefusal();
    EXPECT_FALSE(noTrailer.m_trailer);
}

TEST(ModelUnlitTest, FaceIndexLength65535)
{
    ModelDesc desc;
    desc.vertices = {{1, 2, 3}, {4, 5, 6}};
    // No faces: the face-index section is empty, and 65535 reads as 0.
    ModelHooks hooks;
    hooks.faceIndexLength = 65535;
    const ModelUnlit skinned = Decode(WriteModel(desc, ModelFileFormat::BASIC_SKINNED, hooks));
    ASSERT_TRUE(skinned.IsDecoded()) << skinned.GetRefusal();
    EXPECT_EQ(skinned.m_vertexX[1], 4);
    EXPECT_EQ(skinned.m_vertexZ[1], 6);

    // In the basic format that field ends the file, so the file looks like
    // an extended one: it goes to that decoder and is refused cleanly.
    const Bytes basic = WriteModel(desc, ModelFileFormat::BASIC, hooks);
    EXPECT_EQ(ModelUnlit::GetFormat(basic.data(), basic.size()), ModelFormat::EXTENDED);
    for (const uint32_t length : {0xFFFDu, 0xFFFEu, 0xFFFFu}) {
        hooks.faceIndexLength = length;
        const ModelUnlit m = Decode(WriteModel(desc, ModelFileFormat::BASIC, hooks));
        EXPECT_FALSE(m.IsDecoded()) << length;
        EXPECT_EQ(m.m_vertexCount, 0);
    }
}

TEST(ModelUnlitTest, CoordinatesAreCappedAtTwoToTheTwenty)
{
    ModelDesc desc;
    for (int32_t i = 0; i < 100; ++i) {
        desc.vertices.push_back({i * 16383, -i * 16383, i});
    }
    desc.faces = {{0, 1, 99}};
    for (const ModelFileFormat format : ALL_FORMATS) {
        const ModelUnlit m = Decode(WriteModel(desc, format));
        ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
        EXPECT_EQ(m.m_vertexX[10], 163830);
        EXPECT_EQ(m.m_vertexX[64], 1048512);
        EXPECT_EQ(m.m_vertexX[65], ModelUnlit::MAX_COORDINATE);
        EXPECT_EQ(m.m_vertexY[99], -ModelUnlit::MAX_COORDINATE);
        // The running sums go on unclamped: a move back comes out exact.
        EXPECT_EQ(m.m_vertexZ[99], 99);
    }
}

// Each way a file can lie about itself is refused, in every format that has
// the field, and the refused model is empty.
TEST(ModelUnlitTest, FilesThatDoNotAddUpAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(ModelDesc&, ModelHooks&)> change;
        bool extendedOnly = false;
        bool skinnedOnly = false;
    };
    const Case cases[] = {
        {"vertex count past the bytes", [](ModelDesc&, ModelHooks& h) { h.vertexCount = 65535; }},
        {"face count past the bytes", [](ModelDesc&, ModelHooks& h) { h.faceCount = 65535; }},
        {"mapping count past the bytes", [](ModelDesc&, ModelHooks& h) { h.mappingCount = 255; }},
        {"x deltas run into the y deltas", [](ModelDesc&, ModelHooks& h) { h.xLength = 1; }},
        {"y deltas past the data", [](ModelDesc&, ModelHooks& h) { h.yLength = 60000; }},
        {"face indices run into the colours", [](ModelDesc&, ModelHooks& h) { h.faceIndexLength = 5; }},
        {"face indices past the data", [](ModelDesc&, ModelHooks& h) { h.faceIndexLength = 65000; }},
        {"z deltas cut short", [](ModelDesc&, ModelHooks& h) { h.zLength = 1; }, true},
        {"texture coordinates cut short", [](ModelDesc&, ModelHooks& h) { h.textureCoordLength = 1; }, true},
        {"vertex labels and skins cut short", [](ModelDesc&, ModelHooks& h) { h.vertexLabelLength = 9; }, false, true},
        {"a face corner past the vertices", [](ModelDesc& s, ModelHooks&) { s.faces[2].c = 5; }},
        {"a face corner below 0", [](ModelDesc&, ModelHooks& h) {
             h.faceIndexSmarts = std::vector<int32_t>{-1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
             h.stripTypes = Bytes{1, 1, 1, 1};
         }},
        {"a strip type past 4 without vertices", [](ModelDesc& s, ModelHooks& h) {
             s.vertices.clear();
             s.faces.resize(1);
             s.mappings.clear();
             h.stripTypes = Bytes{7};
             h.faceIndexSmarts = std::vector<int32_t>{};
         }},
        {"a texture coordinate past the mappings", [](ModelDesc& s, ModelHooks&) { s.faces[1].textureCoord = 3; }},
        {"a mapping vertex past the vertices", [](ModelDesc& s, ModelHooks&) { s.mappings[0].p = 5; }},
        {"no room for the trailing block",
         [](ModelDesc& s, ModelHooks& h) {
             const ModelSection z = WriteModelFile(s, ModelFileFormat::EXTENDED).sections.at("zDeltas");
             h.zLength = uint32_t(z.end - z.start + 1);
         },
         true},
    };
    for (const Case& test : cases) {
        for (const ModelFileFormat format : ALL_FORMATS) {
            if ((test.extendedOnly && !IsExtended(format)) || (test.skinnedOnly && !IsSkinned(format))) {
                continue;
            }
            SCOPED_TRACE(std::string(test.name) + ", " + NameOf(format));
            ModelDesc desc = CommonDesc();
            ModelHooks hooks;
            test.change(desc, hooks);
            const ModelUnlit m = Decode(WriteModel(desc, format, hooks));
            EXPECT_FALSE(m.IsDecoded());
            EXPECT_EQ(m.m_vertexCount, 0);
            EXPECT_EQ(m.m_faceCount, 0);
            EXPECT_FALSE(m.m_faceColours);
        }
    }
}

// Whatever a cut leaves, the decoder stays inside the bytes (the sanitizers
// watch) and hands out only models that keep their promises.
TEST(ModelUnlitTest, EveryCutFailsCleanly)
{
    for (const ModelFileFormat format : ALL_FORMATS) {
        SCOPED_TRACE(NameOf(format));
        ModelDesc desc = CommonDesc();
        desc.trailer = ModelTrailerDesc{};
        const Bytes whole = WriteModel(desc, format);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            const Bytes head(whole.begin(), whole.begin() + int64_t(cut));
            const ModelUnlit front = Decode(head);
            if (front.IsDecoded()) {
                ExpectConsistent(front);
            }
            const Bytes tail(whole.begin() + int64_t(cut) + 1, whole.end());
            const ModelUnlit back = Decode(tail);
            if (back.IsDecoded()) {
                ExpectConsistent(back);
            }
        }
    }
}

TEST(ModelUnlitTest, ComputeBounds)
{
    ModelDesc desc;
    desc.vertices = {{-30, 40, 5}, {70, 10, -8}, {2, 1, 9}};
    desc.faces = {{0, 1, 2}};
    ModelUnlit below = Decode(WriteModel(desc, ModelFileFormat::EXTENDED));
    below.ComputeBounds();
    EXPECT_TRUE(below.m_boundsValid);
    EXPECT_EQ(below.m_height, 0);
    EXPECT_EQ(below.m_maxY, 40);
    EXPECT_EQ(below.m_minX, -30);
    EXPECT_EQ(below.m_maxX, 70);
    EXPECT_EQ(below.m_minZ, -8);
    EXPECT_EQ(below.m_maxZ, 9);

    // Kept until something clears the flag.
    below.m_vertexY[0] = -500;
    below.ComputeBounds();
    EXPECT_EQ(below.m_height, 0);
    below.m_boundsValid = false;
    below.ComputeBounds();
    EXPECT_EQ(below.m_height, 500);

    ModelUnlit empty;
    empty.ComputeBounds();
    EXPECT_EQ(empty.m_height, 0);
    EXPECT_EQ(empty.m_maxY, 0);
    EXPECT_EQ(empty.m_minX, 999999);
    EXPECT_EQ(empty.m_maxX, -999999);
    EXPECT_EQ(empty.m_minZ, 99999);
    EXPECT_EQ(empty.m_maxZ, -99999);
}

TEST(ModelUnlitTest, LabelGroups)
{
    ModelDesc desc;
    desc.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 5}};
    desc.faces = {{0, 1, 2, 0, 0, 0, 0, 2}, {2, 1, 0, 0, 0, 0, 0, 0}};
    desc.vertexLabels = true;
    desc.faceLabels = true;
    ModelUnlit m = Decode(WriteModel(desc, ModelFileFormat::BASIC));
    ASSERT_TRUE(m.IsDecoded()) << m.GetRefusal();
    m.BuildLabelGroups();
    const ModelUnlit::IntArrayList& vertexGroups = *m.m_vertexLabelGroups;
    ASSERT_EQ(vertexGroups.size(), 6u);
    ASSERT_EQ(vertexGroups[0].size(), 2u);
    EXPECT_EQ(vertexGroups[0][0], 0);
    EXPECT_EQ(vertexGroups[0][1], 1);
    for (int g = 1; g <= 4; ++g) {
        EXPECT_TRUE(vertexGroups[g].empty()) << g;
    }
    ASSERT_EQ(vertexGroups[5].size(), 1u);
    EXPECT_EQ(vertexGroups[5][0], 2);
    const ModelUnlit::IntArrayList& faceGroups = *m.m_faceLabelGroups;
    ASSERT_EQ(faceGroups.size(), 3u);
    EXPECT_EQ(faceGroups[0][0], 1);
    EXPECT_EQ(faceGroups[2][0], 0);

    // Labels but no vertices: one empty group. No labels: groups untouched.
    ModelUnlit empty;
    empty.m_vertexLabels = vmk::make_shared<ModelUnlit::IntArray>();
    empty.BuildLabelGroups();
    ASSERT_TRUE(empty.m_vertexLabelGroups);
    ASSERT_EQ(empty.m_vertexLabelGroups->size(), 1u);
    EXPECT_TRUE((*empty.m_vertexLabelGroups)[0].empty());
    EXPECT_FALSE(empty.m_faceLabelGroups);
}

class ModelLoadTest : public zun::tidemark::test::LoaderTest {
protected:
    static constexpr int32_t ARCHIVE = 7;

    void SetUp() override
    {
        LoaderTest::SetUp();
        ModelDesc desc = CommonDesc();
        m_models.AddFile(1, 0, WriteModel(desc, ModelFileFormat::EXTENDED));
        ModelHooks broken;
        broken.faceCount = 40000;
        m_models.AddFile(2, 0, WriteModel(desc, ModelFileFormat::BASIC, broken));
        m_models.AddFile(3, 0, WriteModel(desc, ModelFileFormat::BASIC_SKINNED));
        OpenArchives({{ARCHIVE, &m_models}});
    }

    vmk::shared_ptr<ModelUnlit> Load(int32_t group, int32_t file, const DataStatus*& status)
    {
        return ModelUnlit::Load(Archive(ARCHIVE), group, file, status);
    }

    ArchiveBuilder m_models;
};

TEST_F(ModelLoadTest, NotLoadedUntilTheGroupArrivesThenANewModelPerCall)
{
    m_loader.SetImmediate(false);
    const DataStatus* pStatus = nullptr;
    EXPECT_FALSE(Load(1, 0, pStatus));
    EXPECT_EQ(pStatus, DataStatus::NOTLOADED);
    m_loader.Update();
    const vmk::shared_ptr<ModelUnlit> first = Load(1, 0, pStatus);
    EXPECT_EQ(pStatus, DataStatus::READY);
    const vmk::shared_ptr<ModelUnlit> second = Load(1, 0, pStatus);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->m_faceColours.get(), second->m_faceColours.get());
    (*first->m_faceColours)[0] = 1;
    EXPECT_EQ((*second->m_faceColours)[0], 900);
    EXPECT_TRUE(first->IsUnlit());
    EXPECT_FALSE(first->IsLit());
    EXPECT_FALSE(first->GetModel());
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(ModelLoadTest, AbsentAndRefusedFilesAreMissingAndRefusalsAreRemembered)
{
    const DataStatus* pStatus = nullptr;
    EXPECT_FALSE(Load(9, 0, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING);
    EXPECT_FALSE(Load(1, 1, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING);

    const int32_t deliveries = m_loader.GetDeliveries(ARCHIVE, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Load(2, 0, pStatus));
        EXPECT_EQ(pStatus, DataStatus::MISSING);
    }
    EXPECT_EQ(Warnings(), 1);
    EXPECT_LE(m_loader.GetDeliveries(ARCHIVE, 2), deliveries + 1);

    EXPECT_TRUE(Load(3, 0, pStatus));
    EXPECT_EQ(pStatus, DataStatus::READY);
    EXPECT_EQ(Warnings(), 1);
}

} // namespace
