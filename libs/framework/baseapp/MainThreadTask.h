#pragma once
// Work for the main thread: a callable given the application object.

#include <functional>

namespace zun {

class BaseApp;

using MainThreadTask = std::function<void(BaseApp&)>;

// The poster's side of a post-and-wait, on the poster's stack. Read and
// written only under the application's task mutex.
struct MainThreadTaskWaiter {
    bool m_finished = false; // the task ran or was discarded
    bool m_ran = false;
};

} // namespace zun
