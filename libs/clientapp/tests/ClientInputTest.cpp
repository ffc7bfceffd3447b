// The path from the platform to the game client: launch arguments handed
// over at start-up, then touches and keys raised on the main thread reaching
// the client's handler on its logic thread.

#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/framework/launcharguments/LaunchArguments.h"
#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/tidemark/quorl3/client/input/InputListener.h"
#include "libs/tidemark/quorl3/client/input/KeyboardInputAdapter.h"
#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"
#include "libs/tidemark/quorl3/client/input/tests/RecordingHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::tidemark;
using zun::testing_input::RecordingHandler;
using Lines = std::vector<std::string>;

// Stands in for the game client: owns the listener, creates the adapters in
// Init and drains the queue in every tick.
class FakeClient final : public GameClientInterface {
public:
    bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) override
    {
        for (const auto& argument : arguments) {
            m_arguments.emplace_back(argument);
        }
        return true;
    }

    void Init(InputBase& input) override
    {
        m_pKeyboard = std::make_unique<KeyboardInputAdapter>(input);
        m_pPointer = std::make_unique<PointerInputAdapter>(input, *m_pKeyboard);
        m_pKeyboard->SetListener(&m_listener);
        m_pPointer->SetListener(&m_listener);
        m_listener.SetHandler(&m_handler, 1);
    }

    void Tick() override
    {
        m_listener.DispatchEvents();
        m_wheelUnits += m_pPointer->ConsumeWheelDelta();
    }

    void Shutdown() override
    {
        m_pPointer.reset();
        m_pKeyboard.reset();
    }

    Lines m_arguments;
    RecordingHandler m_handler;
    std::atomic<int32_t> m_wheelUnits{0};

private:
    InputListener m_listener;
    std::unique_ptr<KeyboardInputAdapter> m_pKeyboard;
    std::unique_ptr<PointerInputAdapter> m_pPointer;
};

bool WaitForLines(RecordingHandler& handler, size_t count, Lines& seen)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        const Lines lines = handler.Take();
        seen.insert(seen.end(), lines.begin(), lines.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ClientInput, PlatformInputReachesTheClientOnItsLogicThread)
{
    FakeClient client;
    const char* argv[] = {"/app/quorl", "302", "--gameaddress", "10.0.0.2"};
    ASSERT_TRUE(LaunchArguments::HandOver(client, LaunchArguments::Build(SystemInitParams(4, argv))));
    EXPECT_EQ(client.m_arguments,
              (Lines{"302", "live", "live", "highmem", "members", "english", "tidemark", "--gameaddress", "10.0.0.2"}));

    InputHAL hal;
    InputBase input;
    hal.Init();
    hal.AddInputBase(input);
    hal.ReleaseAll(); // no keys or touches left from elsewhere in the process

    std::atomic<bool> initialised{false};
    std::atomic<bool> stop{false};
    std::thread logic([&] {
        client.Init(input);
        initialised = true;
        while (!stop.load()) {
            client.Tick();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        client.Tick();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!initialised.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(initialised.load());

    hal.KeyDown(225); // Shift
    hal.KeyChar('A');
    hal.OnTouchDown(0, 100.5f, 200.5f);
    hal.OnTouchMove(0, 110.0f, 210.0f);
    hal.OnTouchUp(0, 110.0f, 210.0f);
    hal.OnTouchDown(1, 5.0f, 6.0f);
    input.mouseWheel.Raise(0.0f, 0.0f, 0.0f, -1.0f);
    // The application resigns active with Shift and touch 1 still down.
    hal.ReleaseAll();

    const Lines expected = {"KeyDown 81",
                            "KeyTyped 65",
                            "PointerPressed 0 0 100 200",
                            "PointerDragged 0 110 210",
                            "PointerReleased 0 0 110 210",
                            "PointerPressed 1 0 5 6",
                            "KeyReleased 81",
                            "PointerReleased 1 0 5 6"};
    Lines seen;
    const bool complete = WaitForLines(client.m_handler, expected.size(), seen);
    stop = true;
    logic.join();
    client.Shutdown();
    input.ResetTouches();

    ASSERT_TRUE(complete) << seen.size();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(client.m_wheelUnits.load(), 1);
}

} // namespace
