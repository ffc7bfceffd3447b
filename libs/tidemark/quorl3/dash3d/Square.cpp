#include "libs/tidemark/quorl3/dash3d/Square.h"

namespace zun::tidemark {

Square::Square(int32_t level, int32_t x, int32_t z) : m_level(level), m_x(x), m_z(z), m_initialLevel(level) {}

const HighlightRecord* Square::GetHighlight() const
{
    if (m_highlight.IsTileHighlight()) {
        return &m_highlight;
    }
    if (m_groundObjects && m_groundObjects->m_highlight.IsTileHighlight()) {
        return &m_groundObjects->m_highlight;
    }
    if (m_decor && m_decor->m_highlight.IsTileHighlight()) {
        return &m_decor->m_highlight;
    }
    if (m_wall && m_wall->m_highlight.IsTileHighlight()) {
        return &m_wall->m_highlight;
    }
    if (m_groundDecor && m_groundDecor->m_highlight.IsTileHighlight()) {
        return &m_groundDecor->m_highlight;
    }
    return nullptr;
}

} // namespace zun::tidemark
