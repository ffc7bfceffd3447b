#include "libs/tidemark/quorl3/graphics/TextureSet.h"

#include "libs/bytepacking/Packet.h"
#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/SpriteSheetLoader.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

bool TextureDefinition::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() != SIZE || bytes[0] != VERSION || (bytes[3] & ~1u) != 0 || bytes[6] > SCROLL_UP) {
        return false;
    }
    m_averageColour = uint16_t((bytes[1] << 8) | bytes[2]);
    m_hasHoles = (bytes[3] & 1) != 0;
    m_spriteGroup = uint16_t((bytes[4] << 8) | bytes[5]);
    m_direction = bytes[6];
    m_speed = bytes[7];
    return true;
}

TextureSet::TextureSet(Xr4& textureArchive, Xr4& spriteArchive, int32_t keptExpanded, int32_t size,
                       double brightness)
    : m_textureArchive(textureArchive)
    , m_spriteArchive(spriteArchive)
    , m_keptExpanded(std::max(keptExpanded, 1))
    , m_size(size == 64 ? 64 : 128)
    , m_brightness(1.0)
{
    for (int32_t i = 0; i < 256; ++i) {
        m_brightnessTable[i] = uint8_t(i);
    }
    SetBrightness(brightness);
}

void TextureSet::SetBrightness(double brightness)
{
    if (!std::isfinite(brightness) || brightness <= 0.0) {
        return;
    }
    m_brightness = brightness;
    for (int32_t i = 0; i < 256; ++i) {
        m_brightnessTable[i] = uint8_t(std::lround(255.0 * std::pow(double(i) / 255.0, brightness)));
    }
    for (Texture& texture : m_textures) {
        texture.m_texels.clear();
        texture.m_texels.shrink_to_fit();
    }
}

bool TextureSet::List()
{
    if (m_listed) {
        return true;
    }
    vmk::vector<int32_t> ids;
    if (m_textureArchive.GetFileIds(ids, 0) != DataStatus::READY) {
        // No group 0 in a loaded index: an empty set.
        if (m_textureArchive.HasIndex()) {
            m_listed = true;
        }
        return m_listed;
    }
    m_listed = true;
    int32_t highest = -1;
    for (int32_t id : ids) {
        if (id >= 0 && id < MAX_TEXTURES) {
            highest = std::max(highest, id);
        }
    }
    m_textures.resize(size_t(highest + 1));
    for (int32_t id : ids) {
        if (id >= 0 && id < MAX_TEXTURES) {
            m_textures[size_t(id)].m_state = State::PENDING;
            ++m_listedCount;
        }
    }
    return true;
}

void TextureSet::Poll(Texture& texture, int32_t id)
{
    if (texture.m_state != State::PENDING) {
        return;
    }
    vmk::shared_ptr<CheckedPacket> file;
    const DataStatus* pStatus = m_textureArchive.GetFile(file, 0, id);
    if (pStatus == DataStatus::NOTLOADED) {
        return;
    }
    if (pStatus != DataStatus::READY || !file ||
        !texture.m_definition.Decode(std::span<const uint8_t>(file->GetData(), file->GetSize()))) {
        texture.m_state = State::FAILED;
        return;
    }
    SpriteSheet sheet;
    pStatus = SpriteSheetLoader::Load(m_spriteArchive, texture.m_definition.m_spriteGroup, 0, sheet);
    if (pStatus == DataStatus::NOTLOADED) {
        return;
    }
    vmk::shared_ptr<Sprite32> picture = pStatus == DataStatus::READY ? Sprite32::FromSheet(sheet, 0) : nullptr;
    if (!picture || picture->GetPixels() == nullptr || picture->GetWidth() <= 0 || picture->GetHeight() <= 0 ||
        picture->GetWidth() > MAX_PICTURE_SIDE || picture->GetHeight() > MAX_PICTURE_SIDE) {
        texture.m_state = State::FAILED;
        return;
    }
    texture.m_pictureWidth = picture->GetWidth();
    texture.m_pictureHeight = picture->GetHeight();
    texture.m_picture.assign(picture->GetPixels(),
                             picture->GetPixels() + uint64_t(picture->GetWidth()) * picture->GetHeight());
    texture.m_state = State::LOADED;
}

