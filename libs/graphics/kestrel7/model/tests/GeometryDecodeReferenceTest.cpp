// The geometry-section decoder against a plain reference reader written
// here from the section layout: one bounds-checked byte cursor, one field
// at a time, the checks in the order the decoder reports them. Every
// output array, map and count of the decoder must equal the reference's for
// a table of sections (edge sizes, each attribute kind alone and together,
// the id limits, every refusal) and for every cut and many small
// corruptions of them, so that a faster decoder cannot drift from the
// layout unnoticed.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelArena.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zun::graphics {

namespace {

using testcontent::Bytes;
using testcontent::GeometryBodyDesc;
using Status = GeometryBatch::DecodeStatus;

// What a geometry section decodes to, as plain arrays.
struct ReferenceBatch {
    Status status = Status::OK;
    uint64_t consumed = 0;
    std::array<std::vector<uint16_t>, GeometryBatch::MAX_LOD_LEVELS> lods;
    std::vector<uint16_t> colours;
    std::vector<uint8_t> alphas;
    std::vector<GeometryBatch::VertexRecord> vertices;
    std::vector<GeometryBatch::PositionRecord> positions;
    std::vector<GeometryBatch::IdMapEntry> boneMap;  // sorted by id
    std::vector<GeometryBatch::IdMapEntry> labelMap; // sorted by id
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> boneLists;
    uint32_t boneCount = 1;
    uint32_t labelCount = 1;
    float minimum[3] = {0, 0, 0};
    float maximum[3] = {0, 0, 0};
};

class ReferenceCursor {
public:
    ReferenceCursor(const uint8_t* pData, uint64_t size) : m_pData(pData), m_size(size) {}
    bool Has(uint64_t bytes) const { return bytes <= m_size - m_pos; }
    uint8_t U8() { return m_pData[m_pos++]; }
    uint16_t U16()
    {
        const uint16_t value = static_cast<uint16_t>(m_pData[m_pos] | (m_pData[m_pos + 1] << 8));
        m_pos += 2;
        return value;
    }
    uint64_t Pos() const { return m_pos; }
    void Seek(uint64_t pos) { m_pos = pos; }

private:
    const uint8_t* m_pData;
    uint64_t m_size;
    uint64_t m_pos = 0;
};

// The local index of `id` in a first-use map, adding it while fewer than
// `limit` ids are held; -1 past that.
int32_t ReferenceLocal(std::vector<GeometryBatch::IdMapEntry>& map, uint32_t& count, uint16_t id, size_t limit)
{
    for (const auto& entry : map) {
        if (entry.id == id) {
            return entry.local;
        }
    }
    if (map.size() >= limit) {
        return -1;
    }
    map.push_back({id, static_cast<uint16_t>(count++)});
    return map.back().local;
}

ReferenceBatch ReferenceDecode(const uint8_t* pData, uint64_t size, uint8_t flags)
{
    ReferenceBatch out;
    const auto fail = [](Status status) {
        ReferenceBatch failed;
        failed.status = status;
        return failed;
    };
    ReferenceCursor in(pData, size);
    if (!in.Has(2)) {
        return fail(Status::TRUNCATED);
    }
    const uint32_t faces = in.U16();
    const bool colours = (flags & 1) != 0;
    const bool alphas = (flags & 2) != 0;
    const bool labels = (flags & 4) != 0;
    const bool bones = (flags & 8) != 0;
    const uint64_t faceBytes = uint64_t{faces} * ((colours ? 2 : 0) + (alphas ? 1 : 0) + (labels ? 2 : 0));
    if (!in.Has(faceBytes + 1 + 2 + uint64_t{faces} * 6 + 2)) {
        return fail(Status::TRUNCATED);
    }
    for (uint32_t f = 0; f < faces && colours; ++f) {
        out.colours.push_back(in.U16());
    }
    for (uint32_t f = 0; f < faces && alphas; ++f) {
        out.alphas.push_back(in.U8());
    }
    std::vector<uint16_t> faceLabels;
    for (uint32_t f = 0; f < faces && labels; ++f) {
        faceLabels.push_back(in.U16());
    }
    const uint32_t lodCount = in.U8();
    if (lodCount == 0 || lodCount > 5) {
        return fail(Status::BAD_LOD_COUNT);
    }
    for (uint32_t lod = 0; lod < lodCount; ++lod) {
        if (!in.Has(2)) {
            return fail(Status::TRUNCATED);
        }
        const uint32_t count = in.U16();
        if (count == 0) {
            return fail(Status::EMPTY_LOD);
        }
        if (count % 3 != 0) {
            return fail(Status::NOT_TRIANGLES);
        }
        if (lod == 0 && count != faces * 3) {
            return fail(Status::FACE_COUNT_MISMATCH);
        }
        if (!in.Has(uint64_t{count} * 2)) {
            return fail(Status::TRUNCATED);
        }
        for (uint32_t i = 0; i < count; ++i) {
            out.lods[lod].push_back(in.U16());
        }
    }
    for (uint32_t lod = lodCount; lod < 5; ++lod) {
        out.lods[lod] = out.lods[lodCount - 1];
    }
    if (!in.Has(2)) {
        return fail(Status::TRUNCATED);
    }
    const uint32_t vertexCount = in.U16();
    if (vertexCount > GeometryBatch::MAX_VERTICES) {
        return fail(Status::TOO_MANY_VERTICES);
    }
    for (const auto& lod : out.lods) {
        for (const uint16_t index : lod) {
            if (index >= vertexCount) {
                return fail(Status::INDEX_OUT_OF_RANGE);
            }
        }
    }
    if (!in.Has(uint64_t{vertexCount} * (17 + (bones ? 2 : 0)))) {
        return fail(Status::TRUNCATED);
    }
    if (!colours) {
        out.colours.assign(faces, GeometryBatch::NO_COLOUR);
    }
    if (!alphas) {
        out.alphas.assign(faces, 255);
    }
    out.positions.resize(vertexCount);
    out.vertices.resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        out.positions[v].x = static_cast<float>(static_cast<int16_t>(in.U16()));
        out.positions[v].y = static_cast<float>(static_cast<int16_t>(in.U16()));
        out.positions[v].z = static_cast<float>(static_cast<int16_t>(in.U16()));
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (int8_t& c : out.vertices[v].normal) {
            c = static_cast<int8_t>(in.U8());
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (int8_t& c : out.vertices[v].tangent) {
            c = static_cast<int8_t>(in.U8());
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        out.vertices[v].u = in.U16();
        out.vertices[v].v = in.U16();
    }
    for (int axis = 0; axis < 3; ++axis) {
        out.minimum[axis] = FLT_MAX;
        out.maximum[axis] = -FLT_MAX;
    }
    for (const auto& p : out.positions) {
        const float c[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            out.minimum[axis] = std::min(out.minimum[axis], c[axis]);
            out.maximum[axis] = std::max(out.maximum[axis], c[axis]);
        }
    }
    if (bones) {
        std::vector<std::vector<uint16_t>> perBone(256);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const uint16_t id = in.U16();
            const int32_t local = id == GeometryBatch::NO_ID ? 0 : ReferenceLocal(out.boneMap, out.boneCount, id, 55);
            if (local < 0) {
                return fail(Status::TOO_MANY_BONES);
            }
            out.positions[v].bone = static_cast<uint8_t>(local);
            perBone[local].push_back(static_cast<uint16_t>(v));
        }
        for (uint32_t bone = 0; bone < perBone.size(); ++bone) {
            if (!perBone[bone].empty()) {
                out.boneLists.emplace_back(static_cast<uint16_t>(bone), perBone[bone]);
            }
        }
    }
    for (uint32_t f = 0; f < faceLabels.size(); ++f) {
        if (faceLabels[f] == GeometryBatch::NO_ID) {
            continue;
        }
        const int32_t local = ReferenceLocal(out.labelMap, out.labelCount, faceLabels[f], 31);
        if (local < 0) {
            return fail(Status::TOO_MANY_LABELS);
        }
        for (uint32_t corner = 0; corner < 3; ++corner) {
            out.positions[out.lods[0][f * 3 + corner]].label = static_cast<uint8_t>(local);
        }
    }
    const auto byId = [](const GeometryBatch::IdMapEntry& a, const GeometryBatch::IdMapEntry& b) { return a.id < b.id; };
    std::sort(out.boneMap.begin(), out.boneMap.end(), byId);
    std::sort(out.labelMap.begin(), out.labelMap.end(), byId);
    out.consumed = in.Pos();
    return out;
}

template <class T>
std::vector<T> AsVector(std::span<const T> span)
{
    return {span.begin(), span.end()};
}

// The batch equals the reference, field by field (vertex records byte by
// byte).
void ExpectBatchEquals(const GeometryBatch& batch, const ReferenceBatch& expected)
{
    if (expected.status != Status::OK) {
        EXPECT_EQ(batch.GetVertexCount(), 0u);
        EXPECT_EQ(batch.GetNumLods(), 0);
        EXPECT_EQ(batch.GetFaceCount(), 0u);
        EXPECT_EQ(batch.GetBoneCount(), 1);
        EXPECT_EQ(batch.GetLabelCount(), 1);
        EXPECT_TRUE(batch.GetBoneIDMap().empty());
        EXPECT_TRUE(batch.GetLabelIDMap().empty());
        EXPECT_TRUE(batch.GetBoneVertexLists().empty());
        return;
    }
    ASSERT_EQ(batch.GetNumLods(), GeometryBatch::MAX_LOD_LEVELS);
    for (int32_t lod = 0; lod < GeometryBatch::MAX_LOD_LEVELS; ++lod) {
        EXPECT_EQ(AsVector(batch.GetIndices(lod)), expected.lods[lod]) << "LOD " << lod;
    }
    EXPECT_EQ(AsVector(batch.GetFaceColours()), expected.colours);
    EXPECT_EQ(AsVector(batch.GetFaceAlphas()), expected.alphas);
    ASSERT_EQ(batch.GetVertices().size(), expected.vertices.size());
    ASSERT_EQ(batch.GetPositions().size(), expected.positions.size());
    for (size_t v = 0; v < expected.vertices.size(); ++v) {
        EXPECT_EQ(std::memcmp(&batch.GetVertices()[v], &expected.vertices[v], sizeof(GeometryBatch::VertexRecord)), 0)
            << "vertex record " << v;
        const auto& got = batch.GetPositions()[v];
        const auto& want = expected.positions[v];
        EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z && got.bone == want.bone &&
                    got.label == want.label)
            << "position " << v << ": " << got.x << " " << got.y << " " << got.z << " bone " << int(got.bone)
            << " label " << int(got.label) << ", expected " << want.x << " " << want.y << " " << want.z << " bone "
            << int(want.bone) << " label " << int(want.label);
    }
    const auto sameMap = [](std::span<const GeometryBatch::IdMapEntry> got,
                            const std::vector<GeometryBatch::IdMapEntry>& want) {
        if (got.size() != want.size()) {
            return false;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i].id != want[i].id || got[i].local != want[i].local) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(sameMap(batch.GetBoneIDMap(), expected.boneMap));
    EXPECT_TRUE(sameMap(batch.GetLabelIDMap(), expected.labelMap));
    EXPECT_EQ(batch.GetBoneCount(), expected.boneCount);
    EXPECT_EQ(batch.GetLabelCount(), expected.labelCount);
    const auto lists = batch.GetBoneVertexLists();
    ASSERT_EQ(lists.size(), expected.boneLists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists[i].bone, expected.boneLists[i].first);
        EXPECT_EQ(std::vector<uint16_t>(lists[i].vertices.begin(), lists[i].vertices.end()),
                  expected.boneLists[i].second)
            << "bone list " << i;
    }
    const Vector3 minimum = batch.m_aabb.GetMin();
    const Vector3 maximum = batch.m_aabb.GetMax();
    EXPECT_TRUE(minimum.x == expected.minimum[0] && minimum.y == expected.minimum[1] &&
                minimum.z == expected.minimum[2]);
    EXPECT_TRUE(maximum.x == expected.maximum[0] && maximum.y == expected.maximum[1] &&
                maximum.z == expected.maximum[2]);
}

