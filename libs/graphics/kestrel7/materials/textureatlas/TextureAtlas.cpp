#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"

#include "libs/graphics/kestrel7/materials/textureatlas/AtlasWarnings.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/hal/render/GPUMemoryZoneScope.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace zun::graphics {

using graphicutils::TextureAtlasDesc;
using graphicutils::TextureAtlasSlotPacker;
using graphicutils::TextureAtlasUsage;

namespace {

constexpr uint32_t FORMAT_BITS = 0x3f;
constexpr uint32_t UNCOMPRESSED_BITS = 0x38;
constexpr uint32_t BLOCK_BITS = 0x07;

// The process-wide texture setting; block-compressed atlases are allowed
// while it is not 2.
constexpr int32_t TEXTURE_SETTING = 1;

// Bits per texel of the format class of the lowest set format bit; 0 when
// none is set.
uint32_t FormatClassBits(uint32_t usageFlags, uint32_t* pClassFlag = nullptr)
{
    static constexpr std::array<uint32_t, 6> BITS{4, 8, 8, 8, 24, 32};
    for (uint32_t i = 0; i < 6; ++i) {
        if ((usageFlags & (1u << i)) != 0) {
            if (pClassFlag != nullptr) {
                *pClassFlag = 1u << i;
            }
            return BITS[i];
        }
    }
    return 0;
}

uint64_t LevelBytes(uint32_t width, uint32_t height, uint32_t bits)
{
    ZUN_ASSERT_MSG(bits % 8 == 0, "Attempted to retrieve byte count for a format bit count (%u) that is not divisible by 8",
                   bits);
    return uint64_t(width) * height * (bits / 8);
}

graphicutils::TextureAtlasSlotPacker MakePacker(const TextureAtlasDesc& desc, TextureAtlasUsage usage, bool compressed)
{
    return TextureAtlasSlotPacker(desc, usage, compressed);
}

} // namespace

const vmk::vector<uint8_t>& TextureAtlas::GetInitPattern(uint32_t formatFlag, int32_t kind)
{
    using Pattern = vmk::vector<uint8_t>;
    static const std::map<std::pair<uint32_t, int32_t>, Pattern> s_patterns = {
        {{0x01, 0}, {0x00, 0x00, 0xff, 0xff, 0x55, 0x55, 0x55, 0x55}},
        {{0x01, 1}, {0x00, 0x00, 0xff, 0xff, 0x55, 0x55, 0x55, 0x55}},
        {{0x02, 0}, {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xaa, 0xaa, 0xaa, 0xaa}},
        {{0x02, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xaa, 0xaa, 0xaa, 0xaa}},
        {{0x02, 2}, {0x80, 0x81, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 0xe0, 0x03, 0xaa, 0xaa, 0xaa, 0xaa}},
        {{0x02, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0xe0, 0x07, 0xe0, 0x07, 0xaa, 0xaa, 0xaa, 0xaa}},
        {{0x02, 4}, Pattern(16, 0)},
        {{0x04, 0}, {0xff, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0xf8, 0xf8, 0x02, 0, 0, 0, 0}},
        {{0x04, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0xf8, 0xf8, 0x02, 0, 0, 0, 0}},
        {{0x04, 2}, {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x88, 0x88, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff}},
        {{0x04, 3}, {0xff, 0x10, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24, 0x00, 0x00, 0x00, 0x02, 0xff, 0xff, 0x00, 0x00}},
        {{0x04, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xff, 0xff, 0xff, 0xff}},
        {{0x08, 0}, {0xff}},
        {{0x08, 1}, {0xff}},
        {{0x08, 2}, {0x00}},
        {{0x10, 0}, {0xff, 0xff, 0xff}},
        {{0x10, 1}, {0xff, 0xff, 0xff}},
        {{0x20, 0}, {0xff, 0xff, 0xff, 0xff}},
        {{0x20, 1}, {0xff, 0xff, 0xff, 0x00}},
        {{0x20, 2}, {0x00, 0x80, 0xff, 0x80}},
        {{0x20, 3}, {0x00, 0xff, 0x00, 0x00}},
        {{0x20, 4}, {0x00, 0x00, 0x00, 0x00}},
    };
    static const Pattern s_none;
    const auto it = s_patterns.find({formatFlag, kind});
    return it == s_patterns.end() ? s_none : it->second;
}

TextureAtlas::TextureAtlas(TextureAtlasOwner& owner, int32_t atlasId, TextureAtlasUsage usage)
    : DeviceOnEndFrame(true)
    , m_pOwner(&owner)
    , m_id(atlasId)
    , m_desc(owner.GetAtlasDesc())
    , m_slotPacker(MakePacker(m_desc, usage, false))
{
    ZUN_ASSERT(atlasId >= 0);
    Init();
    ZUN_ASSERT(RenderDevice::InstancePtr() != nullptr);
    const GPUMemoryZoneScope zone("TextureAtlas");
    CreateGPUResources();
}

