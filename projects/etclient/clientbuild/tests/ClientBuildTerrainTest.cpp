#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/MapFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zun {
namespace {

using testcontent::TerrainTile;
using testcontent::TerrainWriter;

CheckedPacket PacketOf(const std::vector<uint8_t>& bytes)
{
    return CheckedPacket(bytes.data(), bytes.size());
}

class ClientBuildTerrainTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::Trig::InitTables();
        ClientBuild::BeginBuild();
        for (auto& pMap : m_maps) {
            pMap = std::make_unique<CollisionMap>(104, 104);
        }
    }
    void TearDown() override { ClientBuild::EndBuild(); }

    std::array<CollisionMap*, 4> Maps() { return {m_maps[0].get(), m_maps[1].get(), m_maps[2].get(), m_maps[3].get()}; }

    std::array<std::unique_ptr<CollisionMap>, 4> m_maps;
};

TEST_F(ClientBuildTerrainTest, TileOpcodesFillTheArrays)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t rotation;
        int32_t height;
        uint8_t overlay, shape, overlayRotation, flags, underlay;
    };
    const Case cases[] = {
        {"height byte 1 counts as 0", {1, 1}, 0, 0, 0, 0, 0, 0, 0},
        {"height byte 0", {1, 0}, 0, 0, 0, 0, 0, 0, 0},
        {"height byte 30", {1, 30}, 0, -240, 0, 0, 0, 0, 0},
        {"overlay 49 at rotation 0", {49, 7, 1, 2}, 0, -16, 7, 11, 3, 0, 0},
        {"overlay 49 in a zone turned once", {49, 7, 1, 2}, 1, -16, 7, 11, 0, 0, 0},
        {"flags replace each other", {50, 55, 1, 2}, 0, -16, 0, 0, 0, 6, 0},
        {"underlay", {82, 255, 1, 2}, 0, -16, 0, 0, 0, 0, 174},
    };
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        CheckedPacket packet = PacketOf(c.bytes);
        EXPECT_TRUE(ClientBuild::LoadTerrainTile(packet, 0, 10, 20, 0, 0, c.rotation)) << c.name;
        EXPECT_EQ(packet.GetRemaining(), 0u) << c.name;
        EXPECT_EQ(ClientBuild::GetTileHeight(0, 10, 20), c.height) << c.name;
        EXPECT_EQ(ClientBuild::GetOverlayId(0, 10, 20), c.overlay) << c.name;
        EXPECT_EQ(ClientBuild::GetOverlayShape(0, 10, 20), c.shape) << c.name;
        EXPECT_EQ(ClientBuild::GetOverlayRotation(0, 10, 20), c.overlayRotation) << c.name;
        EXPECT_EQ(ClientBuild::GetTileFlags(0, 10, 20), c.flags) << c.name;
        EXPECT_EQ(ClientBuild::GetUnderlayId(0, 10, 20), c.underlay) << c.name;
    }
}

TEST_F(ClientBuildTerrainTest, ABuildStartsFromEmptyTablesWhateverTheLastOneLeft)
{
    // The tables are kept from build to build and cleared in place: every
    // entry, to the last tile and corner of the top level, reads 0 again.
    struct Spot {
        int32_t level, x, z;
    };
    const Spot spots[] = {{0, 0, 0}, {1, 50, 60}, {3, 103, 103}};
    for (const Spot& at : spots) {
        const std::vector<uint8_t> bytes = {49, 7, 60, 90, 1, 30};
        CheckedPacket packet = PacketOf(bytes);
        ASSERT_TRUE(ClientBuild::LoadTerrainTile(packet, at.level, at.x, at.z, 0, 0, 1));
        ClientBuild::AddOcclusionFlags(at.level, at.x, at.z, 0x924);
        ClientBuild::AddOcclusionFlags(at.level, 104, 104, 0x924);
        ClientBuild::SetTileHeight(at.level, 104, 104, -77);
    }
    ClientBuild::BeginBuild();
    for (const Spot& at : spots) {
        for (const auto& [x, z] : {std::pair{at.x, at.z}, std::pair{104, 104}}) {
            EXPECT_EQ(ClientBuild::GetTileHeight(at.level, x, z), 0) << at.level << "," << x << "," << z;
            EXPECT_EQ(ClientBuild::GetOcclusionFlags(at.level, x, z), 0) << at.level << "," << x << "," << z;
        }
        EXPECT_EQ(ClientBuild::GetTileFlags(at.level, at.x, at.z), 0);
        EXPECT_EQ(ClientBuild::GetOverlayId(at.level, at.x, at.z), 0);
        EXPECT_EQ(ClientBuild::GetOverlayShape(at.level, at.x, at.z), 0);
        EXPECT_EQ(ClientBuild::GetOverlayRotation(at.level, at.x, at.z), 0);
        EXPECT_EQ(ClientBuild::GetUnderlayId(at.level, at.x, at.z), 0);
    }
}

