#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/RenderDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zun;

class Listener final : public DeviceCallback {
public:
    Listener(std::string name, int32_t priority, std::vector<std::string>& log, bool registerNow = true)
        : DeviceCallback(registerNow, priority)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    void OnDeviceReset(bool afterReset) override
    {
        m_log.push_back(m_name + (afterReset ? "+" : "-"));
        if (m_onReset) {
            m_onReset();
        }
    }

    std::function<void()> m_onReset;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class DeviceCallbackTest : public ::testing::Test {
protected:
    RenderDevice m_device;
    std::vector<std::string> m_log;
};

TEST_F(DeviceCallbackTest, ListenersRunByPriorityThenInRegistrationOrder)
{
    Listener late("late", 3, m_log);
    Listener firstOfOne("a1", 1, m_log);
    Listener zero("z0", 0, m_log);
    Listener secondOfOne("b1", 1, m_log);
    Listener unregistered("never", 0, m_log, false);
    Listener thirdOfOne("c1", 2, m_log, false);
    thirdOfOne.Register(1);
    thirdOfOne.Register(1);
    m_device.OnDeviceReset(false);
    m_device.OnDeviceReset(true);
    EXPECT_EQ(m_log, (std::vector<std::string>{"z0-", "a1-", "b1-", "c1-", "late-", "z0+", "a1+", "b1+", "c1+",
                                               "late+"}));
    EXPECT_EQ(thirdOfOne.GetPriority(), 1);
    EXPECT_FALSE(m_device.IsWalkingDeviceCallbacks());
}

TEST_F(DeviceCallbackTest, UnregisteringDuringAWalkTakesEffectAtItsEnd)
{
    Listener first("first", 0, m_log);
    auto pSecond = std::make_unique<Listener>("second", 1, m_log);
    Listener third("third", 2, m_log);
    first.m_onReset = [&] { pSecond.reset(); };
    third.m_onReset = [&] { third.Unregister(); };
    m_device.OnDeviceReset(false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"first-", "third-"})) << "the destroyed listener is skipped";
    EXPECT_FALSE(third.IsRegistered());

    m_log.clear();
    first.m_onReset = nullptr;
    m_device.OnDeviceReset(true);
    EXPECT_EQ(m_log, (std::vector<std::string>{"first+"}));
    third.Register(2);
    m_device.OnDeviceReset(true);
    EXPECT_EQ(m_log, (std::vector<std::string>{"first+", "first+", "third+"}));
}

TEST_F(DeviceCallbackTest, RegisteringDuringAWalkIsFatal)
{
    Listener walker("walker", 0, m_log);
    Listener newcomer("newcomer", 1, m_log, false);
    walker.m_onReset = [&] { newcomer.Register(1); };
    EXPECT_DEATH(m_device.OnDeviceReset(false), "Attempting to change device reset callback list while iterating over it");
    EXPECT_DEATH(Listener("bad", DeviceCallback::NUM_PRIORITIES, m_log), "priority < NUM_PRIORITIES");
}

TEST(DeviceListenerLifetimeTest, ListenersOutlivingTheDeviceForgetIt)
{
    std::vector<std::string> log;
    auto pDevice = std::make_unique<RenderDevice>();
    struct EndFrame final : DeviceOnEndFrame {
        EndFrame() : DeviceOnEndFrame(true) {}
        void OnEndFrame() override {}
    };
    Listener survivor("survivor", 0, log);
    EndFrame endFrame;
    EXPECT_TRUE(survivor.IsRegistered() && endFrame.IsRegistered());
    pDevice = nullptr;
    EXPECT_FALSE(survivor.IsRegistered());
    EXPECT_FALSE(endFrame.IsRegistered());
    // A later device never hears of them.
    pDevice = std::make_unique<RenderDevice>();
    pDevice->OnDeviceReset(false);
    EXPECT_TRUE(log.empty());
}

TEST(EndFrameWithoutContextTest, NoContextMeansNoEndOfFrame)
{
    RenderDevice device;
    struct Counter final : DeviceOnEndFrame {
        Counter() : DeviceOnEndFrame(true) {}
        void OnEndFrame() override { ++m_calls; }
        int m_calls = 0;
    } counter;
    device.CallEndFrameCallbacks();
    EXPECT_EQ(counter.m_calls, 0);
    EXPECT_EQ(device.GetReadyState(), RenderContextReadyState::STATE_LOST);
    EXPECT_EQ(device.GetCurrentThreadRenderContext(), nullptr);
    EXPECT_FALSE(device.IsRenderThread());
}

} // namespace
