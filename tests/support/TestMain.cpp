// Entry of every unit-test program.

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Tests start threads; re-executing the binary for each death test keeps
    // a forked child from inheriting a locked mutex.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