TEST_F(ClientBuildTerrainTest, TilesOutsideTheAreaAreReadAndDroppedAndACutRecordStops)
{
    const std::vector<uint8_t> bytes = {2, 9, 60, 90, 1, 40};
    CheckedPacket packet = PacketOf(bytes);
    EXPECT_TRUE(ClientBuild::LoadTerrainTile(packet, 0, -1, 104, 0, 0, 0));
    EXPECT_EQ(packet.GetRemaining(), 0u);
    const std::vector<uint8_t> cut = {2};
    CheckedPacket cutPacket = PacketOf(cut);
    EXPECT_FALSE(ClientBuild::LoadTerrainTile(cutPacket, 0, 5, 5, 0, 0, 0));
    EXPECT_EQ(ClientBuild::GetOverlayId(0, 5, 5), 0);
}

// What a tile's record leaves, read byte by byte through the packet's
// checked reads: the tables as expected after it, whether it was read, and
// the packet after it.
struct TileOutcome {
    int32_t height = 0;
    uint8_t flags = 0, overlay = 0, shape = 0, overlayRotation = 0, underlay = 0;
    bool read = false;

    bool operator==(const TileOutcome&) const = default;
};

TileOutcome ReadTileByByte(CheckedPacket& packet, int32_t level, int32_t x, int32_t z, int32_t worldBaseX,
                           int32_t worldBaseZ, int32_t rotation, const TileOutcome& before, int32_t heightBelow)
{
    TileOutcome tile = before;
    tile.flags = 0;
    while (true) {
        const uint8_t opcode = packet.GetUInt8();
        if (packet.HasFailed()) {
            return tile;
        }
        if (opcode == 0) {
            const int32_t generated = ClientBuild::GenerateHeight(worldBaseX + x + 932731, worldBaseZ + z + 556238);
            tile.height = level == 0 ? -generated * 8 : heightBelow - 240;
            tile.read = true;
            return tile;
        }
        if (opcode <= 49) {
            const uint8_t value = packet.GetUInt8();
            if (packet.HasFailed()) {
                return tile;
            }
            if (opcode == 1) {
                tile.height = heightBelow - (value == 1 ? 0 : value) * 8;
                tile.read = true;
                return tile;
            }
            tile.overlay = value;
            tile.shape = uint8_t((opcode - 2) / 4);
            tile.overlayRotation = uint8_t((opcode - 2 + rotation) & 3);
        } else if (opcode <= 81) {
            tile.flags = uint8_t(opcode - 49);
        } else {
            tile.underlay = uint8_t(opcode - 81);
        }
    }
}

TileOutcome TileNow(int32_t level, int32_t x, int32_t z, bool read)
{
    return {ClientBuild::GetTileHeight(level, x, z),   ClientBuild::GetTileFlags(level, x, z),
            ClientBuild::GetOverlayId(level, x, z),    ClientBuild::GetOverlayShape(level, x, z),
            ClientBuild::GetOverlayRotation(level, x, z), ClientBuild::GetUnderlayId(level, x, z), read};
}

