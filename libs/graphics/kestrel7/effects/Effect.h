#pragma once
// One scene-wide render effect (shadows, irradiance, fog, a debug view...),
// switched on for a shader by its effect define. The effect manager calls it
// when a program built with the define becomes ready and once per draw that
// uses such a program. Effects are owned by whoever creates them; the
// manager keeps plain pointers and the owner unregisters an effect before
// destroying it.

namespace zun {
class DrawCallState;
class RenderContext;
class ShaderProgram;
} // namespace zun

namespace zun::graphics {

class Effect {
public:
    virtual ~Effect() = default;

    // Whether the effect takes part at all; by default what HasDrawResources
    // answers.
    virtual bool IsEnabled() const { return HasDrawResources(); }
    // Whether the device can run the effect.
    virtual bool IsSupported() const { return true; }
    // Before the scene's frame is drawn.
    virtual void BeginFrame() {}
    // Once per draw whose program carries the effect's define: adds the
    // effect's texture bindings to the draw state's pipeline and sets its
    // uniforms on the program.
    virtual void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) = 0;
    // When a program carrying the define becomes ready (or a ready program
    // starts serving another define set), on devices with uniform buffers:
    // prepares the program's uniform blocks.
    virtual void SetupShaderProgram(ShaderProgram& program) { (void)program; }
    // Whether the effect holds resources its draws bind.
    virtual bool HasDrawResources() const { return false; }
    // Drops the resources the effect shares with others.
    virtual void ReleaseResources() {}
    // After the scene's frame was drawn.
    virtual void EndFrame() {}

protected:
    Effect() = default;
    Effect(const Effect&) = default;
    Effect& operator=(const Effect&) = default;
};

} // namespace zun::graphics
