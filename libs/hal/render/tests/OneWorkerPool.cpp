// The devices of these tests each make a secondary context on every worker
// of the shared thread pool, and every test and every death test's child
// sets a device up again. One worker keeps the secondary-context path under
// test for a fraction of the driver's set-up cost; the pool's own tests and
// the secondary-context tests run with the default count elsewhere.

#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/AutoSingleton.h"

#include <gtest/gtest.h>

namespace {

class OneWorkerPool final : public testing::Environment {
public:
    void SetUp() override
    {
        if (vmk::AutoSingleton<zun::ThreadPool>::InstancePtr() == nullptr) {
            zun::ThreadPool::CreateSingleton(1);
        }
    }
};

[[maybe_unused]] testing::Environment* const g_oneWorkerPool =
    testing::AddGlobalTestEnvironment(new OneWorkerPool);

} // namespace