TEST_F(ClientBuildTerrainTest, ARecordCutAtAnyByteEndsAsTheCheckedReadsWould)
{
    // Records of every kind, some tiles outside the area; each is read in
    // turn from one packet cut after every length, and what each tile
    // leaves, whether it was read and the packet's position and failed
    // state match a byte-by-byte read of the same bytes.
    struct Record {
        int32_t level, x, z, rotation;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Record> records = {
        {0, 5, 6, 0, {0}},
        {1, 5, 6, 0, {49, 7, 60, 90, 200, 14, 3, 1, 30}},
        {2, 5, 6, 3, {2, 255, 82, 255, 81, 50, 0}},
        {0, -1, 104, 0, {30, 9, 100, 1, 1}},
        {0, 103, 103, 2, {33, 4, 1, 1}},
        {3, 103, 103, 1, {70, 255, 17, 0, 1, 0}},
    };
    std::vector<uint8_t> bytes;
    for (const Record& r : records) {
        bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
        // The expected outcome, from fresh tables.
        ClientBuild::BeginBuild();
        CheckedPacket reference = PacketOf(head);
        std::vector<TileOutcome> expected;
        for (const Record& r : records) {
            const bool inside = r.x >= 0 && r.x < 104 && r.z >= 0 && r.z < 104;
            const int32_t below = r.level > 0 ? ClientBuild::GetTileHeight(r.level - 1, r.x, r.z) : 0;
            const TileOutcome before = inside ? TileNow(r.level, r.x, r.z, false) : TileOutcome{};
            expected.push_back(ReadTileByByte(reference, r.level, r.x, r.z, 3000, 3200, r.rotation, before, below));
            if (inside) {
                const TileOutcome& e = expected.back();
                ClientBuild::SetTileHeight(r.level, r.x, r.z, e.height);
            }
        }
        ClientBuild::BeginBuild();
        CheckedPacket packet = PacketOf(head);
        for (size_t i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            const bool read = ClientBuild::LoadTerrainTile(packet, r.level, r.x, r.z, 3000, 3200, r.rotation);
            const bool inside = r.x >= 0 && r.x < 104 && r.z >= 0 && r.z < 104;
            const TileOutcome got = inside ? TileNow(r.level, r.x, r.z, read) : TileOutcome{.read = read};
            const TileOutcome& e = expected[i];
            if (inside) {
                EXPECT_EQ(got, e) << "cut " << cut << ", record " << i;
            } else {
                EXPECT_EQ(read, e.read) << "cut " << cut << ", record " << i;
            }
        }
        EXPECT_EQ(packet.GetPos(), reference.GetPos()) << "cut " << cut;
        EXPECT_EQ(packet.HasFailed(), reference.HasFailed()) << "cut " << cut;
        EXPECT_EQ(packet.HasFailed(), cut < bytes.size()) << "cut " << cut;
    }
}

TEST_F(ClientBuildTerrainTest, ASquareCutAtAnyByteOfItsFirstTilesStopsThere)
{
    // The first tiles of a square with records of every kind, cut after
    // each byte of them: the tiles before the cut are read, the cut one
    // keeps what came before its cut, and the packet is failed at its end.
    TerrainWriter writer;
    for (int32_t z = 0; z < 6; ++z) {
        TerrainTile& tile = writer.At(0, 0, z);
        tile.height = z % 2 == 0 ? std::optional<uint8_t>(uint8_t(10 + z)) : std::nullopt;
        tile.overlayId = uint8_t(3 + z);
        tile.overlayShape = uint8_t(z);
        tile.overlayRotation = uint8_t(z & 3);
        tile.flags = uint8_t(1 + z);
        tile.underlayId = uint8_t(20 + z);
    }
    const std::vector<uint8_t> bytes = writer.Bytes();
    std::vector<TileOutcome> whole;
    {
        CheckedPacket packet = PacketOf(bytes);
        ClientBuild::LoadTerrainSquare(packet, 10, 20, 3000, 3200, Maps());
        EXPECT_EQ(packet.GetRemaining(), 0u);
        EXPECT_FALSE(packet.HasFailed());
        for (int32_t z = 0; z < 6; ++z) {
            whole.push_back(TileNow(0, 10, 20 + z, false));
        }
    }
    size_t first = 0;
    for (int32_t z = 0; z < 6; ++z) {
        const size_t length = TerrainTileBytes(writer.At(0, 0, z)).size();
        for (size_t cut = first; cut < first + length; ++cut) {
            ClientBuild::BeginBuild();
            const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
            CheckedPacket packet = PacketOf(head);
            ClientBuild::LoadTerrainSquare(packet, 10, 20, 3000, 3200, Maps());
            EXPECT_TRUE(packet.HasFailed()) << "cut " << cut;
            EXPECT_EQ(packet.GetPos(), cut) << "cut " << cut;
            // The tiles before the cut one are whole; the cut one keeps the
            // opcodes read before the cut, its height stays 0.
            CheckedPacket partial(bytes.data() + first, cut - first);
            const TileOutcome cutTile = ReadTileByByte(partial, 0, 10, 20 + z, 3000, 3200, 0, TileOutcome{}, 0);
            ASSERT_FALSE(cutTile.read) << "cut " << cut;
            for (int32_t before = 0; before < z; ++before) {
                EXPECT_EQ(TileNow(0, 10, 20 + before, false), whole[size_t(before)]) << "cut " << cut;
            }
            EXPECT_EQ(TileNow(0, 10, 20 + z, false), cutTile) << "cut " << cut;
            EXPECT_EQ(cutTile.height, 0) << "cut " << cut;
            EXPECT_EQ(TileNow(0, 10, 20 + z + 1, false), TileOutcome{}) << "cut " << cut;
        }
        first += length;
    }
}

// The noise as written from its definition, in 64-bit arithmetic cut to 32
// bits at each step.
int64_t Wrap(int64_t v)
{
    return int64_t(int32_t(uint32_t(uint64_t(v) & 0xffffffffu)));
}
int64_t PlainNoise(int64_t x, int64_t z)
{
    int64_t n = Wrap(x + z * 57);
    n = Wrap(n ^ Wrap(n << 13));
    const int64_t inner = Wrap(Wrap(n * n) * 15731 + 789221);
    const int64_t value = Wrap(Wrap(n * inner) + 34135309);
    return (value >> 19) & 0xff;
}
int64_t PlainSmooth(int64_t x, int64_t z)
{
    const int64_t corners = PlainNoise(x - 1, z - 1) + PlainNoise(x + 1, z - 1) + PlainNoise(x - 1, z + 1) +
                            PlainNoise(x + 1, z + 1);
    const int64_t sides = PlainNoise(x - 1, z) + PlainNoise(x + 1, z) + PlainNoise(x, z - 1) + PlainNoise(x, z + 1);
    return corners / 16 + sides / 8 + PlainNoise(x, z) / 4;
}
int64_t PlainInterpolated(int64_t x, int64_t z, int64_t d)
{
    const int32_t* cosTable = tidemark::Trig::GetCosTable();
    auto blend = [&](int64_t p, int64_t q, int64_t f) {
        const int64_t t = (65536 - cosTable[f * 1024 / d]) / 2;
        return ((65536 - t) * p >> 16) + (t * q >> 16);
    };
    const int64_t cx = x / d;
    const int64_t cz = z / d;
    const int64_t fx = x % d;
    const int64_t fz = z % d;
    return blend(blend(PlainSmooth(cx, cz), PlainSmooth(cx + 1, cz), fx),
                 blend(PlainSmooth(cx, cz + 1), PlainSmooth(cx + 1, cz + 1), fx), fz);
}
int64_t PlainHeight(int64_t x, int64_t z)
{
    const int64_t v = PlainInterpolated(x + 45365, z + 91923, 4) + ((PlainInterpolated(x + 10294, z + 37821, 2) - 128) >> 1) +
                      ((PlainInterpolated(x, z, 1) - 128) >> 2) - 128;
    return std::clamp<int64_t>(int64_t(double(v) * 0.3) + 35, 10, 60);
}

TEST_F(ClientBuildTerrainTest, GeneratedHeightsMatchAPlainNoiseAndStayInRange)
{
    for (int32_t x = 3200 + 932731; x < 3200 + 932731 + 40; ++x) {
        for (int32_t z = 3200 + 556238; z < 3200 + 556238 + 40; z += 3) {
            const int32_t h = ClientBuild::GenerateHeight(x, z);
            EXPECT_EQ(h, PlainHeight(x, z)) << x << "," << z;
            EXPECT_GE(h, 10);
            EXPECT_LE(h, 60);
        }
    }
    // Far coordinates wrap without undefined behaviour.
    for (const int32_t x : {INT32_MAX, INT32_MAX - 45365, 2000000000}) {
        const int32_t h = ClientBuild::GenerateHeight(x, x);
        EXPECT_GE(h, 10);
        EXPECT_LE(h, 60);
    }
}

TEST_F(ClientBuildTerrainTest, GeneratedUpperLevelsStackOnTheLevelBelow)
{
    for (int32_t level = 0; level < 3; ++level) {
        const std::vector<uint8_t> generated = {0};
        CheckedPacket packet = PacketOf(generated);
        ClientBuild::LoadTerrainTile(packet, level, 7, 8, 3000, 3000, 0);
    }
    EXPECT_EQ(ClientBuild::GetTileHeight(2, 7, 8), ClientBuild::GetTileHeight(0, 7, 8) - 480);
    EXPECT_EQ(ClientBuild::GetTileHeight(0, 7, 8),
              -ClientBuild::GenerateHeight(3000 + 7 + 932731, 3000 + 8 + 556238) * 8);
}

TEST_F(ClientBuildTerrainTest, ASquareAtAnyOffsetLeavesWhatItsTilesReadOneByOneWould)
{
    // Every tile of the square carries a record (heights given, generated
    // or stacked on the level below, overlays, flags, underlays); at offsets
    // that put rows and columns of it outside the area on each side, the
    // tiles inside match their records read byte by byte in turn, and the
    // ones outside are read and dropped.
    TerrainWriter writer;
    for (int32_t level = 0; level < 4; ++level) {
        for (int32_t x = 0; x < 64; ++x) {
            for (int32_t z = 0; z < 64; ++z) {
                TerrainTile& tile = writer.At(level, x, z);
                const int32_t k = level * 4096 + x * 64 + z;
                if (k % 3 != 0) {
                    tile.height = uint8_t(k % 7 == 0 ? 1 : k % 200);
                }
                if (k % 5 == 0) {
                    tile.overlayId = uint8_t(1 + k % 250);
                    tile.overlayShape = uint8_t(k % 12);
                    tile.overlayRotation = uint8_t(k % 4);
                }
                if (k % 4 == 1) {
                    tile.flags = uint8_t(1 + k % 32);
                }
                if (k % 6 == 2) {
                    tile.underlayId = uint8_t(1 + k % 174);
                }
            }
        }
    }
    const std::vector<uint8_t> bytes = writer.Bytes();
    const std::pair<int32_t, int32_t> offsets[] = {{0, 0},    {-1, -1}, {40, 40},  {60, -30},   {-63, 50},
                                                   {90, 103}, {103, 0}, {-64, 0},  {200, -200}, {INT32_MIN, 7}};
    constexpr int32_t BASE_X = 3000, BASE_Z = 3200;
    for (const auto& [offsetX, offsetZ] : offsets) {
        ClientBuild::BeginBuild();
        CheckedPacket reference = PacketOf(bytes);
        std::vector<TileOutcome> expected(size_t(4 * 104 * 104));
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 64; ++x) {
                for (int32_t z = 0; z < 64; ++z) {
                    const int64_t bx = int64_t(offsetX) + x;
                    const int64_t bz = int64_t(offsetZ) + z;
                    const bool inside = bx >= 0 && bx < 104 && bz >= 0 && bz < 104;
                    const size_t at = inside ? size_t((level * 104 + bx) * 104 + bz) : 0;
                    const int32_t below = inside && level > 0 ? expected[at - 104 * 104].height : 0;
                    const TileOutcome tile =
                        ReadTileByByte(reference, level, int32_t(bx), int32_t(bz), BASE_X, BASE_Z, 0, {}, below);
                    ASSERT_TRUE(tile.read);
                    if (inside) {
                        expected[at] = tile;
                        expected[at].read = false;
                    }
                }
            }
        }
        CheckedPacket packet = PacketOf(bytes);
        ClientBuild::LoadTerrainSquare(packet, offsetX, offsetZ, BASE_X, BASE_Z, Maps());
        EXPECT_EQ(packet.GetPos(), reference.GetPos()) << offsetX << "," << offsetZ;
        EXPECT_FALSE(packet.HasFailed()) << offsetX << "," << offsetZ;
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    ASSERT_EQ(TileNow(level, x, z, false), expected[size_t((level * 104 + x) * 104 + z)])
                        << offsetX << "," << offsetZ << ": " << level << "," << x << "," << z;
                }
            }
        }
    }
}

