#pragma once
// A process-wide list of capture request paths: append adds a non-empty
// path. Whoever wants captures creates the list; appending without one is
// a broken invariant ("No singleton at").

#include "libs/vmk/Containers.h"
#include "libs/vmk/Singleton.h"

#include <mutex>
#include <string_view>

namespace zun {

class CaptureRequestList : public vmk::Singleton<CaptureRequestList> {
public:
    // Empty paths are ignored.
    static void Append(std::string_view path);
    vmk::vector<vmk::string> TakeAll();
    size_t GetCount() const;

private:
    mutable std::mutex m_mutex;
    vmk::vector<vmk::string> m_paths;
};

} // namespace zun
