#pragma once
// The device's list of shader programs, which makes them again after a
// context reset: before the reset it destroys every program that has GL
// objects (they belong to the GL context that goes), after it re-creates
// those it destroyed and that nobody re-created meanwhile. Programs join it
// when they are created and leave it when they are destroyed for good.

#include "libs/hal/render/DeviceCallback.h"
#include "libs/vmk/Containers.h"

#include <mutex>

namespace zun {

class ShaderProgram;

class ShaderProgramRegistry final : public DeviceCallback {
public:
    ShaderProgramRegistry();
    ~ShaderProgramRegistry() override;

    void Add(ShaderProgram& program);
    void Remove(ShaderProgram& program);
    bool Contains(const ShaderProgram& program) const;

    void OnDeviceReset(bool afterReset) override;

private:
    mutable std::mutex m_mutex;
    vmk::vector<ShaderProgram*> m_programs;
    // Destroyed before a reset, to be made again after it.
    vmk::vector<ShaderProgram*> m_toRecreate;
};

} // namespace zun
