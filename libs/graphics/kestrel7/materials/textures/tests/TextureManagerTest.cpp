// The texture manager through a provider of test archives: material lookup,
// the caches' keys and byte budget, files not loaded yet and refused files,
// cube maps of materials; and on the headless driver, GPU textures made
// and read back.

#include "libs/graphics/kestrel7/materials/textures/TextureArchiveIds.h"
#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"
#include "libs/graphics/kestrel7/materials/textures/TextureWarnings.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/Texture3D.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "tests/support/content/EngineTextureWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;

// Files by (archive, group); a group may be marked not loaded yet.
class TextureArchivesProvider final : public Xr4ResourceProvider {
public:
    TextureArchivesProvider() : Xr4ResourceProvider(Config{}) {}

    const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file, const Priority*,
                                  bool) override
    {
        ++requests;
        const auto key = std::make_pair(archive.m_archiveId, group);
        if (file != 0 || files.count(key) == 0) {
            return DataStatus::MISSING;
        }
        return notLoaded.count(key) != 0 ? DataStatus::NOTLOADED : DataStatus::READY;
    }
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool, bool) override
    {
        const DataStatus* status = RequestFile(archive, group, file, pPriority, urgent);
        --requests;
        if (status == DataStatus::READY) {
            const Bytes& data = files.at(std::make_pair(archive.m_archiveId, group));
            bytes = vmk::make_shared<CheckedPacket>(data.data(), data.size());
        }
        return status;
    }

    std::map<std::pair<int32_t, int32_t>, Bytes> files;
    std::set<std::pair<int32_t, int32_t>> notLoaded;
    int32_t requests = 0;
};

class TextureManagerTest : public ::testing::Test {
protected:
    static constexpr int32_t DXT = TextureArchiveIds::DXT;
    static constexpr int32_t ETC = TextureArchiveIds::ETC;
    static constexpr int32_t UNCOMPRESSED = TextureArchiveIds::UNCOMPRESSED;
    static constexpr int32_t SPRITES = TextureArchiveIds::SPRITES;

    void SetUp() override
    {
        s_warnings.clear();
        m_previousSink = g_textureWarnings.SetSink([](const char* message) { s_warnings.emplace_back(message); });
        m_dxt.m_archiveId = DXT;
        m_etc.m_archiveId = ETC;
        m_uncompressed.m_archiveId = UNCOMPRESSED;
        m_sprites.m_archiveId = SPRITES;
        m_settings.m_pProvider = &m_provider;
        m_settings.m_pDXTArchive = &m_dxt;
        m_settings.m_pETCArchive = &m_etc;
        m_settings.m_pUncompressedArchive = &m_uncompressed;
        m_settings.m_pSpriteArchive = &m_sprites;
        m_table.m_default.m_valid = true;
    }
    void TearDown() override { g_textureWarnings.SetSink(m_previousSink); }

    static UncompressedLayout Square(uint32_t side, uint32_t faces = 1)
    {
        UncompressedLayout layout;
        layout.width = side;
        layout.height = side;
        layout.faces = faces;
        return layout;
    }

    static inline std::vector<std::string> s_warnings;
    WarningChannel::Sink m_previousSink = nullptr;
    TextureArchivesProvider m_provider;
    Xr4Archive m_dxt;
    Xr4Archive m_etc;
    Xr4Archive m_uncompressed;
    Xr4Archive m_sprites;
    MaterialSettingsTable m_table;
    TextureManager::Settings m_settings;
};

