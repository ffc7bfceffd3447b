#include "libs/vmk/AutoSingleton.h"
#include "libs/vmk/Singleton.h"

#include <gtest/gtest.h>

namespace {

class Service : public vmk::Singleton<Service> {
public:
    int m_value = 17;
};

TEST(Singleton, RegistersWhileItLives)
{
    EXPECT_FALSE(Service::Exists());
    {
        Service service;
        EXPECT_EQ(&Service::Instance(), &service);
        EXPECT_EQ(Service::Instance().m_value, 17);
    }
    EXPECT_FALSE(Service::Exists());
    Service again; // a new instance after the first one is gone is fine
    EXPECT_TRUE(Service::Exists());
}

TEST(SingletonDeathTest, TwiceOrMissing)
{
    EXPECT_DEATH(
        {
            Service first;
            Service second;
        },
        "Trying to create singleton twice");
    EXPECT_DEATH(Service::Instance(), "No singleton at 0x[0-9a-f]+");
}

struct Pool {
    explicit Pool(int workers) : m_workers(workers) {}
    int m_workers;
};

TEST(AutoSingleton, CreatesOnceAndDestroysOnRequest)
{
    EXPECT_FALSE(vmk::AutoSingleton<Pool>::Exists());
    vmk::AutoSingleton<Pool>::Create(4);
    EXPECT_EQ(vmk::AutoSingleton<Pool>::Instance().m_workers, 4);
    EXPECT_DEATH(vmk::AutoSingleton<Pool>::Create(2),
                 "Attempting to create an AutoSingleton that has already been created.");
    vmk::AutoSingleton<Pool>::Destroy();
    EXPECT_FALSE(vmk::AutoSingleton<Pool>::Exists());
}

} // namespace

namespace {

// A polymorphic singleton: the base must not treat the half-built object as
// the derived type (UBSan's vptr check catches that).
class PolymorphicService : public vmk::Singleton<PolymorphicService> {
public:
    virtual ~PolymorphicService() = default;
    virtual int Value() const { return 3; }
};

TEST(Singleton, PolymorphicInstance)
{
    PolymorphicService service;
    EXPECT_EQ(PolymorphicService::Instance().Value(), 3);
    EXPECT_EQ(PolymorphicService::InstancePtr(), &service);
}

} // namespace
