#include "libs/hal/render/ShaderProgramRegistry.h"

#include "libs/hal/render/ShaderProgram.h"

#include <algorithm>
#include <utility>

namespace zun {

ShaderProgramRegistry::ShaderProgramRegistry() : DeviceCallback(true, 1) {}

ShaderProgramRegistry::~ShaderProgramRegistry() = default;

void ShaderProgramRegistry::Add(ShaderProgram& program)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_programs.begin(), m_programs.end(), &program) == m_programs.end()) {
        m_programs.push_back(&program);
    }
}

void ShaderProgramRegistry::Remove(ShaderProgram& program)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_programs, &program);
    std::erase(m_toRecreate, &program);
}

bool ShaderProgramRegistry::Contains(const ShaderProgram& program) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_programs.begin(), m_programs.end(), &program) != m_programs.end();
}

void ShaderProgramRegistry::OnDeviceReset(bool afterReset)
{
    // The programs join and leave the registry from inside Destroy and
    // Create, so they are walked from a copy, outside the mutex.
    vmk::vector<ShaderProgram*> programs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        programs = afterReset ? std::exchange(m_toRecreate, {}) : m_programs;
    }
    if (afterReset) {
        for (ShaderProgram* pProgram : programs) {
            // The owner may have made it again itself (the context's
            // built-in programs are), or dropped it meanwhile.
            if (Contains(*pProgram) && pProgram->GetLinkState() == ShaderProgramLinkState::UNINITIALISED) {
                pProgram->Recreate();
            }
        }
        return;
    }
    for (ShaderProgram* pProgram : programs) {
        if (pProgram->GetLinkState() == ShaderProgramLinkState::UNINITIALISED) {
            continue;
        }
        pProgram->Destroy();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_toRecreate.begin(), m_toRecreate.end(), pProgram) == m_toRecreate.end()) {
            m_toRecreate.push_back(pProgram);
        }
    }
}

} // namespace zun
