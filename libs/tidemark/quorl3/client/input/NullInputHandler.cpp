#include "libs/tidemark/quorl3/client/input/NullInputHandler.h"

namespace zun::tidemark {

NullInputHandler& NullInputHandler::Get()
{
    static NullInputHandler s_handler;
    return s_handler;
}

void SetNullInputHandler(InputHandler*& handler)
{
    handler = &NullInputHandler::Get();
}

} // namespace zun::tidemark