// Decodes `body` (then one mark byte) with the batch and the reference and
// compares everything, including where the packet stops.
void ExpectMatchesReference(const Bytes& body, uint8_t flags, size_t cut = SIZE_MAX,
                            const vmk::shared_ptr<ModelArena>& arena = {})
{
    Bytes bytes(body.begin(), body.begin() + std::min(cut, body.size()));
    const bool whole = cut >= body.size();
    if (whole) {
        bytes.push_back(0xA5);
    }
    const ReferenceBatch expected = ReferenceDecode(bytes.data(), bytes.size(), flags);
    CheckedPacket packet(bytes.data(), bytes.size());
    GeometryBatch batch;
    const Status status = batch.Decode(packet, flags, arena);
    ASSERT_EQ(status, expected.status) << GeometryBatch::DecodeStatusName(status) << " instead of "
                                       << GeometryBatch::DecodeStatusName(expected.status);
    if (status == Status::OK) {
        EXPECT_EQ(packet.GetPos(), expected.consumed);
        EXPECT_EQ(batch.IsHidden(), (flags & GeometryBatch::FLAG_HIDDEN) != 0);
        EXPECT_EQ(batch.HasFaceColours(), (flags & GeometryBatch::FLAG_FACE_COLOURS) != 0);
        EXPECT_EQ(batch.HasFaceAlphas(), (flags & GeometryBatch::FLAG_FACE_ALPHAS) != 0);
    }
    ExpectBatchEquals(batch, expected);
}