TEST_F(TextureManagerTest, MaterialLookupRule)
{
    std::vector<MaterialSettings> records(3);
    for (int32_t i = 0; i < 3; ++i) {
        records[size_t(i)].m_materialId = i;
        records[size_t(i)].m_valid = i != 1;
    }
    m_table.m_default.m_materialId = 1000;
    TextureManager manager(m_table, m_settings);
    // Empty table: the default record as it is, unchecked.
    m_table.m_default.m_valid = false;
    EXPECT_FALSE(manager.GetMaterialSettings(0).IsValid());
    m_table.m_default.m_valid = true;
    m_table.m_pRecords = records.data();
    m_table.m_count = 3;
    struct LookupCase {
        int32_t id;
        int32_t expected;
    };
    const LookupCase cases[] = {{0, 0}, {2, 2}, {-1, 1000}, {1, 1000}, {3, 1000}, {-5, 1000}, {0x7FFFFFFF, 1000}};
    for (const LookupCase& c : cases) {
        EXPECT_EQ(manager.GetMaterialSettings(c.id).m_materialId, c.expected) << "material " << c.id;
    }
}

TEST_F(TextureManagerTest, CacheKeysFoldIdKindVolumeAndFlags)
{
    EXPECT_EQ(TextureManager::TextureDataKey(TEXTURE_KIND_2D, 5, 0x20), 0x00002001'00000005ull);
    EXPECT_EQ(TextureManager::TextureDataKey(TEXTURE_KIND_SPRITE, -1, 0x81), 0x00008104'FFFFFFFFull);
    EXPECT_EQ(TextureManager::HALTextureKey(TEXTURE_KIND_2D, 5, 0x20, false), 0x00002002'00000005ull);
    EXPECT_EQ(TextureManager::HALTextureKey(TEXTURE_KIND_2D, 5, 0x20, true), 0x00002003'00000005ull);
    EXPECT_EQ(TextureManager::HALTextureKey(TEXTURE_KIND_CUBE, 7, 0x01, false), 0x00000104'00000007ull);
}

TEST_F(TextureManagerTest, ReadersPickedByFlagsAndCachedApart)
{
    DDSLayout dds;
    dds.fourCC = "DXT5";
    KTXLayout ktx;
    m_provider.files[{DXT, 5}] = WriteDXTContainer(dds);
    m_provider.files[{ETC, 5}] = WriteETCContainer(ktx);
    m_provider.files[{UNCOMPRESSED, 5}] = WriteUncompressedContainer(Square(8));
    m_provider.files[{SPRITES, 5}] = WriteRAWSpriteFile(3, 2);
    TextureManager manager(m_table, m_settings);
    const auto dxt5 = manager.GetTextureData(TEXTURE_KIND_2D, 5, 0x02);
    const auto etc = manager.GetTextureData(TEXTURE_KIND_2D, 5, 0x04);
    const auto rgba = manager.GetTextureData(TEXTURE_KIND_2D, 5, 0x20);
    const auto rgb = manager.GetTextureData(TEXTURE_KIND_2D, 5, 0x10);
    const auto sprite = manager.GetTextureData(TEXTURE_KIND_SPRITE, 5, 0x20);
    ASSERT_TRUE(dxt5 && etc && rgba && rgb && sprite);
    EXPECT_EQ(Bytes(dxt5->rgbData.begin(), dxt5->rgbData.end()), DDSBlocks(dds));
    EXPECT_EQ(Bytes(etc->rgbData.begin(), etc->rgbData.end()), KTXImages(ktx));
    EXPECT_EQ(Bytes(rgba->rgbData.begin(), rgba->rgbData.end()), UncompressedTexels(Square(8)));
    EXPECT_EQ(sprite->width, 3u);
    EXPECT_NE(rgb, rgba);
    EXPECT_EQ(manager.GetTextureDataCache().GetCount(), 5u);
    // Hits: the same objects, and the provider is not asked again.
    const int32_t requests = m_provider.requests;
    EXPECT_EQ(manager.GetTextureData(TEXTURE_KIND_2D, 5, 0x02), dxt5);
    EXPECT_EQ(manager.GetTextureData(TEXTURE_KIND_SPRITE, 5, 0x20), sprite);
    EXPECT_EQ(m_provider.requests, requests);
    EXPECT_TRUE(s_warnings.empty());
}

TEST_F(TextureManagerTest, NotLoadedThenLoaded)
{
    m_provider.files[{UNCOMPRESSED, 9}] = WriteUncompressedContainer(Square(4));
    m_provider.notLoaded.insert({UNCOMPRESSED, 9});
    TextureManager manager(m_table, m_settings);
    TextureData out;
    EXPECT_EQ(manager.GetTextureDataPNG(TEXTURE_KIND_2D, 9, out), DataStatus::NOTLOADED);
    EXPECT_EQ(manager.GetTextureData(TEXTURE_KIND_2D, 9, 0x20), nullptr);
    EXPECT_EQ(manager.GetTextureDataCache().GetCount(), 0u);
    m_provider.notLoaded.clear();
    const auto data = manager.GetTextureData(TEXTURE_KIND_2D, 9, 0x20);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->width, 4u);
    EXPECT_EQ(manager.GetTextureDataCache().GetCount(), 1u);
    EXPECT_TRUE(s_warnings.empty());
}

TEST_F(TextureManagerTest, RefusedFileIsMissingWithOneWarningAndNothingCached)
{
    DDSLayout dxt0;
    dxt0.fourCC = "DXT0";
    m_provider.files[{DXT, 3}] = WriteDXTContainer(dxt0);
    KTXLayout badKtx;
    badKtx.badIdentifier = true;
    m_provider.files[{ETC, 3}] = WriteETCContainer(badKtx);
    UncompressedLayout nonSquare;
    nonSquare.width = 4;
    nonSquare.height = 16;
    nonSquare.missingBytes = 192;
    m_provider.files[{UNCOMPRESSED, 3}] = WriteUncompressedContainer(nonSquare);
    TextureManager manager(m_table, m_settings);
    struct RefusedCase {
        uint32_t flags;
        const char* container;
    };
    for (const RefusedCase& c : {RefusedCase{0x01, "DXT"}, RefusedCase{0x04, "ETC"}, RefusedCase{0x20, "uncompressed"}}) {
        SCOPED_TRACE(c.container);
        s_warnings.clear();
        const int32_t requests = m_provider.requests;
        EXPECT_EQ(manager.GetTextureData(TEXTURE_KIND_2D, 3, c.flags), nullptr);
        ASSERT_EQ(s_warnings.size(), 1u);
        EXPECT_NE(s_warnings[0].find(c.container), std::string::npos) << s_warnings[0];
        EXPECT_EQ(manager.GetTextureDataCache().GetCount(), 0u);
        // Not cached: asked again.
        EXPECT_EQ(manager.GetTextureData(TEXTURE_KIND_2D, 3, c.flags), nullptr);
        EXPECT_EQ(m_provider.requests, requests + 2);
    }
    TextureData out;
    EXPECT_EQ(manager.GetTextureDataDXT(TEXTURE_KIND_2D, 3, out), DataStatus::MISSING);
    EXPECT_EQ(manager.GetTextureDataETC(TEXTURE_KIND_2D, 3, out), DataStatus::MISSING);
    EXPECT_EQ(manager.GetTextureDataPNG(TEXTURE_KIND_2D, 3, out), DataStatus::MISSING);
    // An absent file is no fault of a file: no warning.
    s_warnings.clear();
    EXPECT_EQ(manager.GetTextureData(TEXTURE_KIND_2D, 77, 0x20), nullptr);
    EXPECT_TRUE(s_warnings.empty());
}

TEST_F(TextureManagerTest, MissingArchiveIsMissing)
{
    m_settings.m_pSpriteArchive = nullptr;
    m_settings.m_pDXTArchive = nullptr;
    TextureManager manager(m_table, m_settings);
    TextureData out;
    EXPECT_EQ(manager.GetTextureDataPNG(TEXTURE_KIND_SPRITE, 1, out), DataStatus::MISSING);
    EXPECT_EQ(s_warnings.size(), 1u);
    EXPECT_EQ(manager.GetTextureDataDXT(TEXTURE_KIND_2D, 1, out), DataStatus::MISSING);
}

TEST_F(TextureManagerTest, ByteBudgetEvictsLeastRecentlyUsed)
{
    // 8 x 8 RGBA: 256 bytes each; room for three.
    for (int32_t id = 1; id <= 5; ++id) {
        m_provider.files[{UNCOMPRESSED, id}] = WriteUncompressedContainer(Square(8));
    }
    m_provider.files[{UNCOMPRESSED, 6}] = WriteUncompressedContainer(Square(16));
    m_settings.m_textureDataBudget = 3 * 256;
    TextureManager manager(m_table, m_settings);
    auto& cache = manager.GetTextureDataCache();
    const auto key = [](int32_t id) { return TextureManager::TextureDataKey(TEXTURE_KIND_2D, id, 0x20); };
    manager.GetTextureData(TEXTURE_KIND_2D, 1, 0x20);
    manager.GetTextureData(TEXTURE_KIND_2D, 2, 0x20);
    manager.GetTextureData(TEXTURE_KIND_2D, 3, 0x20);
    manager.GetTextureData(TEXTURE_KIND_2D, 1, 0x20); // 1 becomes the most recent
    manager.GetTextureData(TEXTURE_KIND_2D, 4, 0x20); // evicts 2
    EXPECT_EQ(cache.GetKeysByRecency(), (vmk::vector<uint64_t>{key(4), key(1), key(3)}));
    EXPECT_EQ(cache.GetFreeSpace(), 0);
    // Held by a user, an evicted texture lives on.
    const auto held = manager.GetTextureData(TEXTURE_KIND_2D, 3, 0x20);
    manager.GetTextureData(TEXTURE_KIND_2D, 5, 0x20);
    manager.GetTextureData(TEXTURE_KIND_2D, 2, 0x20);
    EXPECT_EQ(cache.GetKeysByRecency(), (vmk::vector<uint64_t>{key(2), key(5), key(3)}));
    // Larger than the whole budget (1024 bytes): handed out, not cached.
    const auto large = manager.GetTextureData(TEXTURE_KIND_2D, 6, 0x20);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->byteLength, 1024u);
    EXPECT_EQ(cache.GetCount(), 3u);
    EXPECT_EQ(held->width, 8u);
}

TEST_F(TextureManagerTest, CubeMapOfKS7OrCubelessMaterialIsRefused)
{
    render_testing::RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    fixture.Context().Lock();
    m_provider.files[{UNCOMPRESSED, 40}] = WriteUncompressedContainer(Square(4, 6));
    std::vector<MaterialSettings> records(3);
    records[0].m_valid = true;
    records[0].m_ks7 = true;
    records[1].m_valid = true;
    records[2].m_valid = true;
    records[2].m_hasCubeMap = true;
    records[2].m_texture0Id = 40;
    TextureManager manager(m_table, m_settings);
    EXPECT_EQ(manager.GetCubeMap(2, 0x20, 0), nullptr) << "empty table";
    EXPECT_TRUE(s_warnings.empty());
    m_table.m_pRecords = records.data();
    m_table.m_count = 3;
    for (int32_t id : {0, 1, -1}) {
        s_warnings.clear();
        EXPECT_EQ(manager.GetCubeMap(id, 0x20, 0), nullptr) << "material " << id;
        ASSERT_EQ(s_warnings.size(), 1u) << "material " << id;
        EXPECT_NE(s_warnings[0].find(id == 0 ? "must be an KS5 material" : "does not have a cubemap"),
                  std::string::npos)
            << s_warnings[0];
    }
    s_warnings.clear();
    const auto cube = manager.GetCubeMap(2, 0x20, 0);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->IsCreated());
    EXPECT_EQ(cube->GetDesc().m_Width, 4u);
    // Material -1 takes the default record.
    m_table.m_default = records[2];
    EXPECT_NE(manager.GetCubeMap(-1, 0x20, 0), nullptr);
    EXPECT_TRUE(s_warnings.empty());
    fixture.Context().Unlock();
}

TEST_F(TextureManagerTest, CubeMapFlagsFollowTheDevice)
{
    struct FlagsCase {
        bool s3tc;
        bool etc2;
        bool srgb;
        int32_t setting;
        uint32_t flags;
    };
    const FlagsCase cases[] = {
        {false, false, false, 0, 0x20}, {true, false, false, 0, 0x01}, {false, true, false, 0, 0x04},
        {true, true, true, 0, 0x81},    {true, true, false, 2, 0x20},  {false, false, true, 0, 0xA0},
    };
    for (const FlagsCase& c : cases) {
        RenderDeviceCaps caps;
        caps.m_S3TCTextures = c.s3tc;
        caps.m_ETC2Textures = c.etc2;
        caps.m_SRGBTextures = c.srgb;
        EXPECT_EQ(TextureManager::CubeMapFlagsForDevice(caps, c.setting), c.flags);
    }
}

// GPU textures on the headless driver. RGBA textures are read back through
// a framebuffer. DXT and ETC textures are made only where the device
// reports the format, and then only checked made: Mesa's software driver
// as CI runs it reports S3TC (DXT made) and not ETC2 (ETC skipped).
class TextureManagerDeviceTest : public TextureManagerTest {
protected:
    void SetUp() override
    {
        TextureManagerTest::SetUp();
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
    }
    void TearDown() override
    {
        m_fixture.Context().Unlock();
        TextureManagerTest::TearDown();
    }

    std::array<uint8_t, 4> ReadTexel(render::Texture& texture, int32_t x, int32_t y,
                                     CubeFace face = CubeFace::CUBEFACE_POSITIVE_X)
    {
        RenderTargets target;
        RenderTargets::TextureList list;
        list.push_back(&texture);
        std::array<uint8_t, 4> texel{};
        EXPECT_TRUE(target.CreateFromTextures(list, nullptr, 0, 0,
                                              RenderTargets::NO_DISCARD | RenderTargets::NO_KEEP_ALIVE, face));
        target.BindFramebuffer(m_fixture.Context());
        texel = render_testing::ReadPixel(x, y);
        target.RestoreContextFramebuffer(m_fixture.Context());
        target.Destroy();
        return texel;
    }

    render_testing::RenderFixture m_fixture;
};

TEST_F(TextureManagerDeviceTest, RGBATextureReadsBackItsTexels)
{
    UncompressedLayout layout = Square(8);
    layout.levels = 4;
    layout.height = 4;
    m_provider.files[{UNCOMPRESSED, 11}] = WriteUncompressedContainer(layout);
    const Bytes texels = UncompressedTexels(layout);
    TextureManager manager(m_table, m_settings);
    const auto texture = manager.GetHALTexture(TEXTURE_KIND_2D, 11, 0x20, 0, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().m_Width, 8u);
    EXPECT_EQ(texture->GetDesc().m_Height, 4u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{3, 2}}) {
        const auto texel = ReadTexel(*texture, x, y);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(texel[size_t(c)], texels[size_t((y * 8 + x) * 4 + c)]) << x << ", " << y << " channel " << c;
        }
    }
    // Cached by count; a second ask is the same texture.
    EXPECT_EQ(manager.GetHALTexture(TEXTURE_KIND_2D, 11, 0x20, 0, false), texture);
    EXPECT_EQ(manager.GetHALTextureCache().GetCount(), 1u);
}

