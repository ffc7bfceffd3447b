#pragma once
// The whole client in one process against the local world, as ./run.sh runs
// it: the client application (render side on the caller's thread, the real
// client on its logic thread, an offscreen GL window) and the world's one
// port (content and game, TestWorld, WorldGame, WorldFront). Input goes in
// where the platform puts it (the application's input hub, in window
// pixels); every wait is on the client's, the title's or the world's state,
// with a time limit only as a guard. For the end-to-end tests and the
// in-game benchmarks. A test tool, not part of the product.

#include "libs/clientapp/ClientApp.h"
#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zun {
class Client;
}

namespace zun::testcontent {

class ContentServer;
class WorldFront;
class WorldGame;

class LocalWorldClient {
public:
    static constexpr uint32_t WIDTH = 765;
    static constexpr uint32_t HEIGHT = 503;
    // Platform key codes (the keyboard adapter's table).
    static constexpr int32_t KEY_TAB = 43;
    static constexpr int32_t KEY_RETURN = 40;

    // The window's size in pixels: the world's interface is laid out for
    // the default; a larger window shows more of the world around it.
    explicit LocalWorldClient(uint32_t width = WIDTH, uint32_t height = HEIGHT);
    ~LocalWorldClient();
    LocalWorldClient(const LocalWorldClient&) = delete;
    LocalWorldClient& operator=(const LocalWorldClient&) = delete;

    // Serves the world and starts the application; an error text, or empty.
    std::string Start();
    // Stops the world's port and game (its sessions end).
    void StopWorld();

    ClientApp& App() { return *m_pApp; }
    Client& GetClient();
    int32_t State();
    WorldGame* Game() { return m_pGame.get(); }

    // Display frames until the condition holds (true) or the limit passed.
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));
    void Frames(int count);
    // A tap (a touch) and a left click (the pointer moves there, then the
    // button goes down and up), each held over a few game ticks.
    void Tap(int32_t x, int32_t y);
    void Click(int32_t x, int32_t y);
    // Typed characters, then a few frames.
    void Type(std::string_view text);
    // A key held until what it does has happened (the title reads held
    // keys on its own ticks).
    bool Press(int32_t key, const std::function<bool()>& done);

    // The title with its box slid in; an error text, or empty.
    std::string ReachTheTitle();
    // From the title to the game state: "Existing User", the terms, the
    // test account and a password, then the map build until the world has
    // the map-loaded message; an error text, or empty.
    std::string LogIn();

private:
    std::unique_ptr<ContentServer> m_pContent;
    std::unique_ptr<WorldGame> m_pGame;
    std::unique_ptr<WorldFront> m_pFront;
    testing_support::TemporaryDirectory m_folder;
    std::string m_worldId;
    std::vector<const char*> m_arguments;
    uint32_t m_width;
    uint32_t m_height;
    AppInitParams m_params;
    std::unique_ptr<ClientApp> m_pApp;
};

} // namespace zun::testcontent
