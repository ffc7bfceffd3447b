#pragma once
// Error reports of the ported client's shell: one line of text and a call
// stack sent to the game's web service ("clienterror.ws"), blocking the
// calling thread until the request has finished. The hook that turns every
// fatal error into such a report is installed with the codebase.
//
// Reports carry the player's name, so they go only to an https codebase;
// plain http is allowed for a loopback codebase when the settings say so
// (local test runs).

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/vmk/Containers.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace zun::tidemark {

struct ErrorReportInfo {
    // The player's login name, already URL-encoded; empty until set.
    vmk::string m_user;
    // The web service's address prefix, ending in '/'; empty means no
    // report is sent.
    vmk::string m_codebase;
    // Sent with every report (the game client sets 8).
    int32_t m_clientType = 0;
};

struct ErrorReportSettings {
    // Lets reports go over plain http to 127.0.0.0/8, "localhost" or [::1].
    // For local test runs only: off in the client.
    bool m_allowPlainHttpToLoopback = false;
};

// True from the creation of the process-wide record until its destruction
// at exit; no report is sent while it is false.
extern std::atomic<bool> g_errorReportEnabled;

// A copy of the process-wide record (made on first use) as it stands. The
// record is changed only through the setters below, which may run on one
// thread while another (a fatal error) reads it.
ErrorReportInfo GetErrorReportInfo();
// Replaces the whole record.
void SetErrorReportInfo(const ErrorReportInfo& info);

void ApplyErrorReportSettings(const ErrorReportSettings& settings);

// user = the URL encoding of the name's Windows-1252 bytes ('?' for code
// points the code page lacks).
void SetErrorReportUser(std::string_view name);
void SetErrorReportClientType(int32_t type);
// The codebase from the configuration document's address: up to and
// including the path's last '/' when the address names a ".ws" page, else
// the address with a final '/'. Installs ReportFatalError as the fatal-error
// callback unless one is installed. An empty address changes nothing.
void SetErrorReportCodebase(std::string_view url);

// Whether a report may go to this codebase (https, or http to a loopback
// host when the settings allow it).
bool IsErrorReportCodebaseAllowed(std::string_view codebase);

// Sends "<codebase>clienterror.ws?cv=204&cs=1&u=<user>&v1=Quorl&v2=1.0&ct=<type>&e=<text>"
// where the text is the call stack's frames, " | " and the message (either
// may be absent), URL-encoded. The answer is ignored.
void ReportClientError(const ErrorReportInfo& info, const char* message, const Callstack* pCallstack);

// "<module file name>@<line>" per frame, separated by spaces.
vmk::string FormatReportCallstack(const Callstack& callstack);

// The fatal-error hook: a report with the message and the current call
// stack. Runs at most once per process, so that a fatal error on the
// report's own path cannot send it again.
void ReportFatalError(const char* message);

} // namespace zun::tidemark