TEST_F(ClientBuildTerrainTest, ASquaresGeneratedHeightsAreThoseOfEachTile)
{
    // A square keeps the noise samples its tiles share: every generated
    // height is still GenerateHeight's, where the noise coordinates are
    // negative, cross 0 or wrap past the largest int.
    struct Case {
        const char* name;
        int32_t noiseX, noiseZ; // of the square's first tile
        int32_t offsetX, offsetZ;
    };
    const Case cases[] = {
        {"a world square", 3000 + 932731, 3200 + 556238, 40, 20},
        {"half outside the area", 6400 + 932731, 6400 + 556238, 60, -30},
        {"across 0", -30, -3, 0, 0},
        {"negative", -1000, -2001, 20, 30},
        {"wrapping", INT32_MAX - 20, INT32_MAX - 45365 - 30, 0, 0},
        {"wrapping in the coarse octave", INT32_MAX - 45365 - 9, INT32_MAX - 91923 - 62, 0, 0},
        {"wrapping in the middle octave", INT32_MAX - 10294 - 33, INT32_MAX - 37821 - 1, 0, 0},
    };
    const std::vector<uint8_t> bytes = TerrainWriter().Bytes();
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        const auto baseX = int32_t(uint32_t(c.noiseX) - 932731u - uint32_t(c.offsetX));
        const auto baseZ = int32_t(uint32_t(c.noiseZ) - 556238u - uint32_t(c.offsetZ));
        CheckedPacket packet = PacketOf(bytes);
        ClientBuild::LoadTerrainSquare(packet, c.offsetX, c.offsetZ, baseX, baseZ, Maps());
        ASSERT_EQ(packet.GetRemaining(), 0u) << c.name;
        for (int32_t x = std::max(c.offsetX, 0); x < std::min(c.offsetX + 64, 104); ++x) {
            for (int32_t z = std::max(c.offsetZ, 0); z < std::min(c.offsetZ + 64, 104); ++z) {
                const auto noiseX = int32_t(uint32_t(c.noiseX) + uint32_t(x - c.offsetX));
                const auto noiseZ = int32_t(uint32_t(c.noiseZ) + uint32_t(z - c.offsetZ));
                ASSERT_EQ(ClientBuild::GetTileHeight(0, x, z), -ClientBuild::GenerateHeight(noiseX, noiseZ) * 8)
                    << c.name << ": " << x << "," << z;
            }
        }
    }
}

