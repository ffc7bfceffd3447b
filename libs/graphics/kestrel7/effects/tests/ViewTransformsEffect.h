#pragma once
// The scene's view transforms as plain uniforms, for tests that draw with
// the engine's own shaders before a scene sets them: the view, projection
// and their product, and the camera's position.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"

namespace zun::graphics::effects_testing {

class ViewTransformsEffect final : public Effect {
public:
    void Apply(DrawCallState&, RenderContext&, ShaderProgram& program) override
    {
        const Matrix4x4 viewProj = m_view * m_projection;
        program.SetMatrices("uViewMatrix", 1, &m_view.m[0][0]);
        program.SetMatrices("uProjectionMatrix", 1, &m_projection.m[0][0]);
        program.SetMatrices("uViewProjMatrix", 1, &viewProj.m[0][0]);
        program.SetVector3("uCameraPosition", &m_camera.x);
    }
    bool IsEnabled() const override { return true; }

    // A camera `height` units straight above (centreX, centreZ) looking
    // down, world x across and world z up the picture, the picture covering
    // centre +- halfWidth across and centre +- halfHeight up; depth runs
    // over the height. The draw tests of the ground and the water use it.
    void LookStraightDown(float centreX, float centreZ, float height, float halfWidth, float halfHeight)
    {
        m_view = Matrix4x4();
        m_view.m[0][0] = 1.0f;
        m_view.m[2][1] = 1.0f;
        m_view.m[1][2] = 1.0f;
        m_view.m[3][0] = -centreX;
        m_view.m[3][1] = -centreZ;
        m_view.m[3][2] = -height;
        m_view.m[3][3] = 1.0f;
        m_projection = Matrix4x4();
        m_projection.m[0][0] = 1.0f / halfWidth;
        m_projection.m[1][1] = 1.0f / halfHeight;
        m_projection.m[2][2] = -1.0f / height;
        m_projection.m[3][2] = -1.0f;
        m_projection.m[3][3] = 1.0f;
        m_camera = Vector3(centreX, height, centreZ);
    }

    Matrix4x4 m_view = Matrix4x4::Identity();
    Matrix4x4 m_projection = Matrix4x4::Identity();
    // Vector uniforms are read in 16-byte lanes.
    alignas(16) Vector3 m_camera;
};

} // namespace zun::graphics::effects_testing
