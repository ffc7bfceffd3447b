#pragma once
// The developer console's requests that the client keeps between ticks: the
// hard error that the next in-game tick makes fatal, and the world map's
// hovered-coordinate text.
//
// Owned by the client for its whole life. The console's commands over the
// client's own switches (debug/ClientConsoleCommands.cpp) set them through
// `Client::RaiseHardError` and `Client::ToggleShowCoord`; the in-game tick
// (session/ClientServerMessages.cpp) takes the hard error, and the world
// map is handed the coordinate flag when it is made. On the logic thread
// only.

namespace zun {

class ClientDebugFlags {
public:
    // Set by the console's harderror; the in-game tick clears it and stops
    // the program.
    bool IsHardErrorRaised() const { return m_hardError; }
    void SetHardErrorRaised(bool raised) { m_hardError = raised; }
    // The world map's hovered-coordinate text (showcoord).
    bool IsShowingCoord() const { return m_showCoord; }
    void SetShowingCoord(bool show) { m_showCoord = show; }

private:
    bool m_hardError = false;
    bool m_showCoord = false;
};

} // namespace zun
