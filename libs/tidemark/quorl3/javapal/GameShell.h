#pragma once
// The ported client's shell base of the game client object. This part holds
// the configuration document's load: the loader, the numbered client
// parameters it delivered and the codebase (the web service's address).
//
// The client calls StartConfigLoad once with the document's address, then
// UpdateConfigLoad on every tick until it answers CONFIG_LOADED or
// CONFIG_FAILED, and reads the parameters it knows with GetParam.
//
// Canvas sizing (logic thread): OnCanvasResize derives the canvas from the
// window and the scale, fits the client's design size into it (shrinking
// it, at its aspect ratio, only when the canvas is smaller), resizes the
// drawing toolkit, records the safe area and tells the client whether the
// safe area changed.

#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun::tidemark {

class AppHost;
class KVRPixToolkit;

// The drawing area fitted into the canvas; read by the drawing code.
extern int32_t g_fitWidth;
extern int32_t g_fitHeight;

class GameShell {
public:
    static constexpr int32_t CONFIG_NOT_STARTED = 0;
    static constexpr int32_t CONFIG_FETCHING = 1;
    static constexpr int32_t CONFIG_LOADED = 2; // the codebase is known
    static constexpr int32_t CONFIG_FAILED = 3;

    GameShell();
    virtual ~GameShell();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // A new loader for the address; the previous one goes, with any request
    // still in flight. With `httpsRedirectsOnly` the fetch follows redirects
    // to https addresses only.
    void StartConfigLoad(std::string_view url, bool httpsRedirectsOnly = false);
    // Once the load has ended and the client has read what it needs: the
    // loader goes with its sections (the parameters and the codebase stay).
    void ReleaseConfigLoader() { m_pLoader = nullptr; }
    // One step of the load; the load state after it. Without a loader the
    // answer is CONFIG_FAILED and the state stays as it was.
    int32_t UpdateConfigLoad();

    void SetParam(int32_t number, std::string_view value);
    // The parameter of that name (its number as decimal text), or one shared
    // empty string.
    const vmk::string& GetParam(std::string_view name) const;
    // The host part of the codebase: without scheme, path and port.
    vmk::string GetCodebaseHost() const;

    // The forced canvas size of the client's options: bit 0 of the flags
    // selects it instead of the window's.
    struct ForcedCanvasSize {
        int32_t m_width = 0;
        int32_t m_height = 0;
        int32_t m_flags = 0;
    };
    struct CanvasFit {
        int32_t m_canvasWidth = 0;
        int32_t m_canvasHeight = 0;
        int32_t m_fitWidth = 0;
        int32_t m_fitHeight = 0;
        int32_t m_offset = 0;
    };
    // The canvas for a window of `width` x `height` at `scale` (rounded half
    // away from zero, raised to the minimum, at least 1), and the design
    // size fitted into it.
    static CanvasFit FitCanvas(float width, float height, float scale, int32_t minWidth, int32_t minHeight,
                               int32_t designWidth, int32_t designHeight);

    // What the canvas follows: the host's window and scale, and the
    // toolkit it resizes (neither owned).
    void SetCanvasTargets(AppHost* pHost, KVRPixToolkit* pToolkit)
    {
        m_pHost = pHost;
        m_pToolkit = pToolkit;
    }
    void SetMinimumCanvasSize(int32_t width, int32_t height)
    {
        m_minWidth = width;
        m_minHeight = height;
    }
    void SetDesignSize(int32_t width, int32_t height)
    {
        m_designWidth = width;
        m_designHeight = height;
    }
    ForcedCanvasSize& GetForcedCanvasSize() { return m_forcedCanvasSize; }
    // The window's size in pixels and the scale come from the render
    // core's published window (the logic thread never touches the window).
    virtual void OnCanvasResize();
    // The client's: the safe area changed (true) or not.
    virtual void OnWindowResized(bool safeAreaChanged) { (void)safeAreaChanged; }

    int32_t GetCanvasWidth() const { return m_canvasWidth; }
    int32_t GetCanvasHeight() const { return m_canvasHeight; }
    bool IsResizeSeen() const { return m_resizeSeen; }
    void ClearResizeSeen() { m_resizeSeen = false; }
    void GetSafeRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
    {
        x = m_safeX;
        y = m_safeY;
        width = m_safeWidth;
        height = m_safeHeight;
    }

    const vmk::string& GetCodebase() const { return m_codebase; }
    int32_t GetConfigLoadState() const { return m_loadState; }
    const LoaderConfig* GetConfigLoader() const { return m_pLoader.get(); }
    const vmk::unordered_map<vmk::string, vmk::string>& GetParams() const { return m_params; }

private:
    vmk::string m_codebase;
    std::unique_ptr<LoaderConfig> m_pLoader;
    vmk::unordered_map<vmk::string, vmk::string> m_params;
    int32_t m_loadState = CONFIG_NOT_STARTED;

    int32_t m_minWidth = 0;
    int32_t m_minHeight = 0;
    bool m_resizeSeen = false;
    KVRPixToolkit* m_pToolkit = nullptr;
    AppHost* m_pHost = nullptr;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    int32_t m_designWidth = 0;
    int32_t m_designHeight = 0;
    int32_t m_safeX = 0;
    int32_t m_safeY = 0;
    int32_t m_safeWidth = 0;
    int32_t m_safeHeight = 0;
    ForcedCanvasSize m_forcedCanvasSize;
};

} // namespace zun::tidemark
