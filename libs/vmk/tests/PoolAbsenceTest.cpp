#include "libs/vmk/pool/SharedUniquePool.h"

#include <gtest/gtest.h>

namespace {

// The core library declares pools but uses none, so a program that touches
// none reserves no pool storage.
TEST(PoolRegistry, ProgramWithoutPoolsRegistersNone)
{
    EXPECT_EQ(zun::SharedUniquePool::GetSharedPoolCount(), 0u);
    EXPECT_EQ(zun::SharedUniquePool::GetUniquePoolCount(), 0u);
    EXPECT_EQ(zun::SharedUniquePool::GetStorageBytes(), 0);
}

} // namespace