// A strip of `faces` faces with every vertex field drawn from `random`
// (the whole range of each type), face colours, alphas and labels as asked,
// bone ids from `boneIds` distinct ids and labels from `labelIds`.
GeometryBodyDesc RandomBody(std::mt19937& random, uint32_t faces, bool colours, bool alphas, uint32_t labelIds,
                            uint32_t boneIds, uint32_t extraLods)
{
    GeometryBodyDesc desc = testcontent::StripGeometryBody(faces);
    std::uniform_int_distribution<int32_t> any16(-32768, 32767);
    std::uniform_int_distribution<int32_t> any8(-128, 127);
    for (auto& vertex : desc.vertices) {
        for (int16_t& c : vertex.position) {
            c = static_cast<int16_t>(any16(random));
        }
        for (int8_t& c : vertex.normal) {
            c = static_cast<int8_t>(any8(random));
        }
        for (int8_t& c : vertex.tangent) {
            c = static_cast<int8_t>(any8(random));
        }
        vertex.uv = {static_cast<uint16_t>(any16(random)), static_cast<uint16_t>(any16(random))};
        if (boneIds != 0) {
            // Ids that share their low byte, and some without a bone.
            const uint32_t pick = random() % (boneIds + 1);
            vertex.boneId = pick == boneIds ? 0xFFFF : static_cast<uint16_t>(7 + pick * 256 + (pick % 3));
        }
    }
    desc.boneIds = boneIds != 0;
    for (uint32_t f = 0; f < faces; ++f) {
        if (colours) {
            desc.faceColours.push_back(static_cast<uint16_t>(any16(random)));
        }
        if (alphas) {
            desc.faceAlphas.push_back(static_cast<uint8_t>(any8(random)));
        }
        if (labelIds != 0) {
            const uint32_t pick = random() % (labelIds + 1);
            desc.faceLabels.push_back(pick == labelIds ? 0xFFFF : static_cast<uint16_t>(300 + pick * 256));
        }
    }
    for (uint32_t lod = 0; lod < extraLods; ++lod) {
        testcontent::AddStripLod(desc, std::max<uint32_t>(1, faces >> (lod + 1)));
    }
    return desc;
}

