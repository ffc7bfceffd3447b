#pragma once
// Collects the warnings of one channel while it lives, in place of the
// channel's usual output; the channel's earlier sink comes back when it ends.
// One recorder per channel at a time: the messages are kept per channel.

#include "libs/vmk/WarningChannel.h"

#include <string>
#include <vector>

namespace zun::testsupport {

template <WarningChannel& Channel>
class WarningRecorder {
public:
    WarningRecorder()
    {
        Messages().clear();
        m_previous = Channel.SetSink(&Collect);
    }
    ~WarningRecorder() { Channel.SetSink(m_previous); }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_messages;
        return s_messages;
    }

private:
    static void Collect(const char* message) { Messages().emplace_back(message); }

    WarningChannel::Sink m_previous = nullptr;
};

} // namespace zun::testsupport
