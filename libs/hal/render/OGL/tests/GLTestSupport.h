#pragma once
// What the backend's tests add to the render fixture: the immediate
// context's and GL's own headers, and a recorder of the GL calls the
// backend makes.

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace zun::render_testing {

// The names of the GL calls made while it is installed.
class GLCallRecorder final : public GLCallObserver {
public:
    GLCallRecorder() { SetGLCallObserver(this); }
    ~GLCallRecorder() { SetGLCallObserver(nullptr); }
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    void OnGLCall(const char* callText) override
    {
        const std::string text(callText);
        m_calls.push_back(text.substr(0, text.find('(')));
    }

    // The calls since the last Take, and forget them.
    std::vector<std::string> Take() { return std::exchange(m_calls, {}); }

private:
    std::vector<std::string> m_calls;
};

} // namespace zun::render_testing