TextureAtlas::TextureAtlas(const TextureAtlasDesc& desc, TextureAtlasUsage usage, bool compressed)
    : DeviceOnEndFrame(false)
    , m_desc(desc)
    , m_slotPacker(MakePacker(desc, usage, compressed))
{
    Init();
}

TextureAtlas::~TextureAtlas()
{
    if (m_pSettingsTargets) {
        m_pSettingsTargets->Destroy();
        m_pSettingsTargets = nullptr;
    }
    if (m_pAtlasTexture) {
        m_pAtlasTexture->Destroy("");
    }
    if (m_pSettingsTexture) {
        m_pSettingsTexture->Destroy("");
    }
}

TextureAtlas& TextureAtlas::GetThreadTestAtlas(const TextureAtlasDesc& desc, TextureAtlasUsage usage, bool compressed)
{
    // Keyed by the compressed flag as well: a trial for a compressed batch
    // must not run on the uncompressed atlas's border.
    thread_local std::map<std::pair<int32_t, bool>, std::unique_ptr<TextureAtlas>> s_atlases;
    std::unique_ptr<TextureAtlas>& atlas = s_atlases[{static_cast<int32_t>(usage), compressed}];
    if (!atlas) {
        atlas = std::make_unique<TextureAtlas>(desc, usage, compressed);
    }
    return *atlas;
}

void TextureAtlas::ComputeUsageFlags()
{
    const TextureAtlasUsage usage = m_slotPacker.GetAtlasUsage();
    ZUN_ASSERT_MSG(usage == TextureAtlasUsage::USAGE_COMPRESSED || usage == TextureAtlasUsage::USAGE_UNCOMPRESSED,
                   "m_slotPacker.GetAtlasUsage() == graphicutils::TextureAtlasUsage::USAGE_COMPRESSED || "
                   "m_slotPacker.GetAtlasUsage() == graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED");
    m_usageFlags = render::HAL_FORMAT_RGBA8;
    if (usage == TextureAtlasUsage::USAGE_COMPRESSED) {
        const bool compressed =
            m_id >= 0 ? (HasCompressedTextureSupport() && TEXTURE_SETTING != 2) : m_slotPacker.IsCompressed();
        if (compressed) {
            // A test atlas on a worker may run without a device: it only
            // books cells, so the format merely has to be a block format.
            const RenderDevice* pDevice = RenderDevice::InstancePtr();
            if (pDevice == nullptr || pDevice->GetDeviceCaps().m_S3TCTextures) {
                m_usageFlags = 0x02;
            } else if (pDevice->GetDeviceCaps().m_ETC2Textures) {
                m_usageFlags = 0x04;
            } else {
                ZUN_FAIL_NO_MESSAGE();
            }
        }
    }
    if (m_id >= 0 && RenderDevice::Instance().GetDeviceCaps().m_SRGBTextures) {
        m_usageFlags |= 0x80;
    }
}

int32_t TextureAtlas::SlotCells(int32_t size) const
{
    return size / CellSize() + 2 * Border();
}

void TextureAtlas::Init()
{
    ComputeUsageFlags();
    RegisterDefaults();
}

void TextureAtlas::RegisterDefaults()
{
    const int32_t size = DEFAULT_TEXTURE_CELLS * CellSize();
    const int32_t d = SlotCells(size);
    // The desc is the project's own: its grid must hold the default row.
    ZUN_ASSERT_MSG(4 * d <= m_slotPacker.GetCellsPerSide(), "atlas grid too small for the default textures");
    static constexpr std::array<int32_t, 4> DEFAULT_COLUMNS{0, 1, 2, 3};
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t textureId = -1 - k;
        const int32_t column = DEFAULT_COLUMNS[size_t(k)] * d;
        m_textureMap[textureId] = TextureSlot{column, 0, size, -1, false};
        m_slotPacker.Mark(false, PackerCellId(textureId), size, TextureAtlasSlotPacker::Slot{column, 0, size});
    }
    m_materialMap[-1] = MaterialSlot{{-1, -2, -3}, 0, 0, false, 0};
    m_materialMap[-2] = MaterialSlot{{-4, -2, -3}, 1, 0, false, 0};
    m_materialMap[-3] = MaterialSlot{{-1, -2, -3}, 2, 0, false, 0};
    m_materialMap[-4] = MaterialSlot{{-4, -2, -3}, 3, 0, false, 0};
    m_settingsSlotsUsed.fill(0);
    for (int32_t k = 0; k < 4; ++k) {
        m_settingsSlotsUsed[size_t(k)] = 1;
    }
    m_usedSettingsSlots = 4;
}

void TextureAtlas::CreateGPUResources()
{
    ComputeUsageFlags();
    CreateTextures();
    RefreshMaterials();
    for (const auto& [textureId, slot] : m_textureMap) {
        if (textureId >= 0) {
            m_pendingUploads[textureId] = 0;
        }
    }
    m_dirty = true;
}

