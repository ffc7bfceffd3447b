#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"

#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/system/callstack/CallstackSymbols.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/vmk/FatalError.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/StringRoutines.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <mutex>

namespace zun::tidemark {

std::atomic<bool> g_errorReportEnabled{false};

namespace {

constexpr int32_t REPORT_CLIENT_VERSION = 204;
constexpr int32_t REPORT_CLIENT_SUBVERSION = 1;

std::atomic<bool> g_allowPlainHttpToLoopback{false};
// Set by the first fatal-error report and never cleared: the process ends
// after it anyway.
std::atomic<bool> g_fatalReportStarted{false};
// A report whose own path reports again on the same thread sends nothing.
thread_local bool t_reporting = false;

// The record lives from its first use until exit; the flag follows it. The
// logic thread sets it while a fatal error on any thread may read it, so it
// is published whole: a change makes a new copy and swaps the pointer, and
// a reader takes the pointer. Under m_mutex only pointers are copied or
// swapped, so nothing under it allocates or can fail and re-enter here.
struct ErrorReportRecord {
    ErrorReportRecord() : m_pInfo(vmk::make_shared<ErrorReportInfo>())
    {
        g_errorReportEnabled.store(true, std::memory_order_release);
    }
    ~ErrorReportRecord() { g_errorReportEnabled.store(false, std::memory_order_release); }

    vmk::shared_ptr<ErrorReportInfo> Current()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pInfo;
    }
    template <class Change>
    void Update(Change change)
    {
        // One change at a time, or two would start from the same copy.
        std::lock_guard<std::mutex> writeLock(m_writeMutex);
        vmk::shared_ptr<ErrorReportInfo> pNext = vmk::make_shared<ErrorReportInfo>(*Current());
        change(*pNext);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copy published before is released after the lock, with pNext.
        m_pInfo.swap(pNext);
    }

    std::mutex m_writeMutex;
    std::mutex m_mutex;
    // Never changed once published.
    vmk::shared_ptr<ErrorReportInfo> m_pInfo;
};

ErrorReportRecord& Record()
{
    static ErrorReportRecord s_record;
    return s_record;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool IsLoopbackHost(std::string_view host)
{
    if (EqualsIgnoreCase(host, "localhost") || host == "[::1]") {
        return true;
    }
    if (host.substr(0, 4) != "127.") {
        return false;
    }
    for (char c : host) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    return true;
}

// The host of "scheme://host[:port][/path]" without its port.
std::string_view HostOf(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    if (!rest.empty() && rest.front() == '[') {
        return rest.substr(0, rest.find(']') + 1);
    }
    return rest.substr(0, rest.find(':'));
}

} // namespace

ErrorReportInfo GetErrorReportInfo()
{
    return *Record().Current();
}

void SetErrorReportInfo(const ErrorReportInfo& info)
{
    Record().Update([&](ErrorReportInfo& current) { current = info; });
}

void ApplyErrorReportSettings(const ErrorReportSettings& settings)
{
    g_allowPlainHttpToLoopback.store(settings.m_allowPlainHttpToLoopback, std::memory_order_release);
}

void SetErrorReportUser(std::string_view name)
{
    // UrlEncode maps each code point to its Windows-1252 byte ('?' where
    // there is none) before encoding it: the name is sent in that code page.
    const vmk::string user = UrlEncode(name);
    Record().Update([&](ErrorReportInfo& info) { info.m_user = user; });
}

void SetErrorReportClientType(int32_t type)
{
    Record().Update([&](ErrorReportInfo& info) { info.m_clientType = type; });
}

void SetErrorReportCodebase(std::string_view url)
{
    if (url.empty()) {
        return;
    }
    vmk::string codebase;
    if (url.find(".ws") != std::string_view::npos) {
        // The folder of the page: its path's last '/', not one in the query.
        const size_t slash = url.substr(0, url.find('?')).rfind('/');
        codebase = slash == std::string_view::npos ? vmk::string() : vmk::string(url.substr(0, slash + 1));
    } else {
        codebase = url;
        if (codebase.back() != '/') {
            codebase += '/';
        }
    }
    Record().Update([&](ErrorReportInfo& info) { info.m_codebase = codebase; });
    SetFatalErrorCallbackIfUnset(&ReportFatalError);
}

bool IsErrorReportCodebaseAllowed(std::string_view codebase)
{
    if (StartsWithIgnoreCase(codebase, "https://")) {
        return !HostOf(codebase).empty();
    }
    return StartsWithIgnoreCase(codebase, "http://") && g_allowPlainHttpToLoopback.load(std::memory_order_acquire) &&
           IsLoopbackHost(HostOf(codebase));
}

vmk::string FormatReportCallstack(const Callstack& callstack)
{
    const CallstackSymbols symbols(callstack);
    vmk::SmallString<2048> text;
    for (const SymbolisedFrame& frame : symbols.GetFrames()) {
        if (!text.empty()) {
            text += ' ';
        }
        std::string_view module = frame.m_modulePath.view();
        const size_t slash = module.rfind('/');
        if (slash != std::string_view::npos) {
            module.remove_prefix(slash + 1);
        }
        text.AppendFormat("%.*s@%d", static_cast<int>(module.size()), module.data(), frame.m_lineNumber);
    }
    return vmk::string(text.view());
}

void ReportClientError(const ErrorReportInfo& info, const char* message, const Callstack* pCallstack)
{
    if (info.m_codebase.empty() || !IsErrorReportCodebaseAllowed(info.m_codebase) || t_reporting) {
        return;
    }
    t_reporting = true;

    vmk::string text = pCallstack != nullptr ? FormatReportCallstack(*pCallstack) : vmk::string();
    if (message != nullptr) {
        if (!text.empty()) {
            text += " | ";
        }
        text += message;
    }
    const vmk::string encoded = UrlEncode(text);

    vmk::SmallString<2048> url;
    url.AppendFormat("%sclienterror.ws?cv=%d&cs=%d&u=%s&v1=Quorl&v2=1.0&ct=%d&e=", info.m_codebase.c_str(),
                     REPORT_CLIENT_VERSION, REPORT_CLIENT_SUBVERSION, info.m_user.c_str(), info.m_clientType);
    url += encoded;
    {
        HTTPRequest request;
        request.Perform(url.view());
    }
    t_reporting = false;
}

void ReportFatalError(const char* message)
{
    if (g_fatalReportStarted.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    Callstack callstack;
    callstack.Capture(0);
    if (g_errorReportEnabled.load(std::memory_order_acquire)) {
        // The record as it stands, held whole while the report is sent.
        const vmk::shared_ptr<ErrorReportInfo> pInfo = Record().Current();
        ReportClientError(*pInfo, message, &callstack);
    }
}

} // namespace zun::tidemark
