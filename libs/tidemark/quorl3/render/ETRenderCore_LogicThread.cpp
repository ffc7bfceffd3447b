#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"

#include "libs/hal/thread/ThisThread.h"

namespace zun::tidemark {

ETRenderCore_LogicThread& ETRenderCore_LogicThread::Instance()
{
    static ETRenderCore_LogicThread s_instance;
    return s_instance;
}

void ETRenderCore_LogicThread::RegisterLogicThread()
{
    m_threadId.store(this_thread::GetId(), std::memory_order_release);
}

bool ETRenderCore_LogicThread::IsLogicThread() const
{
    const uint64_t recorded = m_threadId.load(std::memory_order_acquire);
    return recorded != 0 && recorded == this_thread::GetId();
}

} // namespace zun::tidemark
