#include "libs/tidemark/quorl3/statics/SceneScratch.h"

namespace zun::tidemark {

SceneScratch& GetSceneScratch()
{
    static SceneScratch s_scratch;
    return s_scratch;
}

namespace {

[[maybe_unused]] const bool g_scratchMade = (GetSceneScratch(), true);

} // namespace

} // namespace zun::tidemark
