#pragma once
// Stand-in for the platform's in-app browser page, presented over the
// application by a view controller. There is no web view here: the page
// fetches its address over HTTP(S) with the engine's requests (TLS peers
// verified), follows redirects between http and https addresses (at most
// MAX_REDIRECTS), and hands a redirect to any other scheme to the
// application as the system would: the application's open-URL entry, with
// SOURCE_APPLICATION as the opener. A person's actions are calls: following
// a link or sending a form (FollowLink) and the page's close button (Close).
//
// The delegate hears once that the first load completed (or failed) and
// when the person closed the page; it is held weakly. Results of loads come
// back on the main queue; a page that is no longer presented ignores them
// and hands nothing to the application. Nothing of an address or a body is
// logged: pages carry one-time tokens in their addresses. Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun::platform {

class BrowserPage;
class ViewController;

class BrowserPageDelegate {
public:
    virtual ~BrowserPageDelegate() = default;
    // The page's first load ended; `loaded` false when it failed (no
    // connection, a refused peer, a status outside 200-299).
    virtual void BrowserPageDidCompleteInitialLoad(BrowserPage& page, bool loaded) = 0;
    // The person closed the page; IsBeingDismissed is true meanwhile.
    virtual void BrowserPageDidFinish(BrowserPage& page) = 0;
};

struct BrowserBarTint {
    float m_red = 0;
    float m_green = 0;
    float m_blue = 0;
    float m_alpha = 0;
};

class BrowserPage : public vmk::enable_shared_from_this<BrowserPage> {
public:
    // The opener the system names for URLs that a browser page opens into
    // the application.
    static constexpr std::string_view SOURCE_APPLICATION = "system.browser-page-service";
    static constexpr uint32_t MAX_REDIRECTS = 10;
    static constexpr uint32_t TIME_LIMIT_SECONDS = 30;

    static vmk::shared_ptr<BrowserPage> Create(std::string_view url, bool entersReaderIfAvailable);
    ~BrowserPage();

    void SetDelegate(const vmk::weak_ptr<BrowserPageDelegate>& delegate) { m_delegate = delegate; }
    void SetPreferredBarTintColor(const BrowserBarTint& tint) { m_barTint = tint; }
    const BrowserBarTint& GetPreferredBarTintColor() const { return m_barTint; }
    bool GetEntersReaderIfAvailable() const { return m_entersReader; }
    const vmk::string& GetUrl() const { return m_url; }

    // Shows the page over the presenter's view and starts its first load.
    void Present(ViewController* pPresenter, bool animated);
    // Takes the page away; `completion` (may be empty) runs after.
    void Dismiss(bool animated, const std::function<void()>& completion);
    bool IsPresented() const { return m_presented; }
    bool IsBeingDismissed() const { return m_beingDismissed; }
    ViewController* GetPresenter() const { return m_pPresenter; }
    bool WasPresentedAnimated() const { return m_presentedAnimated; }

    // The person: loads another address in the page.
    void FollowLink(std::string_view url);
    // The person: the page's close button.
    void Close();

    // What the page last showed: the status of its last response (0 before
    // one, or when none came) and the number of loads still running.
    long GetLastStatus() const { return m_lastStatus; }
    uint32_t GetLoadsRunning() const { return m_loadsRunning; }

    // The pages presented now, oldest first.
    static vmk::vector<vmk::shared_ptr<BrowserPage>> GetPresentedPages();

private:
    struct LoadResult;

    BrowserPage(std::string_view url, bool entersReaderIfAvailable);
    void StartLoad(const vmk::string& url, bool initial);
    void FinishLoad(const LoadResult& result, bool initial);

    vmk::string m_url;
    bool m_entersReader;
    BrowserBarTint m_barTint;
    vmk::weak_ptr<BrowserPageDelegate> m_delegate;
    ViewController* m_pPresenter = nullptr;
    bool m_presented = false;
    bool m_presentedAnimated = false;
    bool m_beingDismissed = false;
    bool m_initialLoadReported = false;
    long m_lastStatus = 0;
    uint32_t m_loadsRunning = 0;
};

} // namespace zun::platform