void TextureAtlas::CreateTextures()
{
    ZUN_ASSERT_MSG(this_thread::IsMainThread(), "this_thread::IsMainThread()");
    if ((m_usageFlags & FORMAT_BITS) == 0) {
        return;
    }
    const uint32_t dropped = uint32_t(m_desc.m_values[TextureAtlasDesc::DROPPED_MIPS]);
    const uint32_t r = m_slotPacker.GetTextureResolution() >> dropped;
    if ((m_usageFlags & UNCOMPRESSED_BITS) == 0 && r % 4 != 0) {
        ZUN_FAIL("TextureAtlas: Cannot construct block compression atlas, atlas dimensions not divisible by 4 (%d x %d)",
                 int(r), int(r));
    }
    m_pAtlasTexture = std::make_unique<render::Texture2D>("TextureAtlas");
    // Filtered and clamped: the slot borders keep the filter inside a slot.
    ZUN_ASSERT(render::CreateHALTexture2D(*m_pAtlasTexture, r, r, nullptr, 0, 0, false, true, false, m_usageFlags));
    FillDefaultSlots();

    m_pSettingsTexture = std::make_unique<render::Texture2D>("MaterialSettings");
    ZUN_ASSERT(render::CreateHALTexture2D(*m_pSettingsTexture, TextureAtlasMaterialSettings::TEXTURE_RESOLUTION,
                                          TextureAtlasMaterialSettings::TEXTURE_RESOLUTION, nullptr, 0, 0, false,
                                          false, false, render::HAL_FORMAT_RGBA8));
    if (!RenderDevice::Instance().GetDeviceCaps().m_MultiContext) {
        m_pSettingsTargets = RenderTargets::MakeShared();
        m_pSettingsTargets->SetName("MaterialSettings");
        RenderTargets::TextureList colour;
        colour.push_back(m_pSettingsTexture.get());
        m_pSettingsTargets->CreateFromTextures(colour, nullptr, 0, 0, RenderTargets::NO_DISCARD);
    }
    UploadDefaultMaterialSettings();
}

void TextureAtlas::FillDefaultSlots()
{
    static constexpr std::array<int32_t, 4> KINDS{0, 2, 3, 1};
    const uint32_t d = uint32_t(SlotCells(DEFAULT_TEXTURE_CELLS * CellSize()));
    const uint32_t side = d * uint32_t(CellSize());
    for (uint32_t k = 0; k < 4; ++k) {
        FillSlotWithInitData(KINDS[k], 1, k * side, 0, side);
    }
}

void TextureAtlas::FillSlotWithInitData(int32_t kind, uint8_t uploadMode, uint32_t x, uint32_t y, uint32_t side)
{
    ZUN_ASSERT_MSG(m_id >= 0, "m_id >= 0");
    uint32_t classFlag = 0;
    const uint32_t bits = FormatClassBits(m_usageFlags, &classFlag);
    if (bits == 0) {
        ZUN_FAIL_NO_MESSAGE();
    }
    const uint64_t bitCount = uint64_t(side) * side * bits;
    ZUN_ASSERT_MSG(bitCount % 8 == 0, "%s", "bitCount % 8 == 0");
    const uint64_t byteLength = bitCount / 8;
    const vmk::vector<uint8_t>& pattern = GetInitPattern(classFlag, kind);
    const uint64_t initDataSize = pattern.size();
    ZUN_ASSERT_MSG(initDataSize > 0, "Texture initialisation data not implemented for this format combination.");
    ZUN_ASSERT_MSG(initDataSize <= byteLength && byteLength % initDataSize == 0,
                   "Texture initialisation data does not fit.");
    // Clear buffers only grow: refilled from their previous length on.
    static std::map<std::pair<uint32_t, int32_t>, vmk::vector<uint8_t>> s_clearData;
    vmk::vector<uint8_t>& clearData = s_clearData[{classFlag, kind}];
    ZUN_ASSERT_MSG(clearData.max_size() >= byteLength, "clearData.max_size() >= byteLength");
    const uint64_t prevSize = clearData.size();
    if (prevSize < byteLength) {
        ZUN_ASSERT_MSG(prevSize % initDataSize == 0, "%s", "prevSize % initDataSize == 0");
        clearData.resize(size_t(byteLength));
        for (uint64_t at = prevSize; at < byteLength; at += initDataSize) {
            std::copy(pattern.begin(), pattern.end(), clearData.begin() + std::ptrdiff_t(at));
        }
    }
    WriteSlotData(*m_pAtlasTexture, (m_usageFlags & BLOCK_BITS) != 0, uploadMode, x, y, side, side, clearData.data(),
                  byteLength, 1);
}

