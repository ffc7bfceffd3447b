#pragma once
// The client's developer console: the engine console (libs/console) in a
// movable, resizable window over the game view, with an output pane, a
// one-line input box and a scroll bar, its own key and pointer handling
// (DebugConsoleInputHandler, the first handler of the client's input
// listener) and its command registry (ConsoleCommands), rebuilt for the
// player's privilege level. The client owns one for its life; everything
// runs on the logic thread, except the keyboard show and hide of a focus
// change, which is posted to the main thread.

#include "libs/console/Console.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/debug/ConsolePane.h"
#include "projects/etclient/debug/ConsoleSwitches.h"
#include "projects/etclient/debug/DebugConsoleInputHandler.h"

#include <cstdint>
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include <string_view>

namespace zun {

class Client;
class ConsoleCommands;

namespace tidemark {
class Pix2D;
class PixFont;
} // namespace tidemark

class DebugConsole final : public Console {
public:
    static constexpr ConsoleRect DEFAULT_BOUNDS = {0, 0, 500, 200};
    static constexpr int32_t MIN_WIDTH = 200;
    static constexpr int32_t MIN_HEIGHT = 100;
    static constexpr int32_t HISTORY_SIZE = 20;
    static constexpr uint32_t FRAME_FOCUSED = 0xA0A0FF;
    static constexpr uint32_t FRAME_UNFOCUSED = 0x666666;
    static constexpr const char* BANNER = "* ElderTide Stoneveil Debug Console";
    // Drag zones (HitTest).
    static constexpr int32_t ZONE_NONE = 0;
    static constexpr int32_t ZONE_MOVE = 1;
    static constexpr int32_t ZONE_BOTTOM = 2;
    static constexpr int32_t ZONE_RIGHT = 3;
    static constexpr int32_t ZONE_CORNER = 4;
    static constexpr int32_t ZONE_THUMB = 5;

    explicit DebugConsole(Client& client);
    ~DebugConsole() override;

    // The command sets for the client's privilege level (the latest
    // login's), or for the level given; the fallback sends unknown lines to
    // the game server.
    void RegisterCommands();
    void RegisterCommands(int32_t privilegeLevel);
    // The help record's usage and description as information lines; false
    // (nothing printed) without a record of that exact name.
    bool PrintCommandHelp(std::string_view name);
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    const ConsoleRect& GetBounds() const { return m_bounds; }
    // Draws the window over `target` (nothing while closed).
    void DrawOn(tidemark::Pix2D& target);

    int32_t HitTest(int32_t px, int32_t py) const;
    void ApplyDrag(int32_t zone, int32_t dx, int32_t dy);
    void Layout();
    void MarkLayoutDirty() { m_layoutDirty = true; }
    void SetFocused(bool focused);
    bool IsFocused() const { return m_focused; }
    float GetAlpha() const { return m_alpha; }
    void SetBannerTag(std::string_view tag) { m_bannerTag.assign(tag); }

    DebugConsoleInputHandler& GetInputHandler() { return m_inputHandler; }
    ConsoleCommands& GetCommands() { return *m_pCommands; }
    Client& GetClient() const { return m_client; }
    ConsoleSwitches& GetSwitches() { return m_switches; }
    const ConsolePane& GetOutputPane() const { return m_outputPane; }
    const ConsolePane& GetScrollBar() const { return m_scrollBar; }
    // The interface scale of the client's drawing toolkit (1 without one).
    float GetInterfaceScale() const;
    // The colour an output line of `kind` is drawn in.
    static uint32_t ColourOfKind(int32_t kind);

    // The engine console's hooks.
    void ToggleOpen() override { Console::ToggleOpen(); }
    int32_t GetOutputAreaTop() override;
    int32_t GetRowHeight() override;
    int32_t GetOutputAreaBottom() override;
    int32_t GetHistorySaveCount() override { return HISTORY_SIZE; }
    const char* GetArgumentDelimiters() override { return " \t,"; }
    void OnOpen() override;
    void OnClose() override;
    void BeginDraw() override;
    void EndDraw() override {}
    void MeasureOutputLine(int32_t& height, int32_t& rows, const char* text) override;
    void OnScrollChanged() override { UpdateScrollBar(); }
    ConsoleEffectArea GetEffectArea() override;
    void DrawEffectParticle(const ConsoleParticle& particle, int32_t areaX, int32_t areaY) override;
    void DrawEffectPile(int32_t x, int32_t y, int32_t height) override;

private:
    void CreatePanes();
    void UpdateScrollBar();
    void OnFocusChanged();
    void DrawOutput(tidemark::Pix2D& target, int32_t alpha);
    void DrawInputBox(tidemark::Pix2D& target, int32_t alpha);

    Client& m_client;
    vmk::unique_ptr<ConsoleCommands> m_pCommands;
    DebugConsoleInputHandler m_inputHandler;
    vmk::shared_ptr<tidemark::PixFont> m_pFont;
    ConsolePane m_outputPane;
    ConsolePane m_inputBox;
    ConsolePane m_scrollBar;
    ConsoleRect m_bounds;
    bool m_firstOpen = true;
    bool m_focused = false;
    bool m_layoutDirty = true;
    float m_alpha = 0.85f;
    // Drawn frames; the caret blinks on it.
    int32_t m_drawCount = 0;
    vmk::string m_bannerTag;
    ConsoleSwitches m_switches;
    // Set only while DrawOn runs.
    tidemark::Pix2D* m_pTarget = nullptr;
};

} // namespace zun
