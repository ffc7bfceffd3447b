#pragma once
// Stand-in for the platform's main dispatch queue: work handed over from any
// thread runs on the main thread, in the order it was handed over, when the
// main run loop drains the queue (once per turn) or a test pumps it.
//
// The services of the mobile layer report here: an HTTP reply, a sign-in
// outcome or a notification answer is posted by the thread that produced it
// and delivered on the main thread, where their callers live.

#include <chrono>
#include <cstdint>
#include <functional>

namespace zun::platform {

// Any thread. The task runs on the main thread on a later drain.
void DispatchToMain(std::function<void()> task);

// Main thread: runs the tasks queued before the call (those they queue wait
// for the next drain). Returns how many ran.
uint32_t DrainMainQueue();

// Main thread: waits until a task is queued or `milliseconds` passed; true
// when one is queued.
bool WaitForMainQueue(int32_t milliseconds);

// Main thread: drains and waits in turn until `done` returns true (checked
// after each drain) or `limit` passed. Returns the last value of `done`.
bool RunMainQueueUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Called after each post from any thread, so that a run loop that sleeps in
// another wait (the window system's) wakes up. Null: none.
using MainQueueWakeHook = void (*)();
void SetMainQueueWakeHook(MainQueueWakeHook hook);

} // namespace zun::platform