struct BodyCase {
    std::string name;
    GeometryBodyDesc desc;
};

std::vector<BodyCase> BodyCases()
{
    std::mt19937 random(20261218);
    std::vector<BodyCase> cases;
    cases.push_back({"one face, nothing else", testcontent::StripGeometryBody(1)});
    cases.push_back({"colours only", RandomBody(random, 9, true, false, 0, 0, 0)});
    cases.push_back({"alphas only", RandomBody(random, 9, false, true, 0, 0, 0)});
    cases.push_back({"labels only", RandomBody(random, 9, false, false, 5, 0, 0)});
    cases.push_back({"bones only", RandomBody(random, 9, false, false, 0, 5, 0)});
    cases.push_back({"five LODs", RandomBody(random, 40, true, true, 3, 3, 4)});
    {
        GeometryBodyDesc hidden = RandomBody(random, 12, true, true, 4, 4, 1);
        hidden.hidden = true;
        cases.push_back({"everything, hidden", hidden});
    }
    // Lengths around every vector width a loop may take, and their tails.
    for (const uint32_t faces : {2u, 3u, 5u, 6u, 7u, 13u, 14u, 15u, 29u, 30u, 31u, 61u, 62u, 63u, 126u, 127u, 510u}) {
        cases.push_back({"all kinds, " + std::to_string(faces) + " faces",
                         RandomBody(random, faces, true, true, 6, 9, faces % 4)});
    }
    cases.push_back({"55 bone ids", RandomBody(random, 400, false, false, 0, 55, 0)});
    cases.push_back({"56 bone ids", RandomBody(random, 400, false, false, 0, 56, 0)});
    cases.push_back({"31 label ids", RandomBody(random, 400, false, false, 31, 0, 0)});
    cases.push_back({"32 label ids", RandomBody(random, 400, false, false, 32, 0, 0)});
    {
        GeometryBodyDesc noIds = RandomBody(random, 20, false, false, 1, 1, 0);
        noIds.faceLabels.assign(20, 0xFFFF);
        for (auto& vertex : noIds.vertices) {
            vertex.boneId = 0xFFFF;
        }
        cases.push_back({"every id absent", noIds});
    }
    {
        // Positions at both ends of the 16-bit range.
        GeometryBodyDesc extremes = testcontent::StripGeometryBody(4);
        for (size_t v = 0; v < extremes.vertices.size(); ++v) {
            const int16_t value = (v % 2) != 0 ? int16_t{-32768} : int16_t{32767};
            extremes.vertices[v].position = {value, static_cast<int16_t>(-value - 1), 0};
        }
        cases.push_back({"extreme positions", extremes});
    }
    {
        // The largest batch: 65534 vertices, the last one used.
        GeometryBodyDesc largest = RandomBody(random, 65532, true, true, 2, 2, 1);
        cases.push_back({"65534 vertices", largest});
    }
    for (const auto fault : testcontent::ALL_GEOMETRY_BODY_FAULTS) {
        cases.push_back({std::string("broken: ") + testcontent::GeometryBodyFaultName(fault),
                         testcontent::BrokenGeometryBody(fault)});
    }
    return cases;
}

