// The real client program against the local world, as ./run.sh runs it:
// quorl is started as a child process with the world's id in the local
// environment, under a private X server (Xvfb, started here), so that a
// user's clicks and keys can reach its window (xdotool). It logs in through
// the title as a user would, shows the world, and SIGTERM then ends it
// through the program's own signal handler: a clean shutdown with status 0,
// and the world sees the game connection close. Every wait is on a state:
// the X server's display number, what the window shows (read back from the
// X server), the world's events, the child's exit.

#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldFront.h"
#include "tests/support/world/WorldGame.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would otherwise rename names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

#ifndef QUORL_PROGRAM
#error "QUORL_PROGRAM names the client program"
#endif

namespace {

using zun::testcontent::ContentServer;
using zun::testcontent::TestWorld;
using zun::testcontent::WorldFront;
using zun::testcontent::WorldGame;
using Clock = std::chrono::steady_clock;

// The local environment's content ports are the world id plus these.
constexpr int32_t CONTENT_PORT_OFFSET_1 = 40000;
constexpr int32_t CONTENT_PORT_OFFSET_2 = 50000;
// The program's window fills this desktop-sized screen, and its canvas
// follows the window: title and world are laid out in window pixels.
constexpr int32_t SCREEN_WIDTH = 1280;
constexpr int32_t SCREEN_HEIGHT = 720;
constexpr int32_t TITLE_CENTRE_X = SCREEN_WIDTH / 2;

// Poll interval of the waits below (each waits on a state, with a limit).
constexpr auto POLL = std::chrono::milliseconds(50);

bool Found(const std::string& program)
{
    const char* pPath = std::getenv("PATH");
    std::stringstream path(pPath != nullptr ? pPath : "");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// A child process: the program and its arguments, with this process's
// environment less `unset` and plus `environment`, optionally its output
// (standard output and error) to a file and one more descriptor as its
// descriptor 3.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& outputFile = "", int fd3 = -1, const std::vector<std::string>& unset = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (char** pEntry = environ; *pEntry != nullptr; ++pEntry) {
        const std::string entry = *pEntry;
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string& other : environment) {
            dropped |= other.substr(0, other.find('=')) == name;
        }
        for (const std::string& other : unset) {
            dropped |= other == name;
        }
        if (!dropped) {
            entries.push_back(entry);
        }
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The child: only system calls until exec.
    if (!outputFile.empty()) {
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
    }
    if (fd3 >= 0) {
        dup2(fd3, 3);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

// The child's exit status when it ends within the limit (-1 for a signal).
std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(POLL);
    }
    return std::nullopt;
}