int32_t TextureSet::GetLoadingProgress()
{
    if (!List()) {
        return 0;
    }
    if (m_listedCount == 0) {
        return 100;
    }
    int32_t done = 0;
    for (size_t id = 0; id < m_textures.size(); ++id) {
        Poll(m_textures[id], int32_t(id));
        const State state = m_textures[id].m_state;
        done += state == State::LOADED || state == State::FAILED ? 1 : 0;
    }
    return int32_t(int64_t(done) * 100 / m_listedCount);
}

int32_t TextureSet::GetAverageColour(int32_t texture)
{
    if (!List() || texture < 0 || size_t(texture) >= m_textures.size()) {
        return 0;
    }
    Texture& entry = m_textures[size_t(texture)];
    Poll(entry, texture);
    return entry.m_state == State::LOADED ? entry.m_definition.m_averageColour : 0;
}

void TextureSet::Animate(int32_t cycles)
{
    // Kept within one full scroll of every texture: 16 x size sixteenths.
    const int64_t period = int64_t(16) * m_size;
    m_cycles = ((m_cycles + cycles) % period + period) % period;
}

int32_t TextureSet::ShiftOf(const Texture& texture) const
{
    if (texture.m_definition.m_direction == TextureDefinition::SCROLL_NONE) {
        return 0;
    }
    return int32_t((m_cycles * texture.m_definition.m_speed / 16) % m_size);
}

int32_t TextureSet::GetExpandedCount() const
{
    int32_t count = 0;
    for (const Texture& texture : m_textures) {
        count += texture.m_texels.empty() ? 0 : 1;
    }
    return count;
}

void TextureSet::Expand(Texture& texture)
{
    const int32_t shift = ShiftOf(texture);
    texture.m_texels.resize(size_t(m_size) * size_t(m_size));
    texture.m_opaque = true;
    int32_t du = 0;
    int32_t dv = 0;
    switch (texture.m_definition.m_direction) {
    case TextureDefinition::SCROLL_RIGHT: du = -shift; break;
    case TextureDefinition::SCROLL_LEFT: du = shift; break;
    case TextureDefinition::SCROLL_DOWN: dv = -shift; break;
    case TextureDefinition::SCROLL_UP: dv = shift; break;
    default: break;
    }
    for (int32_t v = 0; v < m_size; ++v) {
        const int32_t sourceV = ((v + dv) % m_size + m_size) % m_size;
        const int64_t row = int64_t(sourceV) * texture.m_pictureHeight / m_size;
        for (int32_t u = 0; u < m_size; ++u) {
            const int32_t sourceU = ((u + du) % m_size + m_size) % m_size;
            const int64_t column = int64_t(sourceU) * texture.m_pictureWidth / m_size;
            const uint32_t pixel = texture.m_picture[size_t(row * texture.m_pictureWidth + column)];
            uint32_t texel = 0;
            if ((pixel & 0xFFFFFF) != 0 || !texture.m_definition.m_hasHoles) {
                texel = 0xFF000000u | (uint32_t(m_brightnessTable[(pixel >> 16) & 0xFF]) << 16) |
                        (uint32_t(m_brightnessTable[(pixel >> 8) & 0xFF]) << 8) | m_brightnessTable[pixel & 0xFF];
            } else {
                texture.m_opaque = false;
            }
            texture.m_texels[size_t(v) * size_t(m_size) + size_t(u)] = texel;
        }
    }
    texture.m_expandedShift = shift;
}

const uint32_t* TextureSet::GetTexels(int32_t texture, int32_t& size, bool& opaque)
{
    if (!List() || texture < 0 || size_t(texture) >= m_textures.size()) {
        return nullptr;
    }
    Texture& entry = m_textures[size_t(texture)];
    Poll(entry, texture);
    if (entry.m_state != State::LOADED) {
        return nullptr;
    }
    if (entry.m_texels.empty() || entry.m_expandedShift != ShiftOf(entry)) {
        if (entry.m_texels.empty()) {
            // Room for one more: drop the least recently used.
            while (GetExpandedCount() >= m_keptExpanded) {
                Texture* pOldest = nullptr;
                for (Texture& other : m_textures) {
                    if (!other.m_texels.empty() && (pOldest == nullptr || other.m_lastUse < pOldest->m_lastUse)) {
                        pOldest = &other;
                    }
                }
                pOldest->m_texels.clear();
                pOldest->m_texels.shrink_to_fit();
            }
        }
        Expand(entry);
    }
    entry.m_lastUse = ++m_useCounter;
    size = m_size;
    opaque = entry.m_opaque;
    return entry.m_texels.data();
}

} // namespace zun::tidemark
