#pragma once
// The scene drawer of the off-screen toolkit: the scene drawer over a
// software rasteriser (world-map squares and pictures draw their ground and
// models through it).

#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"

namespace zun::tidemark {

class SoftwareSceneDrawer final : public SceneDrawer {
public:
    explicit SoftwareSceneDrawer(SoftwareRasteriser3D& rasteriser) : SceneDrawer(rasteriser), m_software(rasteriser) {}

    SoftwareRasteriser3D& GetSoftwareRasteriser3D() { return m_software; }

private:
    SoftwareRasteriser3D& m_software;
};

} // namespace zun::tidemark
