#pragma once
// The cell packer of a texture atlas: a square grid of n x n cells of
// `cell size` texels, in which each texture takes a square slot of
// size / cell size + 2 x border cells (its border included), placed first
// fit from the top row and the left column. The packer only books cells;
// the atlas writes the texels.

#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>

namespace zun::graphicutils {

enum class TextureAtlasUsage : int32_t {
    USAGE_COMPRESSED = 0,
    USAGE_UNCOMPRESSED = 1,
};

// The nine values of an atlas description.
struct TextureAtlasDesc {
    static constexpr uint32_t CELL_SIZE = 0;
    static constexpr uint32_t CELLS_PER_SIDE = 1;
    static constexpr uint32_t BORDER = 2;
    static constexpr uint32_t BORDER_COMPRESSED = 3;
    static constexpr uint32_t MIP_LIMIT = 4;
    static constexpr uint32_t MIP_LIMIT_COMPRESSED = 5;
    static constexpr uint32_t DROPPED_MIPS = 8;
    std::array<int32_t, 9> m_values{};
};

class TextureAtlasSlotPacker {
public:
    struct Slot {
        int32_t m_column = -1;
        int32_t m_row = -1;
        int32_t m_size = 0;
        bool operator==(const Slot&) const = default;
    };
    struct Cell {
        int32_t m_textureId = -1;
        int32_t m_size = 0;
        bool m_new = false;
        bool operator==(const Cell&) const = default;
    };

    // `withholdLastCell`: the device leaves the last row and column of
    // every grid free. Cell size and cells per side must be above 0.
    TextureAtlasSlotPacker(const TextureAtlasDesc& desc, TextureAtlasUsage usage, bool compressed,
                           bool withholdLastCell = false);

    // A slot for a texture of `size` texels, or {-1, -1, 0} without room.
    Slot Allocate(int32_t size);
    // Books the slot's cells for the texture.
    void Mark(bool isNew, int32_t textureId, int32_t size, const Slot& slot);
    // Frees the slot's cells.
    void Free(const Slot& slot);

    TextureAtlasUsage GetAtlasUsage() const { return m_usage; }
    bool IsCompressed() const { return m_compressed; }
    int32_t GetCellsPerSide() const { return m_cellsPerSide; }
    int32_t GetCellSize() const { return m_desc.m_values[TextureAtlasDesc::CELL_SIZE]; }
    int32_t GetBorder() const { return m_border; }
    int32_t GetMipLimit() const { return m_mipLimit; }
    // The next power of two of cells per side x cell size.
    uint32_t GetTextureResolution() const { return m_textureResolution; }
    const Cell& GetCell(int32_t column, int32_t row) const;
    Slot GetResumePoint() const { return m_resume; }

private:
    // Cells per side of a slot for a texture of `size` texels.
    int32_t SlotCells(int32_t size) const;

    TextureAtlasDesc m_desc;
    int32_t m_cellsPerSide;
    int32_t m_border;
    int32_t m_mipLimit;
    uint32_t m_textureResolution;
    TextureAtlasUsage m_usage;
    bool m_compressed;
    bool m_withholdLastCell;
    vmk::vector<Cell> m_cells;
    // The last allocation {column, row, size}: the next one of the same size
    // starts its scan there.
    Slot m_resume{0, 0, 0};
};

} // namespace zun::graphicutils