TEST_F(TextureManagerDeviceTest, VolumeFromSlicesSideBySide)
{
    m_provider.files[{UNCOMPRESSED, 12}] = [] {
        UncompressedLayout layout;
        layout.width = 16;
        layout.height = 4;
        return WriteUncompressedContainer(layout);
    }();
    m_provider.files[{UNCOMPRESSED, 13}] = WriteUncompressedContainer(Square(8)); // width not N^2
    TextureManager manager(m_table, m_settings);
    if (!RenderDevice::Instance().GetDeviceCaps().m_3DTextures) {
        GTEST_SKIP() << "the device has no volume textures";
    }
    const auto volume = manager.GetHALTexture(TEXTURE_KIND_2D, 12, 0x20, 0, true);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetDesc().m_Width, 4u);
    EXPECT_EQ(volume->GetDesc().m_Height, 4u);
    EXPECT_EQ(volume->GetDesc().m_ArraySize, 4u);
    // The 2D texture of the same file is another entry.
    const auto flat = manager.GetHALTexture(TEXTURE_KIND_2D, 12, 0x20, 0, false);
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(flat, volume);
    EXPECT_TRUE(s_warnings.empty());
    EXPECT_EQ(manager.GetHALTexture(TEXTURE_KIND_2D, 13, 0x20, 0, true), nullptr);
    EXPECT_EQ(s_warnings.size(), 1u);
    EXPECT_EQ(manager.GetHALTextureCache().GetCount(), 2u);
}