void Stop(pid_t pid)
{
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    if (!WaitForExit(pid, std::chrono::seconds(20))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class QuorlLocalWorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Found("Xvfb") || !Found("xdotool")) {
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh installs them)";
        }
        ASSERT_TRUE(m_folder.IsValid());
        m_pContent = ContentServer::Listen(0);
        ASSERT_NE(m_pContent, nullptr);
        TestWorld().Serve(*m_pContent);
        m_pGame = std::make_unique<WorldGame>();
        m_pFront = WorldFront::Listen(0, m_pContent->GetPort(), m_pGame->GetPort());
        ASSERT_NE(m_pFront, nullptr);
        const int32_t port = m_pFront->GetPort();
        m_worldId = port + CONTENT_PORT_OFFSET_2 - CONTENT_PORT_OFFSET_1 <= 65535 ? port - CONTENT_PORT_OFFSET_1
                                                                                   : port - CONTENT_PORT_OFFSET_2;
        ASSERT_NO_FATAL_FAILURE(StartXServer());
    }
    void TearDown() override
    {
        Stop(m_client);
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
        }
        Stop(m_xServer);
    }

    // Xvfb on a display it chooses, which it writes to the pipe once it
    // takes connections.
    void StartXServer()
    {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const std::string size = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
        m_xServer = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"}, {},
                          m_folder.Path() + "/xvfb.log", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd readable = {fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&readable, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display: " << ReadFile(m_folder.Path() + "/xvfb.log");
        m_display = ":" + number;
        m_pDisplay = XOpenDisplay(m_display.c_str());
        ASSERT_NE(m_pDisplay, nullptr) << m_display;
        // A held key is one press, as the title expects of a held Tab or
        // Return (a repeat would press it again).
        XAutoRepeatOff(m_pDisplay);
        XSync(m_pDisplay, 0);
    }

    void StartClient()
    {
        const std::string home = m_folder.Path() + "/home";
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        m_environment = {"DISPLAY=" + m_display, "HOME=" + home, "SDL_AUDIODRIVER=dummy"};
        m_client = Spawn({QUORL_PROGRAM, std::to_string(m_worldId), "local", "live", "highmem", "members", "english",
                          "tidemark"},
                         m_environment, Output(), -1, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
        ASSERT_GT(m_client, 0);
    }
    std::string Output() const { return m_folder.Path() + "/quorl.out"; }

    // xdotool's commands against the test's display, run to their end.
    void Input(const std::vector<std::string>& command)
    {
        std::vector<std::string> arguments = {"xdotool"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const pid_t pid = Spawn(arguments, {"DISPLAY=" + m_display});
        EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(30)), 0) << command.front();
    }

    // The screen's pixels in a rectangle, red, green, blue each.
    std::vector<std::array<uint8_t, 3>> Pixels(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        std::vector<std::array<uint8_t, 3>> pixels;
        XImage* pImage =
            XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, width, height, AllPlanes, ZPixmap);
        if (pImage == nullptr) {
            return pixels;
        }
        for (int32_t row = 0; row < height; ++row) {
            for (int32_t column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(pImage, column, row);
                pixels.push_back({uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
            }
        }
        XDestroyImage(pImage);
        return pixels;
    }
    // White text's pixels in a rectangle.
    int32_t WhitePixels(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        int32_t count = 0;
        for (const auto& pixel : Pixels(x, y, width, height)) {
            count += pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200 ? 1 : 0;
        }
        return count;
    }
    bool IsWhite(int32_t x, int32_t y) { return WhitePixels(x, y, 1, 1) == 1; }
    // The text cursor's (yellow) pixels in a rectangle.
    int32_t YellowPixels(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        int32_t count = 0;
        for (const auto& pixel : Pixels(x, y, width, height)) {
            count += pixel[0] > 200 && pixel[1] > 200 && pixel[2] < 100 ? 1 : 0;
        }
        return count;
    }

    bool Until(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (done()) {
                return true;
            }
            if (m_client > 0 && waitpid(m_client, nullptr, WNOHANG) == m_client) {
                m_client = 0;
                return false;
            }
            std::this_thread::sleep_for(POLL);
        }
        return done();
    }
    // A left click, the button held until the title has taken it (it reads
    // the button on its own ticks) or a moment has passed, repeated until
    // what it does shows. A click is repeated only while the screen still
    // shows what it showed before (`before`): on a loaded machine the next
    // page can take seconds to draw, and a second click at the same place
    // would land on that page's own button (the terms page's "decline" lies
    // under the title's "existing user"). A read of the screen can catch a
    // frame half drawn, so the old page counts as gone only when no read has
    // seen it for a while.
    bool ClickUntil(int32_t x, int32_t y, const std::function<bool()>& before, const std::function<bool()>& done)
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            Input({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
            const bool taken = Until(done, std::chrono::seconds(1));
            Input({"mouseup", "1"});
            if (taken) {
                return true;
            }
            // Clicked again only if the old page still shows after a while.
            auto lastSeen = Clock::now();
            const auto retry = std::min(end, Clock::now() + std::chrono::seconds(8));
            while (Clock::now() < retry) {
                if (done() || m_client == 0) {
                    return done();
                }
                if (before()) {
                    lastSeen = Clock::now();
                } else if (Clock::now() - lastSeen >= std::chrono::seconds(2)) {
                    return Until(done, std::chrono::duration_cast<std::chrono::seconds>(end - Clock::now()));
                }
                std::this_thread::sleep_for(POLL);
            }
        }
        return false;
    }
    // A key held until what it does has happened.
    bool PressUntil(const std::string& key, const std::function<bool()>& done)
    {
        Input({"keydown", key});
        const bool happened = Until(done, std::chrono::seconds(30));
        Input({"keyup", key});
        return happened;
    }

    zun::testing_support::TemporaryDirectory m_folder;
    std::unique_ptr<ContentServer> m_pContent;
    std::unique_ptr<WorldGame> m_pGame;
    std::unique_ptr<WorldFront> m_pFront;
    int32_t m_worldId = 0;
    pid_t m_xServer = 0;
    std::string m_display;
    Display* m_pDisplay = nullptr;
    pid_t m_client = 0;
    std::vector<std::string> m_environment;
};

