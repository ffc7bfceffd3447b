#pragma once
// The objects an immediate context copies, downsamples and resolves render
// targets with: ten built-in copy programs drawing a full-screen quad. The
// context creates the resolver with its device objects and releases its
// programs before a device reset.
//
// Programs: colour copy (always), colour-and-depth, depth and their
// maximum-of-four depth downsampling forms (with m_FragDepth), and the same
// five reading multisampled textures (with m_MultisampleTextures). A
// resolve needing a program this device did not build is fatal.

#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexBuffer.h"

#include <array>
#include <cstdint>

namespace zun {

class ImmediateRenderContext;
class RenderTargets;

class RenderTargetResolver {
public:
    enum Program : uint32_t {
        COLOUR_DEPTH_COPY = 0,
        COLOUR_DEPTH_DOWNSAMPLE_COPY = 1,
        COLOUR_COPY = 2,
        DEPTH_COPY = 3,
        DEPTH_DOWNSAMPLE_COPY = 4,
        COLOUR_DEPTH_MS_COPY = 5,
        COLOUR_DEPTH_DOWNSAMPLE_MS_COPY = 6,
        COLOUR_MS_COPY = 7,
        DEPTH_MS_COPY = 8,
        DEPTH_DOWNSAMPLE_MS_COPY = 9,
        NUM_PROGRAMS = 10,
    };

    RenderTargetResolver();
    ~RenderTargetResolver();

    RenderTargetResolver(const RenderTargetResolver&) = delete;
    RenderTargetResolver& operator=(const RenderTargetResolver&) = delete;

    // Builds the quad and the programs the device supports; true when all
    // that were attempted succeeded.
    bool CreatePrograms();
    // Releases the quad and the programs.
    void ReleasePrograms();
    bool HasPrograms() const { return m_quad.GetNativeBuffer() != 0; }

    // The program a resolve of `mask` (GL buffer bits) uses for the sources;
    // `downsample`: the source depth is larger than the destination. Fatal
    // when the mask has neither colour nor depth.
    static Program SelectProgram(uint32_t mask, bool colourMultisampled, bool depthMultisampled, bool hasColour,
                                 bool hasDepth, bool downsample);
    ShaderProgram& GetProgram(Program program) { return m_programs[program]; }
    // The fragment source of a program (without the preamble).
    static const char* GetFragmentSource(Program program);
    static const char* GetVertexSource();

    // Copies from the bound render-target set into `pDestination` (null:
    // the drawable) of the given size with a full-screen draw.
    void Resolve(ImmediateRenderContext& context, RenderTargets* pDestination, uint32_t mask, uint32_t width,
                 uint32_t height);

private:
    bool CreateProgram(Program program);

    VertexBuffer m_quad;
    std::array<ShaderProgram, NUM_PROGRAMS> m_programs;
    InputAssemblerState m_inputAssembler;
};

} // namespace zun