TEST_F(ClientBuildTerrainTest, ASquareLandsAtItsOffsetAndMarksItsTilesLoaded)
{
    TerrainWriter writer;
    writer.At(0, 3, 14).height = 20;
    writer.At(0, 3, 14).underlayId = 5;
    writer.At(1, 3, 14).height = 10;
    writer.At(2, 3, 14).flags = 2;
    const std::vector<uint8_t> bytes = writer.Bytes();
    CheckedPacket packet = PacketOf(bytes);
    // The square's tile 0, 0 lands on the area's (40, -10).
    ClientBuild::LoadTerrainSquare(packet, 40, -10, 0, 0, Maps());
    EXPECT_EQ(packet.GetRemaining(), 0u);
    EXPECT_EQ(ClientBuild::GetTileHeight(0, 43, 4), -160);
    EXPECT_EQ(ClientBuild::GetTileHeight(1, 43, 4), -240);
    EXPECT_EQ(ClientBuild::GetUnderlayId(0, 43, 4), 5);
    EXPECT_EQ(ClientBuild::GetTileFlags(2, 43, 4), 2);
    // NOT_LOADED goes on every level for tiles 1..102 of the square only.
    for (int32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(m_maps[size_t(level)]->GetFlags(41, 1), 0) << level;
        EXPECT_EQ(m_maps[size_t(level)]->GetFlags(39, 1), CollisionMap::NOT_LOADED) << level;
        EXPECT_EQ(m_maps[size_t(level)]->GetFlags(41, 54), CollisionMap::NOT_LOADED) << level;
    }
}

