#include "libs/hal/render/CaptureRequestList.h"

#include <utility>

namespace zun {

void CaptureRequestList::Append(std::string_view path)
{
    CaptureRequestList& list = Instance();
    if (path.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(list.m_mutex);
    list.m_paths.emplace_back(path.data(), path.size());
}

vmk::vector<vmk::string> CaptureRequestList::TakeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_paths, {});
}

size_t CaptureRequestList::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths.size();
}

} // namespace zun
