#pragma once
// The objects an immediate context copies, downsamples and resolves render
// targets with: built-in copy programs drawing a full-screen quad. The
// context creates the resolver with its device objects and releases its
// programs before a device reset.
//
// The copy programs need shader programs and vertex buffers, which this
// backend does not have yet; until then the resolver holds nothing and
// building its programs succeeds without work.

namespace zun {

class RenderTargetResolver {
public:
    RenderTargetResolver() = default;
    ~RenderTargetResolver() = default;

    RenderTargetResolver(const RenderTargetResolver&) = delete;
    RenderTargetResolver& operator=(const RenderTargetResolver&) = delete;

    // Builds the quad and the programs the device supports; true when all
    // that were attempted succeeded.
    bool CreatePrograms();
    // Releases the quad and the programs.
    void ReleasePrograms();
    bool HasPrograms() const { return m_programsCreated; }

private:
    bool m_programsCreated = false;
};

} // namespace zun