TEST_F(ClientBuildTerrainTest, ACutSquareKeepsTheTilesReadBeforeTheCut)
{
    TerrainWriter writer;
    writer.At(0, 0, 0).height = 10;
    writer.At(0, 0, 1).height = 11;
    std::vector<uint8_t> bytes = writer.Bytes();
    bytes.resize(3);
    CheckedPacket packet = PacketOf(bytes);
    ClientBuild::LoadTerrainSquare(packet, 10, 10, 0, 0, Maps());
    EXPECT_EQ(ClientBuild::GetTileHeight(0, 10, 10), -80);
    EXPECT_EQ(ClientBuild::GetTileHeight(0, 10, 11), 0);
}

TEST_F(ClientBuildTerrainTest, AZoneTurnsItsTilesAndItsOverlays)
{
    TerrainWriter writer;
    // Tile (2, 5) of the source zone at (8, 16) on level 1.
    writer.At(1, 8 + 2, 16 + 5).height = 30;
    writer.At(1, 8 + 2, 16 + 5).overlayId = 3;
    writer.At(1, 8 + 2, 16 + 5).overlayShape = 1;
    // Outside the zone: ignored.
    writer.At(1, 7, 16).height = 50;
    const std::vector<uint8_t> bytes = writer.Bytes();
    CheckedPacket packet = PacketOf(bytes);
    ClientBuild::LoadTerrainZone(packet, 2, 40, 48, 1, 8, 16, 1, Maps());
    // Rotation 1 puts (2, 5) on (5, 5).
    EXPECT_EQ(ClientBuild::GetOverlayId(2, 45, 53), 3);
    EXPECT_EQ(ClientBuild::GetOverlayRotation(2, 45, 53), 1);
    EXPECT_EQ(ClientBuild::GetTileHeight(2, 45, 53), ClientBuild::GetTileHeight(1, 45, 53) - 240);
    EXPECT_EQ(m_maps[2]->GetFlags(40, 48), 0);
    EXPECT_EQ(m_maps[1]->GetFlags(40, 48), CollisionMap::NOT_LOADED);
}