void TextureAtlas::WriteSlotData(render::Texture2D& texture, bool blockCompressed, uint8_t uploadMode, uint32_t x,
                                 uint32_t y, uint32_t width, uint32_t height, const uint8_t* pData,
                                 uint64_t byteLength, uint32_t dataMipLevels)
{
    (void)uploadMode; // plain textures update at once whatever the mode
    ZUN_ASSERT_MSG(byteLength > 0u || dataMipLevels > 0u, "dataSizeInBytes > 0u || dataMipLevels > 0u");
    const uint32_t dropped = uint32_t(m_desc.m_values[TextureAtlasDesc::DROPPED_MIPS]);
    ZUN_ASSERT_MSG(dataMipLevels >= dropped, "dataMipLevels >= highestMipRequested");
    if (dataMipLevels == 0) {
        return;
    }
    const render::TextureDesc& desc = texture.GetDesc();
    const uint32_t textureLevels = std::max(1u, desc.m_DataMipLevels);
    uint32_t levelsToWrite = std::min(dataMipLevels - dropped, textureLevels);
    const uint32_t bits = FormatClassBits(m_usageFlags);
    uint64_t remaining = byteLength;
    const uint8_t* pLevel = pData;
    for (uint32_t i = 0; i < dataMipLevels && levelsToWrite > 0; ++i) {
        const uint32_t w = width >> i;
        const uint32_t h = height >> i;
        const uint32_t xi = x >> i;
        const uint32_t yi = y >> i;
        if (blockCompressed && (xi % 4 != 0 || yi % 4 != 0 || w % 4 != 0 || h % 4 != 0)) {
            break;
        }
        const uint64_t length = LevelBytes(w, h, bits);
        ZUN_ASSERT_MSG(length <= remaining, "dataLength <= dataRemaining");
        if (i >= dropped) {
            const uint32_t mip = i - dropped;
            ZUN_ASSERT_MSG(xi + w <= (uint32_t(desc.m_Width) >> mip) && yi + h <= (uint32_t(desc.m_Height) >> mip),
                           "x + w <= uint(texture.GetDesc().m_Width) >> destTextureMipIndex && y + h <= "
                           "uint(texture.GetDesc().m_Height) >> destTextureMipIndex");
            texture.Update(mip, xi, yi, w, h, desc.m_Format, pLevel);
            --levelsToWrite;
        }
        pLevel += length;
        remaining -= length;
    }
}

bool TextureAtlas::UploadTexture(const TextureData& textureData, int32_t column, int32_t row, int32_t slotCells,
                                 uint8_t uploadMode)
{
    // Texel data comes from content files: refuse what does not match the
    // slot rather than write over a neighbour or past the bytes.
    const uint32_t side = uint32_t(slotCells) * uint32_t(CellSize());
    const uint32_t dropped = uint32_t(m_desc.m_values[TextureAtlasDesc::DROPPED_MIPS]);
    if (textureData.rgbData.empty() || textureData.width != textureData.height || textureData.width != side ||
        textureData.dataMipLevels == 0 || textureData.dataMipLevels < dropped) {
        g_atlasWarnings.Warn("texture of %u x %u texels (%u levels) does not fit an atlas slot of %u texels",
                             textureData.width, textureData.height, textureData.dataMipLevels, side);
        return false;
    }
    const uint32_t bits = FormatClassBits(m_usageFlags);
    uint64_t needed = 0;
    for (uint32_t i = 0; i <= dropped && i < textureData.dataMipLevels; ++i) {
        needed += LevelBytes(side >> i, side >> i, bits);
    }
    if (needed > std::min<uint64_t>(textureData.rgbData.size(), textureData.byteLength)) {
        g_atlasWarnings.Warn("texture of %u texels has %zu bytes, %llu needed", side, std::min<uint64_t>(textureData.rgbData.size(), textureData.byteLength),
                             static_cast<unsigned long long>(needed));
        return false;
    }
    WriteSlotData(*m_pAtlasTexture, (m_usageFlags & BLOCK_BITS) != 0, uploadMode, uint32_t(column * CellSize()),
                  uint32_t(row * CellSize()), side, side, textureData.rgbData.data(), std::min<uint64_t>(textureData.rgbData.size(), textureData.byteLength),
                  textureData.dataMipLevels);
    return true;
}

void TextureAtlas::UploadSettings(int32_t settingsSlot, const TextureAtlasMaterialSettings& settings,
                                  uint8_t uploadMode)
{
    (void)uploadMode;
    ZUN_ASSERT_MSG(settings.IsValid(), "materialSettings.IsValid()");
    ZUN_ASSERT_MSG(settings.HasData(), "m_slotData.size() > 0");
    if (!m_pSettingsTexture) {
        return;
    }
    m_pSettingsTexture->Update(0, uint32_t(TextureAtlasMaterialSettings::GetSlotTexelX(settingsSlot)),
                               uint32_t(TextureAtlasMaterialSettings::GetSlotTexelY(settingsSlot)),
                               TextureAtlasMaterialSettings::SLOT_PIXELS_X, TextureAtlasMaterialSettings::SLOT_PIXELS_Y,
                               m_pSettingsTexture->GetDesc().m_Format, settings.GetSlotData().data());
}

void TextureAtlas::UploadDefaultMaterialSettings()
{
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t materialId = -1 - k;
        MaterialSettings params;
        params.m_valid = true;
        params.m_ks7 = k >= 2;
        params.m_paramB = 1.0f;
        params.m_paramE = 1.0f;
        params.m_paramF = 1.0f;
        params.m_wrapModeU = 0;
        params.m_wrapModeV = 0;
        TextureAtlasMaterialSettings settings(params);
        std::array<int32_t, 3> columns{};
        std::array<int32_t, 3> rows{};
        std::array<int32_t, 3> sizes{};
        GetSlotPositions(materialId, Border(), columns, rows, sizes);
        settings.SetTextureSlots(columns, rows, sizes);
        UploadSettings(k, settings, 1);
    }
}

