#include "libs/hal/render/TextureAtlasSlotPacker.h"

#include "libs/vmk/Assert.h"

#include <bit>

namespace zun::graphicutils {

TextureAtlasSlotPacker::TextureAtlasSlotPacker(const TextureAtlasDesc& desc, TextureAtlasUsage usage, bool compressed,
                                               bool withholdLastCell)
    : m_desc(desc)
    , m_cellsPerSide(desc.m_values[TextureAtlasDesc::CELLS_PER_SIDE])
    , m_border(desc.m_values[compressed ? TextureAtlasDesc::BORDER_COMPRESSED : TextureAtlasDesc::BORDER])
    , m_mipLimit(desc.m_values[compressed ? TextureAtlasDesc::MIP_LIMIT_COMPRESSED : TextureAtlasDesc::MIP_LIMIT])
    , m_usage(usage)
    , m_compressed(compressed)
    , m_withholdLastCell(withholdLastCell)
{
    const int32_t cellSize = desc.m_values[TextureAtlasDesc::CELL_SIZE];
    ZUN_ASSERT(cellSize > 0 && m_cellsPerSide > 0 && m_border >= 0);
    ZUN_ASSERT(int64_t(cellSize) * m_cellsPerSide <= (int64_t(1) << 30));
    m_textureResolution = std::bit_ceil(static_cast<uint32_t>(cellSize * m_cellsPerSide));
    m_cells.resize(static_cast<size_t>(m_cellsPerSide) * static_cast<size_t>(m_cellsPerSide));
}

int32_t TextureAtlasSlotPacker::SlotCells(int32_t size) const
{
    return size / GetCellSize() + 2 * m_border;
}

const TextureAtlasSlotPacker::Cell& TextureAtlasSlotPacker::GetCell(int32_t column, int32_t row) const
{
    ZUN_ASSERT(column >= 0 && row >= 0 && column < m_cellsPerSide && row < m_cellsPerSide);
    return m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_cellsPerSide) + static_cast<size_t>(column)];
}

TextureAtlasSlotPacker::Slot TextureAtlasSlotPacker::Allocate(int32_t size)
{
    const int32_t m = SlotCells(size);
    const int32_t h = m_withholdLastCell ? m_cellsPerSide - 1 : m_cellsPerSide;
    if (size <= 0 || m <= 0 || m > h) {
        return Slot{};
    }
    int32_t startRow = 0;
    int32_t startColumn = 0;
    if (size == m_resume.m_size) {
        startRow = m_resume.m_row;
        startColumn = m_resume.m_column;
    }
    for (int32_t row = startRow; row + m <= h; ++row) {
        int32_t column = row == startRow ? startColumn : 0;
        while (column + m <= h) {
            const Cell& cell = GetCell(column, row);
            if (cell.m_textureId != -1) {
                // Skip the occupant's width (at least one cell).
                column += std::max(1, SlotCells(cell.m_size));
                continue;
            }
            int32_t occupiedColumn = -1;
            for (int32_t y = row; y < row + m && occupiedColumn < 0; ++y) {
                for (int32_t x = column; x < column + m; ++x) {
                    if (GetCell(x, y).m_textureId != -1) {
                        occupiedColumn = x;
                        break;
                    }
                }
            }
            if (occupiedColumn < 0) {
                m_resume = Slot{column, row, size};
                return Slot{column, row, size};
            }
            column = occupiedColumn + 1;
        }
    }
    return Slot{};
}

void TextureAtlasSlotPacker::Mark(bool isNew, int32_t textureId, int32_t size, const Slot& slot)
{
    const int32_t m = SlotCells(size);
    ZUN_ASSERT(slot.m_column >= 0 && slot.m_row >= 0 && slot.m_column + m <= m_cellsPerSide &&
               slot.m_row + m <= m_cellsPerSide);
    for (int32_t y = slot.m_row; y < slot.m_row + m; ++y) {
        for (int32_t x = slot.m_column; x < slot.m_column + m; ++x) {
            m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_cellsPerSide) + static_cast<size_t>(x)] =
                Cell{textureId, size, isNew};
        }
    }
}

void TextureAtlasSlotPacker::Free(const Slot& slot)
{
    const int32_t m = SlotCells(slot.m_size);
    ZUN_ASSERT(slot.m_column >= 0 && slot.m_row >= 0 && slot.m_column + m <= m_cellsPerSide &&
               slot.m_row + m <= m_cellsPerSide);
    for (int32_t y = slot.m_row; y < slot.m_row + m; ++y) {
        for (int32_t x = slot.m_column; x < slot.m_column + m; ++x) {
            m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_cellsPerSide) + static_cast<size_t>(x)] = Cell{};
        }
    }
    const int64_t freed = slot.m_column + int64_t(m_cellsPerSide) * slot.m_row;
    const int64_t resume = m_resume.m_column + int64_t(m_cellsPerSide) * m_resume.m_row;
    if (slot.m_size == m_resume.m_size && freed < resume) {
        m_resume.m_column = slot.m_column;
        m_resume.m_row = slot.m_row;
    } else {
        m_resume = Slot{0, 0, 0};
    }
}

} // namespace zun::graphicutils
