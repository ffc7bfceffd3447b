#pragma once
// The process's argument list as the application receives it.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class SystemInitParams {
public:
    SystemInitParams() = default;
    // Copies `count` NUL-terminated arguments in order. A null element is a
    // broken invariant of the caller (the process entry hands argv over).
    SystemInitParams(int32_t count, const char* const* argv);

    SystemInitParams(const SystemInitParams&) = default;
    SystemInitParams& operator=(const SystemInitParams&) = default;
    SystemInitParams(SystemInitParams&&) noexcept = default;
    SystemInitParams& operator=(SystemInitParams&&) noexcept = default;

    const vmk::vector<vmk::string>& GetArguments() const { return m_arguments; }
    vmk::vector<vmk::string>& GetArguments() { return m_arguments; }

    friend void swap(SystemInitParams& a, SystemInitParams& b) noexcept { a.m_arguments.swap(b.m_arguments); }

private:
    vmk::vector<vmk::string> m_arguments;
};

} // namespace zun