void TextureAtlas::DeferSettingsUpload(int32_t settingsSlot, bool ks7)
{
    RenderDevice& device = RenderDevice::Instance();
    ZUN_ASSERT_MSG(device.GetReadyState() == RenderContextReadyState::STATE_READY,
                   "RenderDevice::Instance().GetReadyState() == RenderContextReadyState::STATE_READY");
    const RenderContext* pContext = device.GetRenderThreadRenderContext();
    if (pContext != nullptr && pContext->IsDeferred()) {
        return;
    }
    m_deferredSettingsSlots.push_back(ks7 ? -settingsSlot : settingsSlot);
}

bool TextureAtlas::CanFit(const EntryList& entries) const
{
    if (entries.size() >= size_t(SETTINGS_SLOT_COUNT)) {
        return false;
    }
    int64_t t = 3;
    int64_t m = int64_t(DEFAULT_TEXTURE_CELLS) * CellSize();
    for (const TextureAtlasMaterialEntry& entry : entries) {
        for (const int32_t size : entry.m_textureSizes) {
            if (size != 0) {
                ++t;
                m = std::max<int64_t>(m, size);
            }
        }
    }
    const int64_t b = m + 2 * int64_t(Border()) * CellSize();
    const int64_t u = int64_t(CellSize()) * m_slotPacker.GetCellsPerSide();
    const int64_t k = b == 0 ? 0 : u / b;
    return t < k * k;
}

bool TextureAtlas::IsPlaceable(const TextureAtlasMaterialEntry& entry) const
{
    for (const int32_t size : entry.m_textureSizes) {
        if (size == 0) {
            continue;
        }
        const int32_t cells = size / CellSize();
        if (size < 0 || cells < 1 || cells > int32_t(std::numeric_limits<uint8_t>::max())) {
            g_atlasWarnings.Warn("material %d: texture size %d (cell size %d) cannot be placed", entry.m_materialId,
                                 size, CellSize());
            return false;
        }
    }
    return true;
}

void TextureAtlas::InsertMaterial(const TextureAtlasMaterialEntry& entry)
{
    int32_t settingsSlot = -1;
    for (int32_t s = 0; s < SETTINGS_SLOT_COUNT; ++s) {
        if (m_settingsSlotsUsed[size_t(s)] == 0) {
            settingsSlot = s;
            break;
        }
    }
    ZUN_ASSERT_MSG(settingsSlot > -1, "settingsSlot > -1");
    m_settingsSlotsUsed[size_t(settingsSlot)] = 1;
    ++m_usedSettingsSlots;
    m_materialMap[entry.m_materialId] = MaterialSlot{entry.m_textureIds, settingsSlot, 0, true, entry.m_uploadMode};
}

bool TextureAtlas::AddMaterials(vmk::vector<PlacementResult>* pTextureAtlasSlotsOut, const EntryList& entries)
{
    if (pTextureAtlasSlotsOut != nullptr) {
        pTextureAtlasSlotsOut->assign(entries.size(), PlacementResult{});
    }
    bool failed = false;
    for (size_t n = 0; n < entries.size() && !failed; ++n) {
        const TextureAtlasMaterialEntry& entry = entries[n];
        PlacementResult result{};
        const auto existing = m_materialMap.find(entry.m_materialId);
        if (existing != m_materialMap.end()) {
            for (size_t i = 0; i < 3; ++i) {
                const int32_t textureId = existing->second.m_textureIds[i];
                if (textureId < 0) {
                    continue;
                }
                const auto texture = m_textureMap.find(textureId);
                ZUN_ASSERT_MSG(texture != m_textureMap.end(), "m_textureMap.find(textureID) != m_textureMap.end()");
                result[i] = PlacementSlot{texture->second.m_column, texture->second.m_row, texture->second.m_size};
            }
        } else {
            if (m_usedSettingsSlots >= SETTINGS_SLOT_COUNT || !IsPlaceable(entry)) {
                failed = true;
                break;
            }
            for (size_t i = 0; i < 3 && !failed; ++i) {
                const int32_t size = entry.m_textureSizes[i];
                if (size == 0) {
                    continue;
                }
                const int32_t textureId = entry.m_textureIds[i];
                const auto texture = m_textureMap.find(textureId);
                if (texture != m_textureMap.end()) {
                    result[i] = PlacementSlot{texture->second.m_column, texture->second.m_row, texture->second.m_size};
                    continue;
                }
                const TextureAtlasSlotPacker::Slot slot = m_slotPacker.Allocate(size);
                if (slot.m_column < 0 || slot.m_row < 0) {
                    failed = true;
                    break;
                }
                m_slotPacker.Mark(true, textureId, size, slot);
                m_textureMap[textureId] = TextureSlot{slot.m_column, slot.m_row, size, 0, true};
                result[i] = PlacementSlot{slot.m_column, slot.m_row, size};
            }
            if (failed) {
                break;
            }
            InsertMaterial(entry);
        }
        if (pTextureAtlasSlotsOut != nullptr) {
            (*pTextureAtlasSlotsOut)[n] = result;
        }
    }
    if (failed) {
        if (pTextureAtlasSlotsOut != nullptr) {
            RollBack();
            pTextureAtlasSlotsOut->clear();
        } else {
            Reset();
        }
        return false;
    }
    ZUN_ASSERT_MSG(!pTextureAtlasSlotsOut || pTextureAtlasSlotsOut->empty() ||
                       pTextureAtlasSlotsOut->size() == entries.size(),
                   "!pTextureAtlasSlotsOut || pTextureAtlasSlotsOut->empty() || "
                   "pTextureAtlasSlotsOut->size() == materialList.size()");
    return true;
}

