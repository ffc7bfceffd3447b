#pragma once
// The process-wide receiver of crash reports (see CrashHandler::SetReporter).
// Report runs inside the signal handler on the crashing thread's alternate
// stack: it must not allocate or wait for locks that the crashed code may
// hold; the process ends when it returns.

namespace zun {

class CrashException;

class CrashReporter {
public:
    virtual void Report(const CrashException& exception) = 0;

protected:
    ~CrashReporter() = default;
};

} // namespace zun