TEST_F(ClientBuildTerrainTest, MissingHeightsCopyTheNeighboursAndShadeTheCorners)
{
    for (int32_t z = 0; z < 104; ++z) {
        ClientBuild::SetTileHeight(0, 65, z, -100 - z);
    }
    ClientBuild::FillMissingHeights(0, 0, 64, 64);
    EXPECT_EQ(ClientBuild::GetTileHeight(0, 64, 10), -110);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 64, 64), 127);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 0, 0), 127);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 65, 10), 0);
    // A rectangle reaching past the area stops at corner 103.
    ClientBuild::FillMissingHeights(96, 96, 64, 64);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 103, 103), 127);
}

TEST_F(ClientBuildTerrainTest, MissingHeightsMatchACornerByCornerFill)
{
    // Rectangles inside the area, across each of its edges and empty: the
    // heights and shading of level 0 are those of a fill corner after
    // corner, where a later edge wins at a corner two edges share.
    struct Case {
        int32_t x, z, sizeX, sizeZ;
    };
    const Case cases[] = {{0, 0, 64, 64},   {40, 24, 64, 64}, {-40, -10, 64, 64}, {96, 96, 64, 64},
                          {87, 10, 16, 64}, {10, 87, 64, 16}, {1, 1, 101, 101},   {5, 5, -3, 4},
                          {30, 30, 0, 0}};
    constexpr int32_t C = 105;
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        std::vector<int32_t> heights(size_t(C * C));
        for (int32_t cx = 0; cx < C; ++cx) {
            for (int32_t cz = 0; cz < C; ++cz) {
                heights[size_t(cx * C + cz)] = -(cx * 7 + cz * 3 + 1);
                ClientBuild::SetTileHeight(0, cx, cz, heights[size_t(cx * C + cz)]);
            }
        }
        std::vector<int32_t> shading(size_t(C * C), 0);
        const int64_t lastX = std::min<int64_t>(int64_t(c.x) + c.sizeX, 103);
        const int64_t lastZ = std::min<int64_t>(int64_t(c.z) + c.sizeZ, 103);
        for (int64_t cx = std::max(c.x, 0); cx <= lastX; ++cx) {
            for (int64_t cz = std::max(c.z, 0); cz <= lastZ; ++cz) {
                int32_t& h = heights[size_t(cx * C + cz)];
                shading[size_t(cx * C + cz)] = 127;
                if (cx == c.x && cx > 0) {
                    h = heights[size_t((cx - 1) * C + cz)];
                }
                if (cx == int64_t(c.x) + c.sizeX && cx <= 102) {
                    h = heights[size_t((cx + 1) * C + cz)];
                }
                if (cz == c.z && cz > 0) {
                    h = heights[size_t(cx * C + cz - 1)];
                }
                if (cz == int64_t(c.z) + c.sizeZ && cz <= 102) {
                    h = heights[size_t(cx * C + cz + 1)];
                }
            }
        }
        ClientBuild::FillMissingHeights(c.x, c.z, c.sizeX, c.sizeZ);
        for (int32_t cx = 0; cx < C; ++cx) {
            for (int32_t cz = 0; cz < C; ++cz) {
                ASSERT_EQ(ClientBuild::GetTileHeight(0, cx, cz), heights[size_t(cx * C + cz)])
                    << c.x << "," << c.z << ": " << cx << "," << cz;
                ASSERT_EQ(ClientBuild::GetTileShading(0, cx, cz), shading[size_t(cx * C + cz)])
                    << c.x << "," << c.z << ": " << cx << "," << cz;
            }
        }
    }
}