void TextureAtlas::RollBack()
{
    for (auto it = m_textureMap.begin(); it != m_textureMap.end();) {
        if (it->second.m_new) {
            m_slotPacker.Free(TextureAtlasSlotPacker::Slot{it->second.m_column, it->second.m_row, it->second.m_size});
            it = m_textureMap.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_materialMap.begin(); it != m_materialMap.end();) {
        if (it->second.m_new) {
            m_settingsSlotsUsed[size_t(it->second.m_settingsSlot)] = 0;
            --m_usedSettingsSlots;
            it = m_materialMap.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureAtlas::Reset()
{
    // A failed trial empties a test atlas; its defaults come back at once,
    // since every later lookup of the default textures expects them.
    m_slotPacker = MakePacker(m_desc, m_slotPacker.GetAtlasUsage(), m_slotPacker.IsCompressed());
    m_textureMap.clear();
    m_materialMap.clear();
    m_pendingUploads.clear();
    m_pendingSettings.clear();
    m_releasedMaterials.clear();
    m_releasedTextures.clear();
    RegisterDefaults();
}

bool TextureAtlas::AddMaterialsAndUpload(const EntryList& entries)
{
    vmk::vector<PlacementResult> results;
    if (!AddMaterials(&results, entries)) {
        return false;
    }
    for (size_t n = 0; n < entries.size(); ++n) {
        const auto mapping = m_materialMap.find(entries[n].m_materialId);
        ZUN_ASSERT_MSG(mapping != m_materialMap.end(), "mapping != m_materialMap.end()");
        if (mapping->second.m_new) {
            WriteNewMaterial(mapping->first, mapping->second, results[n]);
        }
    }
    return true;
}

void TextureAtlas::WriteNewMaterial(int32_t materialId, MaterialSlot& material, const PlacementResult& result)
{
    (void)result; // the texture map holds the same positions
    material.m_new = false;
    std::array<int32_t, 3> columns{};
    std::array<int32_t, 3> rows{};
    std::array<int32_t, 3> sizes{};
    bool complete = true;
    for (size_t i = 0; i < 3; ++i) {
        int32_t textureId = material.m_textureIds[i];
        if (textureId < 0) {
            textureId = -1 - int32_t(i);
        }
        const auto mapping = m_textureMap.find(textureId);
        ZUN_ASSERT_MSG(mapping != m_textureMap.end(), "textureMapping != m_textureMap.end()");
        TextureSlot& texture = mapping->second;
        const int32_t cells = texture.m_size / CellSize();
        ZUN_ASSERT_MSG(cells != 0 && cells <= int32_t(std::numeric_limits<uint8_t>::max()),
                       "textureSlotSize != 0 && textureSlotSize <= std::numeric_limits<uint8>::max()");
        columns[i] = texture.m_column + Border();
        rows[i] = texture.m_row + Border();
        sizes[i] = cells;
        if (textureId < 0 || !texture.m_new) {
            continue;
        }
        const TextureAtlasSlotPacker::Slot slot{texture.m_column, texture.m_row, texture.m_size};
        m_slotPacker.Mark(false, textureId, texture.m_size, slot);
        texture.m_new = false;
        const vmk::shared_ptr<TextureData> data =
            m_pOwner != nullptr ? m_pOwner->GetTextureData(textureId, m_usageFlags) : vmk::shared_ptr<TextureData>();
        if (data) {
            UploadTexture(*data, texture.m_column, texture.m_row, SlotCells(texture.m_size), material.m_uploadMode);
        } else {
            m_pendingUploads[textureId] = material.m_uploadMode;
            complete = false;
            m_dirty = true;
        }
    }
    if (m_pOwner == nullptr || !m_pOwner->GetMaterialSettings(materialId).IsValid()) {
        g_atlasWarnings.Warn("material %d has no settings record", materialId);
        return;
    }
    TextureAtlasMaterialSettings settings(m_pOwner->GetMaterialSettings(materialId));
    settings.SetTextureSlots(columns, rows, sizes);
    if (complete) {
        UploadSettings(material.m_settingsSlot, settings, material.m_uploadMode);
    } else {
        DeferSettingsUpload(material.m_settingsSlot, settings.IsKS7());
        m_pendingSettings[materialId] = settings;
    }
}

void TextureAtlas::AddRefMaterial(const TextureAtlasMaterialEntry& entry)
{
    if (entry.m_materialId < 0) {
        return;
    }
    const auto mapping = m_materialMap.find(entry.m_materialId);
    ZUN_ASSERT_MSG(mapping != m_materialMap.end(), "materialMapping != m_materialMap.end()");
    ++mapping->second.m_refCount;
    for (const int32_t textureId : mapping->second.m_textureIds) {
        if (textureId < 0) {
            continue;
        }
        const auto texture = m_textureMap.find(textureId);
        ZUN_ASSERT_MSG(texture != m_textureMap.end(), "mapping != m_textureMap.end()");
        if (texture->second.m_refCount >= 0) {
            ++texture->second.m_refCount;
        }
    }
}

void TextureAtlas::ReleaseMaterial(int32_t materialId)
{
    if (materialId < 0) {
        return;
    }
    const auto mapping = m_materialMap.find(materialId);
    if (mapping == m_materialMap.end() || mapping->second.m_refCount == 0) {
        return;
    }
    ZUN_ASSERT_MSG(mapping->second.m_refCount >= 0, "Material reference count is less than -1");
    if (--mapping->second.m_refCount == 0) {
        m_releasedMaterials.push_back(materialId);
    }
    for (const int32_t textureId : mapping->second.m_textureIds) {
        if (textureId < 0) {
            continue;
        }
        const auto texture = m_textureMap.find(textureId);
        if (texture == m_textureMap.end() || texture->second.m_refCount < 0) {
            continue;
        }
        if (--texture->second.m_refCount <= 0) {
            m_releasedTextures.push_back(textureId);
        }
    }
}

void TextureAtlas::RemoveTexture(int32_t textureId)
{
    const auto mappingEntry = m_textureMap.find(textureId);
    ZUN_ASSERT_MSG(mappingEntry != m_textureMap.end(), "mappingEntry != m_textureMap.end()");
    const TextureSlot& texture = mappingEntry->second;
    m_slotPacker.Free(TextureAtlasSlotPacker::Slot{texture.m_column, texture.m_row, texture.m_size});
    m_textureMap.erase(mappingEntry);
    m_pendingUploads.erase(textureId);
}

void TextureAtlas::RemoveMaterial(int32_t materialId)
{
    const auto materialMapping = m_materialMap.find(materialId);
    ZUN_ASSERT_MSG(materialMapping != m_materialMap.end(), "materialMapping != m_materialMap.end()");
    m_settingsSlotsUsed[size_t(materialMapping->second.m_settingsSlot)] = 0;
    --m_usedSettingsSlots;
    m_materialMap.erase(materialMapping);
    m_pendingSettings.erase(materialId);
}

void TextureAtlas::ProcessReleases()
{
    for (const int32_t textureId : m_releasedTextures) {
        const auto texture = m_textureMap.find(textureId);
        if (texture != m_textureMap.end() && texture->second.m_refCount == 0) {
            RemoveTexture(textureId);
        }
    }
    m_releasedTextures.clear();
    for (const int32_t materialId : m_releasedMaterials) {
        const auto material = m_materialMap.find(materialId);
        if (material != m_materialMap.end() && material->second.m_refCount == 0) {
            RemoveMaterial(materialId);
        }
    }
    m_releasedMaterials.clear();
}

void TextureAtlas::RefreshMaterials()
{
    ProcessReleases();
    vmk::vector<int32_t> ids;
    for (const auto& [materialId, material] : m_materialMap) {
        if (materialId >= 0) {
            ids.push_back(materialId);
        }
    }
    // Hash order must not decide which material wins the free cells.
    std::sort(ids.begin(), ids.end());
    for (const int32_t materialId : ids) {
        if (!RefreshMaterial(materialId)) {
            while (m_materialMap.count(materialId) != 0 && m_materialMap[materialId].m_refCount > 0) {
                ReleaseMaterial(materialId);
            }
        }
    }
    ProcessReleases();
}

bool TextureAtlas::RefreshMaterial(int32_t materialId)
{
    TextureAtlasMaterialEntry current = TextureAtlasMaterialEntry::Default();
    if (materialId != -1) {
        if (m_pOwner == nullptr || !m_pOwner->GetMaterialSettings(materialId).IsValid()) {
            return false;
        }
        current = TextureAtlasMaterialEntry::Make(m_pOwner->GetMaterialSettings(materialId), 1);
    }
    const auto materialDef = m_materialMap.find(materialId);
    ZUN_ASSERT_MSG(materialDef != m_materialMap.end(), "materialDef != m_materialMap.end()");
    MaterialSlot& material = materialDef->second;
    if (!IsPlaceable(current)) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        const int32_t oldId = material.m_textureIds[i];
        const int32_t newId = current.m_textureSizes[i] != 0 ? current.m_textureIds[i] : -1;
        if (oldId == newId) {
            continue;
        }
        if (oldId >= 0) {
            const auto textureMapping = m_textureMap.find(oldId);
            ZUN_ASSERT_MSG(textureMapping != m_textureMap.end(), "textureMapping != m_textureMap.end()");
            if (textureMapping->second.m_refCount > 0) {
                textureMapping->second.m_refCount -= material.m_refCount;
                ZUN_ASSERT_MSG(textureMapping->second.m_refCount > -1, "textureMapping->second.m_refCount > -1");
                if (textureMapping->second.m_refCount == 0) {
                    m_releasedTextures.push_back(oldId);
                }
            }
        }
        if (newId >= 0) {
            const auto known = m_textureMap.find(newId);
            if (known != m_textureMap.end()) {
                if (known->second.m_refCount >= 0) {
                    known->second.m_refCount += material.m_refCount;
                }
            } else {
                const int32_t size = current.m_textureSizes[i];
                const TextureAtlasSlotPacker::Slot slot = m_slotPacker.Allocate(size);
                if (slot.m_column < 0 || slot.m_row < 0) {
                    return false;
                }
                m_slotPacker.Mark(false, newId, size, slot);
                m_textureMap[newId] = TextureSlot{slot.m_column, slot.m_row, size, material.m_refCount, false};
                m_pendingUploads[newId] = 0;
                m_dirty = true;
            }
        }
        material.m_textureIds[i] = newId < 0 ? -1 : newId;
    }
    std::array<int32_t, 3> columns{};
    std::array<int32_t, 3> rows{};
    std::array<int32_t, 3> sizes{};
    for (size_t i = 0; i < 3; ++i) {
        const int32_t textureId = material.m_textureIds[i] < 0 ? -1 - int32_t(i) : material.m_textureIds[i];
        const auto mapping = m_textureMap.find(textureId);
        ZUN_ASSERT_MSG(mapping != m_textureMap.end(), "mapping != m_textureMap.end()");
        columns[i] = mapping->second.m_column + Border();
        rows[i] = mapping->second.m_row + Border();
        sizes[i] = mapping->second.m_size / CellSize();
    }
    if (m_pOwner != nullptr && m_pOwner->GetMaterialSettings(materialId).IsValid()) {
        TextureAtlasMaterialSettings settings(m_pOwner->GetMaterialSettings(materialId));
        settings.SetTextureSlots(columns, rows, sizes);
        DeferSettingsUpload(material.m_settingsSlot, settings.IsKS7());
        m_pendingSettings[materialId] = settings;
    }
    return true;
}

bool TextureAtlas::GetMaterialSlot(int32_t materialId, uint16_t& slotValueOut) const
{
    const auto mapping = m_materialMap.find(materialId);
    if (mapping == m_materialMap.end()) {
        slotValueOut = 0;
        return false;
    }
    slotValueOut = TextureAtlasMaterialSettings::GetSlotValue(mapping->second.m_settingsSlot);
    return true;
}

void TextureAtlas::GetSlotPositions(int32_t materialId, int32_t border, std::array<int32_t, 3>& columns,
                                    std::array<int32_t, 3>& rows, std::array<int32_t, 3>& sizes) const
{
    const auto material = m_materialMap.find(materialId);
    ZUN_ASSERT_MSG(material != m_materialMap.end(), "materialMapping != m_materialMap.end()");
    for (size_t i = 0; i < 3; ++i) {
        int32_t textureId = material->second.m_textureIds[i];
        if (textureId == -1) {
            textureId = -1 - int32_t(i);
        }
        const auto mapping = m_textureMap.find(textureId);
        ZUN_ASSERT_MSG(mapping != m_textureMap.end(), "mapping != m_textureMap.end()");
        columns[i] = mapping->second.m_column + border;
        rows[i] = mapping->second.m_row + border;
        sizes[i] = mapping->second.m_size / CellSize();
        ZUN_ASSERT_MSG(sizes[i] <= int32_t(std::numeric_limits<uint8_t>::max()),
                       "sizes[i] <= std::numeric_limits<uint8>::max()");
    }
}

bool TextureAtlas::AreMaterialsReady(const EntryList& entries) const
{
    for (const TextureAtlasMaterialEntry& entry : entries) {
        for (const int32_t textureId : entry.m_textureIds) {
            if (textureId < 0) {
                continue;
            }
            if (m_pendingUploads.count(textureId) != 0 || m_recentUploads.count(textureId) != 0 ||
                m_textureMap.count(textureId) == 0) {
                return false;
            }
        }
    }
    return true;
}

void TextureAtlas::MarkUploaded(int32_t textureId)
{
    m_pendingUploads.erase(textureId);
    m_recentUploads[textureId] = 0;
}

void TextureAtlas::OnEndFrame()
{
    for (auto it = m_recentUploads.begin(); it != m_recentUploads.end();) {
        if (++it->second >= RECENT_UPLOAD_FRAMES) {
            it = m_recentUploads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace zun::graphics
