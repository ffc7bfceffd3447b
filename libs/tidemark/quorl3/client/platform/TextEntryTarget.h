#pragma once
// One text entry of the on-screen keyboard: who edits it and with which
// keyboard. Shared: the platform services hold one reference while the entry
// is active, whoever started it holds another while it edits.

#include "libs/tidemark/quorl3/client/input/NullInputHandler.h"

#include <cstdint>

namespace zun::tidemark {

struct TextEntryTarget {
    // Every event is accepted and dropped until the editing code installs
    // its own handler.
    InputHandler* m_pHandler = &NullInputHandler::Get();
    // Set by the code that activates the text field; -1 once the entry ended.
    int32_t m_id = 0;
    // The keyboard input type the entry was started with.
    int32_t m_inputType = 0;
};

} // namespace zun::tidemark