TEST(GeometryDecodeReferenceTest, EverySectionOfTheTableDecodesAsTheReference)
{
    for (const BodyCase& item : BodyCases()) {
        SCOPED_TRACE(item.name);
        ExpectMatchesReference(testcontent::WriteGeometryBody(item.desc), testcontent::GeometryBodyFlags(item.desc));
    }
}

TEST(GeometryDecodeReferenceTest, EveryCutOfASectionIsRefusedAsTheReferenceRefusesIt)
{
    std::mt19937 random(7);
    const GeometryBodyDesc bodies[] = {
        RandomBody(random, 9, true, true, 3, 4, 2),
        RandomBody(random, 17, false, true, 0, 2, 4),
        RandomBody(random, 6, true, false, 2, 0, 0),
    };
    for (const GeometryBodyDesc& desc : bodies) {
        const Bytes body = testcontent::WriteGeometryBody(desc);
        for (size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(body.size()));
            ExpectMatchesReference(body, testcontent::GeometryBodyFlags(desc), cut);
        }
    }
}

TEST(GeometryDecodeReferenceTest, CorruptedSectionsDecodeOrFailAsTheReference)
{
    // Counts, indices and ids changed at random: whatever the decoder
    // answers, the reference answers too, with the same arrays.
    std::mt19937 random(99);
    const GeometryBodyDesc desc = RandomBody(random, 24, true, true, 8, 12, 2);
    const Bytes body = testcontent::WriteGeometryBody(desc);
    const uint8_t flags = testcontent::GeometryBodyFlags(desc);
    int decoded = 0;
    for (int round = 0; round < 600; ++round) {
        Bytes changed = body;
        const int edits = 1 + round % 3;
        for (int e = 0; e < edits; ++e) {
            // Half the edits go to the head of the section, where the counts are.
            const size_t at = (round % 2) == 0 ? random() % 8 : random() % changed.size();
            changed[at] = static_cast<uint8_t>(random());
        }
        // A flag byte with the other kinds switched on or off.
        const uint8_t roundFlags = (round % 5) == 0 ? static_cast<uint8_t>(random() & 0x1F) : flags;
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectMatchesReference(changed, roundFlags);
        CheckedPacket packet(changed.data(), changed.size());
        GeometryBatch batch;
        decoded += batch.Decode(packet, roundFlags) == Status::OK ? 1 : 0;
    }
    // The corruptions must reach the decoded paths, not only the refusals.
    EXPECT_GT(decoded, 50);
}