TEST_F(ClientBuildTerrainTest, ClearedZoneTakesTheHeightsOfItsNeighbours)
{
    ClientBuild::SetTileHeight(1, 7, 10, -40);
    ClientBuild::SetTileHeight(1, 9, 7, -50);
    ClientBuild::SetTileHeight(1, 8, 7, -60);
    ClientBuild::SetTileHeight(1, 10, 10, -999);
    ClientBuild::ClearZoneHeights(1, 8, 8);
    EXPECT_EQ(ClientBuild::GetTileHeight(1, 8, 10), -40);
    EXPECT_EQ(ClientBuild::GetTileHeight(1, 9, 8), -50);
    EXPECT_EQ(ClientBuild::GetTileHeight(1, 10, 10), 0);
    // The corner: the west neighbour is 0, so the south one.
    EXPECT_EQ(ClientBuild::GetTileHeight(1, 8, 8), -60);
}

TEST_F(ClientBuildTerrainTest, EnvironmentRecordsFillTheSquareOrAreRefused)
{
    struct Case {
        const char* name;
        testcontent::EnvironmentFields fields;
        float red;
        int32_t fog;
    };
    const Case cases[] = {
        {"single colour", {10, 20, 30, 40, 5, std::nullopt, 4096}, 10.0f, 40},
        {"second colour", {10, 20, 30, 40, 5, std::vector<uint8_t>{70, 80, 90, 100}, 4096}, 70.0f, 100},
        {"four-byte count", {10, 20, 30, 40, 5, std::nullopt, 16384}, 10.0f, 40},
        {"count past a square", {10, 20, 30, 40, 5, std::nullopt, 16385}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        const std::vector<uint8_t> bytes = testcontent::EnvironmentBytes(c.fields);
        EXPECT_EQ(bytes.size(), (c.fields.second ? 10u : 6u) + (c.fields.count < 0x8000 ? 2u : 4u)) << c.name;
        CheckedPacket packet = PacketOf(bytes);
        ClientBuild::LoadEnvironmentSquare(packet, 60, -20);
        EXPECT_EQ(ClientBuild::GetTileSkyColour(3, 103, 43)[0], c.red) << c.name;
        EXPECT_EQ(ClientBuild::GetTileFogDistance(0, 60, 0), c.fog) << c.name;
        EXPECT_EQ(ClientBuild::GetTileSkyColour(0, 59, 0)[0], 0.0f) << c.name;
    }
    // Cut inside the colours: nothing; cut in the count: the record holds.
    std::vector<uint8_t> bytes = testcontent::EnvironmentBytes({1, 2, 3, 4, 5, std::nullopt, 100});
    ClientBuild::BeginBuild();
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 4);
    CheckedPacket cutPacket = PacketOf(cut);
    ClientBuild::LoadEnvironmentSquare(cutPacket, 0, 0);
    EXPECT_EQ(ClientBuild::GetTileFogDistance(0, 1, 1), 0);
    bytes.pop_back();
    CheckedPacket countCut = PacketOf(bytes);
    ClientBuild::LoadEnvironmentSquare(countCut, 0, 0);
    EXPECT_EQ(ClientBuild::GetTileFogDistance(0, 1, 1), 4);
    EXPECT_EQ(ClientBuild::GetTileEnvExtra(0, 1, 1), 5);
}

} // namespace
} // namespace zun
