#pragma once
// The scene's textures: definitions from the texture archive (group 0, one
// file per texture id; docs/texture-format.md) and their pictures from the
// sprite archive, expanded on demand into size x size ARGB texels with the
// brightness applied. At most `keptExpanded` textures keep their texels
// (the least recently used are dropped); a brightness change drops them
// all. Loading is polled: the loading progress and the texel requests ask
// the archives, which fetch what is missing.
//
// Texture files are outside data: a definition that does not decode, or
// whose picture is missing or broken, counts as loaded-and-failed (its
// texels are null and its average colour 0), so the progress reaches 100.
//
// Logic thread only (the drawers and the progress screen).

#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"

#include <cstdint>
#include <span>
#include "libs/vmk/Containers.h"

namespace zun::tidemark {

class Xr4;

struct TextureDefinition {
    static constexpr uint8_t VERSION = 1;
    static constexpr uint32_t SIZE = 8;
    // Animation directions.
    static constexpr uint8_t SCROLL_NONE = 0;
    static constexpr uint8_t SCROLL_RIGHT = 1;
    static constexpr uint8_t SCROLL_LEFT = 2;
    static constexpr uint8_t SCROLL_DOWN = 3;
    static constexpr uint8_t SCROLL_UP = 4;

    uint16_t m_averageColour = 0;
    bool m_hasHoles = false;
    uint16_t m_spriteGroup = 0;
    uint8_t m_direction = SCROLL_NONE;
    // Sixteenths of a texel per cycle.
    uint8_t m_speed = 0;

    // False (and the definition unchanged) unless the bytes are one whole
    // definition of the known version.
    bool Decode(std::span<const uint8_t> bytes);
};

class TextureSet final : public RasterTextureSource {
public:
    static constexpr int32_t MAX_TEXTURES = 4096;
    static constexpr int32_t MAX_PICTURE_SIDE = 1024;

    // `size` is 128 or 64 (anything else: 128); `keptExpanded` at least 1.
    TextureSet(Xr4& textureArchive, Xr4& spriteArchive, int32_t keptExpanded, int32_t size, double brightness);

    // 0..100: the share of listed textures whose loading has ended (0 while
    // the texture archive's index is missing, 100 for an empty list).
    int32_t GetLoadingProgress();
    // The definition's 16-bit HSL average colour; 0 while not loaded.
    int32_t GetAverageColour(int32_t texture);
    // Moves the animated textures on by `cycles`.
    void Animate(int32_t cycles);
    // Not a finite number above 0: no change.
    void SetBrightness(double brightness);
    double GetBrightness() const { return m_brightness; }
    int32_t GetSize() const { return m_size; }
    int32_t GetExpandedCount() const;
    bool IsExpanded(int32_t texture) const
    {
        return texture >= 0 && size_t(texture) < m_textures.size() && !m_textures[size_t(texture)].m_texels.empty();
    }

    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override;

private:
    enum class State : uint8_t { UNLISTED, PENDING, LOADED, FAILED };
    struct Texture {
        State m_state = State::UNLISTED;
        TextureDefinition m_definition;
        int32_t m_pictureWidth = 0;
        int32_t m_pictureHeight = 0;
        vmk::vector<uint32_t> m_picture;
        vmk::vector<uint32_t> m_texels;
        bool m_opaque = true;
        int32_t m_expandedShift = 0;
        uint64_t m_lastUse = 0;
    };

    // Lists the texture ids once the index is here; false until then.
    bool List();
    // Moves a pending texture on as far as its files allow.
    void Poll(Texture& texture, int32_t id);
    void Expand(Texture& texture);
    int32_t ShiftOf(const Texture& texture) const;

    Xr4& m_textureArchive;
    Xr4& m_spriteArchive;
    int32_t m_keptExpanded;
    int32_t m_size;
    double m_brightness;
    bool m_listed = false;
    int32_t m_listedCount = 0;
    int64_t m_cycles = 0;
    uint64_t m_useCounter = 0;
    vmk::vector<Texture> m_textures;
    uint8_t m_brightnessTable[256] = {};
};

} // namespace zun::tidemark
