#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"

namespace zun::tidemark {

constinit ETRenderCore_LogicThread ETRenderCore_LogicThread::s_instance;

} // namespace zun::tidemark
