#include "libs/tidemark/quorl3/client/input/InputEvent.h"

#include "libs/tidemark/quorl3/client/input/InputHandler.h"
#include "libs/vmk/FatalError.h"

namespace zun::tidemark {

bool InputEvent::Deliver(InputHandler& handler) const
{
    switch (m_type) {
    case POINTER_MOVED:
        return handler.PointerMoved(m_a3, m_a4, m_time);
    case POSITION:
        return handler.PositionEvent(m_a3, m_a4, m_time);
    case VALUE_A:
        return handler.ValueEventA(m_a1, m_time);
    case POINTER_PRESSED:
        return handler.PointerPressed(m_a1, m_a2, m_a3, m_a4, m_time);
    case POINTER_RELEASED:
        return handler.PointerReleased(m_a1, m_a2, m_a3, m_a4, m_time);
    case POINTER_DRAGGED:
        return handler.PointerDragged(m_a1, m_a3, m_a4, m_time);
    case KEY_PRESSED:
        return handler.KeyDown(m_a1, m_time);
    case KEY_RELEASED:
        return handler.KeyReleased(m_a1, m_time);
    case KEY_TYPED:
        return handler.KeyTyped(static_cast<uint16_t>(m_a1), m_time);
    case VALUE_B:
        return handler.ValueEventB(m_a1, m_time);
    default:
        break;
    }
    ZUN_FATAL_ERROR("IllegalStateException: m_type %i", m_type);
}

} // namespace zun::tidemark