TEST(GeometryDecodeReferenceTest, ArraysInAnArenaOfOldBytesHoldOnlyDecodedBytes)
{
    // The decoder makes its arrays without zeroing them: every byte of them
    // must be written from the section. Arrays in an arena whose block
    // holds a pattern show a byte left unwritten (fresh heap pages are zero
    // and would hide it).
    std::mt19937 random(31);
    const GeometryBodyDesc bodies[] = {
        RandomBody(random, 61, true, true, 6, 9, 3),
        RandomBody(random, 30, false, false, 0, 0, 1),
        RandomBody(random, 14, false, true, 3, 0, 0),
        RandomBody(random, 2, true, false, 0, 2, 0),
    };
    for (const GeometryBodyDesc& desc : bodies) {
        const Bytes body = testcontent::WriteGeometryBody(desc);
        const uint8_t flags = testcontent::GeometryBodyFlags(desc);
        uint64_t sectionBytes = 0;
        uint64_t arenaBytes = 0;
        ASSERT_TRUE(GeometryBatch::MeasureSection(body.data(), body.size(), flags, sectionBytes, arenaBytes));
        const auto arena = vmk::make_shared<ModelArena>(arenaBytes);
        // Taking nothing answers the block's start; the pattern goes over
        // the whole block from there.
        std::memset(arena->Take(0), 0xA5, arena->GetCapacity());
        ExpectMatchesReference(body, flags, SIZE_MAX, arena);
        EXPECT_LE(arena->GetUsed(), arena->GetCapacity());
    }
}

TEST(GeometryDecodeReferenceTest, APacketOfManySectionsGivesEachInstanceItsReferenceBatchAndPart)
{
    std::mt19937 random(5);
    testcontent::ModelPacketDesc desc;
    std::vector<GeometryBodyDesc> bodies;
    for (uint32_t i = 0; i < 12; ++i) {
        GeometryBodyDesc body = RandomBody(random, 1 + i * 7, (i % 2) != 0, (i % 3) != 0, i % 4, (i * 5) % 7, i % 5);
        body.hidden = i == 4;
        bodies.push_back(body);
        desc.geometry.push_back(testcontent::GeometrySection(body, static_cast<uint8_t>(i * 3), static_cast<uint16_t>(i)));
    }
    const Bytes bytes = testcontent::WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    Model model;
    ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
    ASSERT_EQ(model.GetGeometryInstances().size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        const Bytes body = testcontent::WriteGeometryBody(bodies[i]);
        const ReferenceBatch expected =
            ReferenceDecode(body.data(), body.size(), testcontent::GeometryBodyFlags(bodies[i]));
        ASSERT_EQ(expected.status, Status::OK);
        const GeometryBatchInstance& instance = *model.GetGeometryInstances()[i];
        ExpectBatchEquals(instance.GetBatch(), expected);
        const bool hidden = bodies[i].hidden;
        EXPECT_EQ((instance.GetMaterialFlags() & GeometryBatchInstance::MATERIAL_NOT_DRAWN) != 0, hidden);
        if (hidden) {
            EXPECT_TRUE(instance.GetParts().empty());
            continue;
        }
        ASSERT_EQ(instance.GetParts().size(), 1u);
        const BatchPartRecord& part = instance.GetParts()[0];
        EXPECT_EQ(part.m_partTag, int32_t(i * 3));
        EXPECT_EQ(part.m_materialID, int32_t(i) - 1);
        EXPECT_EQ(part.m_lightness, 64);
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            EXPECT_EQ(part.m_lodRanges[lod].m_start, 0);
            EXPECT_EQ(part.m_lodRanges[lod].m_end, int32_t(expected.lods[lod].size()));
        }
        EXPECT_EQ(part.m_firstVertex, 0);
        EXPECT_EQ(part.m_vertexEnd, int32_t(expected.positions.size()));
    }
}

} // namespace

} // namespace zun::graphics