TEST_F(QuorlLocalWorldTest, SigtermInTheWorldShutsTheProgramDownCleanly)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    // Where the title draws its words and fields, in window pixels (its
    // box's centre is the window's).
    const int32_t x = TITLE_CENTRE_X;
    const auto existingUser = [&] { return WhitePixels(x + 35, 283, 85, 14) > 100; };
    const auto terms = [&] { return WhitePixels(x - 105, 305, 45, 14) > 40 && !existingUser(); };
    const auto loginBox = [&] { return WhitePixels(x - 115, 243, 43, 13) > 40; };
    // The name's last letter (an "o": both its sides), the password line's
    // (blinking, yellow) cursor, and the sixth star of the password.
    const auto nameTyped = [&] { return IsWhite(x - 23, 250) && IsWhite(x - 19, 250); };
    const auto passwordFocused = [&] { return YellowPixels(x - 55, 258, 10, 12) > 0; };
    const auto passwordTyped = [&] { return IsWhite(x - 21, 264) && IsWhite(x - 17, 264); };

    ASSERT_TRUE(Until(existingUser, std::chrono::seconds(120))) << "no title\n" << ReadFile(Output());
    ASSERT_TRUE(ClickUntil(x + 50, 285, existingUser, terms)) << "no terms page";
    ASSERT_TRUE(ClickUntil(x - 80, 305, terms, loginBox)) << "no login box";
    const std::string name = WorldGame::ACCOUNT_NAME;
    ASSERT_EQ(name, "localhero"); // the letters checked above
    Input({"type", name});
    ASSERT_TRUE(Until(nameTyped, std::chrono::seconds(30))) << "the name was not typed";
    ASSERT_TRUE(PressUntil("Tab", passwordFocused)) << "Tab did not reach the password";
    Input({"type", "secret"});
    ASSERT_TRUE(Until(passwordTyped, std::chrono::seconds(30))) << "the password was not typed";
    ASSERT_TRUE(PressUntil("Return", [this] { return m_pGame->GetEvents().m_sessions > 0; }))
        << "Return did not start the login";

    // The world: logged in, the map built, and the sky of the map's
    // environment above the horizon.
    ASSERT_TRUE(Until([this] { return m_pGame->GetEvents().m_mapLoaded > 0; }, std::chrono::seconds(120)))
        << "logins " << m_pGame->GetEvents().m_logins << ", refused " << m_pGame->GetEvents().m_refusedLogins;
    const std::array<uint8_t, 3> sky = {TestWorld::SKY_RED, TestWorld::SKY_GREEN, TestWorld::SKY_BLUE};
    ASSERT_TRUE(Until([&] { return Pixels(300, 20, 1, 1) == std::vector<std::array<uint8_t, 3>>{sky}; },
                      std::chrono::seconds(30)));

    // SIGTERM: the program's handler asks the application to quit, and the
    // run ends in order.
    ASSERT_EQ(kill(m_client, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(m_client, std::chrono::seconds(120));
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM\n" << ReadFile(Output());
    m_client = 0;
    EXPECT_EQ(*status, 0) << ReadFile(Output());
    EXPECT_NE(ReadFile(Output()).find("quorl: shut down (status 0)"), std::string::npos) << ReadFile(Output());
    // The client's quit closes the game connection; no logout was asked.
    EXPECT_TRUE(Until([this] { return m_pGame->GetEvents().m_closedByClient == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(m_pGame->GetEvents().m_logouts, 0);
}

} // namespace
