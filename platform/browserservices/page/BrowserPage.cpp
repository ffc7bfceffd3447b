#include "platform/browserservices/page/BrowserPage.h"

#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/StringRoutines.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/foundation/url/URLComponents.h"
#include "platform/uikit/app/Application.h"

#include <algorithm>
#include <utility>

namespace zun::platform {

namespace {

vmk::vector<vmk::shared_ptr<BrowserPage>>& PresentedPages()
{
    static vmk::vector<vmk::shared_ptr<BrowserPage>> s_pages;
    return s_pages;
}

bool IsWebScheme(const vmk::string& scheme)
{
    return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

// The Location header of a raw header block, or empty.
vmk::string FindLocation(const vmk::vector<uint8_t>& headers)
{
    const std::string_view text(reinterpret_cast<const char*>(headers.data()), headers.size());
    vmk::string location;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !EqualsIgnoreCase(line.substr(0, colon), "location")) {
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        // The last response's header wins (curl keeps every response's).
        location = value;
    }
    return location;
}

// An absolute location, or an absolute path resolved against `base`.
vmk::string ResolveLocation(const vmk::string& base, const vmk::string& location)
{
    if (!location.empty() && location[0] == '/' && (location.size() < 2 || location[1] != '/')) {
        if (const auto url = URLComponents::Parse(base)) {
            vmk::string resolved = url->GetScheme() + "://" + url->GetHost();
            if (url->GetPort() >= 0) {
                resolved.append(":").append(std::to_string(url->GetPort()).c_str());
            }
            return resolved + location;
        }
    }
    return location;
}

} // namespace

struct BrowserPage::LoadResult {
    bool m_loaded = false;
    long m_status = 0;
    // A URL of another scheme that the page hands to the application.
    vmk::string m_applicationUrl;
};

vmk::shared_ptr<BrowserPage> BrowserPage::Create(std::string_view url, bool entersReaderIfAvailable)
{
    return vmk::shared_ptr<BrowserPage>(new BrowserPage(url, entersReaderIfAvailable));
}

BrowserPage::BrowserPage(std::string_view url, bool entersReaderIfAvailable)
    : m_url(url), m_entersReader(entersReaderIfAvailable)
{
}

BrowserPage::~BrowserPage() = default;

vmk::vector<vmk::shared_ptr<BrowserPage>> BrowserPage::GetPresentedPages()
{
    return PresentedPages();
}

void BrowserPage::Present(ViewController* pPresenter, bool animated)
{
    if (m_presented) {
        return;
    }
    m_pPresenter = pPresenter;
    m_presented = true;
    m_presentedAnimated = animated;
    PresentedPages().push_back(shared_from_this());
    StartLoad(m_url, true);
}

void BrowserPage::Dismiss(bool, const std::function<void()>& completion)
{
    if (m_presented) {
        m_presented = false;
        auto& pages = PresentedPages();
        pages.erase(std::remove_if(pages.begin(), pages.end(),
                                   [this](const vmk::shared_ptr<BrowserPage>& page) { return page.get() == this; }),
                    pages.end());
    }
    if (completion) {
        completion();
    }
}

void BrowserPage::FollowLink(std::string_view url)
{
    if (m_presented) {
        StartLoad(vmk::string(url), false);
    }
}

void BrowserPage::Close()
{
    if (!m_presented) {
        return;
    }
    // The page may go away while its delegate hears of it.
    const vmk::shared_ptr<BrowserPage> keep = shared_from_this();
    m_beingDismissed = true;
    if (const vmk::shared_ptr<BrowserPageDelegate> delegate = m_delegate.lock()) {
        delegate->BrowserPageDidFinish(*this);
    }
    m_beingDismissed = false;
    Dismiss(true, {});
}

void BrowserPage::StartLoad(const vmk::string& url, bool initial)
{
    ++m_loadsRunning;
    const vmk::weak_ptr<BrowserPage> weakPage = shared_from_this();
    ThreadPool::GetSingleton().AddTask(
        [weakPage, url, initial] {
            LoadResult result;
            vmk::string current = url;
            for (uint32_t hop = 0; hop <= MAX_REDIRECTS; ++hop) {
                const auto parsed = URLComponents::Parse(current);
                if (!parsed || !IsWebScheme(parsed->GetScheme())) {
                    break;
                }
                HTTPRequest request;
                request.SetFollowRedirects(false);
                request.SetTimeLimit(TIME_LIMIT_SECONDS);
                request.Perform(current);
                result.m_status = request.GetResponseCode();
                if (result.m_status >= 300 && result.m_status <= 399) {
                    const vmk::string location = ResolveLocation(current, FindLocation(request.GetResponseHeaders()));
                    const auto target = URLComponents::Parse(location);
                    if (!target) {
                        break;
                    }
                    if (IsWebScheme(target->GetScheme())) {
                        current = location;
                        continue;
                    }
                    result.m_loaded = true;
                    result.m_applicationUrl = location;
                    break;
                }
                result.m_loaded = request.GetState() == HTTPRequestState::COMPLETE && result.m_status >= 200 &&
                                  result.m_status <= 299;
                break;
            }
            DispatchToMain([weakPage, result = std::move(result), initial] {
                if (const vmk::shared_ptr<BrowserPage> page = weakPage.lock()) {
                    page->FinishLoad(result, initial);
                }
            });
        },
        "BrowserPage");
}

void BrowserPage::FinishLoad(const LoadResult& result, bool initial)
{
    --m_loadsRunning;
    if (!m_presented) {
        return;
    }
    m_lastStatus = result.m_status;
    const vmk::shared_ptr<BrowserPage> keep = shared_from_this();
    if (initial && !m_initialLoadReported) {
        m_initialLoadReported = true;
        if (const vmk::shared_ptr<BrowserPageDelegate> delegate = m_delegate.lock()) {
            delegate->BrowserPageDidCompleteInitialLoad(*this, result.m_loaded);
        }
    }
    if (m_presented && !result.m_applicationUrl.empty()) {
        OpenURLOptions options;
        options.m_sourceApplication = SOURCE_APPLICATION;
        Application::Shared().OpenURLFromSystem(result.m_applicationUrl, options);
    }
}

} // namespace zun::platform