TEST_F(TextureManagerDeviceTest, CubeFacesReadBack)
{
    m_provider.files[{UNCOMPRESSED, 20}] = WriteUncompressedContainer(Square(4, 6));
    const Bytes texels = UncompressedTexels(Square(4, 6));
    std::vector<MaterialSettings> records(1);
    records[0].m_valid = true;
    records[0].m_hasCubeMap = true;
    records[0].m_texture0Id = 20;
    m_table.m_pRecords = records.data();
    m_table.m_count = 1;
    TextureManager manager(m_table, m_settings);
    const auto cube = manager.GetCubeMap(0, 0x20, 0);
    ASSERT_NE(cube, nullptr);
    for (int32_t face = 0; face < 6; ++face) {
        const auto texel = ReadTexel(*cube, 1, 2, CubeFace(int32_t(CubeFace::CUBEFACE_POSITIVE_X) + face));
        const size_t offset = size_t(face) * 64 + (2 * 4 + 1) * 4;
        EXPECT_EQ(texel[0], texels[offset]) << "face " << face;
        EXPECT_EQ(texel[3], texels[offset + 3]) << "face " << face;
    }
}

TEST_F(TextureManagerDeviceTest, CompressedTexturesWhereTheDeviceHasThem)
{
    DDSLayout dds;
    dds.width = 16;
    dds.height = 16;
    dds.levels = 5;
    m_provider.files[{DXT, 30}] = WriteDXTContainer(dds);
    KTXLayout ktx;
    ktx.levels = 5;
    m_provider.files[{ETC, 30}] = WriteETCContainer(ktx);
    TextureManager manager(m_table, m_settings);
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    if (caps.m_S3TCTextures) {
        const auto texture = manager.GetHALTexture(TEXTURE_KIND_2D, 30, 0x01, 0, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->IsCreated());
        // A DXT cube of six faces with a few bytes past them.
        DDSLayout cubeLayout;
        cubeLayout.width = 8;
        cubeLayout.height = 8;
        cubeLayout.levels = 4;
        cubeLayout.faces = 6;
        Bytes cubeFile = WriteDXTContainer(cubeLayout);
        cubeFile.insert(cubeFile.end(), 8, 0xEE);
        PutBig32At(cubeFile, 1, uint32_t(cubeFile.size() - 5));
        m_provider.files[{DXT, 31}] = cubeFile;
        MaterialSettings material;
        material.m_valid = true;
        material.m_hasCubeMap = true;
        material.m_texture0Id = 31;
        m_table.m_pRecords = &material;
        m_table.m_count = 1;
        const auto cube = manager.GetCubeMap(0, 0x01, 0);
        ASSERT_NE(cube, nullptr);
        EXPECT_TRUE(cube->IsCreated());
        const auto data = manager.GetTextureData(TEXTURE_KIND_CUBE, 31, 0x01);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->byteLength, 6u * (32 + 8 + 8 + 8));
    }
    if (caps.m_ETC2Textures) {
        const auto texture = manager.GetHALTexture(TEXTURE_KIND_2D, 30, 0x04, 0, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->IsCreated());
    }
    if (!caps.m_S3TCTextures && !caps.m_ETC2Textures) {
        GTEST_SKIP() << "the device reports neither S3TC nor ETC2";
    }
    RecordProperty("S3TC", caps.m_S3TCTextures ? "made" : "not reported");
    RecordProperty("ETC2", caps.m_ETC2Textures ? "made" : "not reported");
}

} // namespace
