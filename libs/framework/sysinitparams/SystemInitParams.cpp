#include "libs/framework/sysinitparams/SystemInitParams.h"

#include "libs/vmk/Assert.h"

namespace zun {

SystemInitParams::SystemInitParams(int32_t count, const char* const* argv)
{
    if (count <= 0) {
        return;
    }
    m_arguments.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZUN_ASSERT(argv[i]);
        m_arguments.emplace_back(argv[i]);
    }
}

} // namespace zun
