// Model files of any of the four formats: a refused file leaves an empty
// model; a decoded one keeps every index inside its arrays and every
// coordinate inside the cap, and its bounds and label groups can be made.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    using zun::tidemark::ModelUnlit;
    ModelUnlit model(pData, size);
    if (!model.IsDecoded()) {
        Check(model.m_vertexCount == 0 && model.m_faceCount == 0 && !model.m_faceColours);
        return 0;
    }
    const int32_t vertices = model.m_vertexCount;
    const int32_t mappings = model.m_textureMappingCount;
    for (int32_t v = 0; v < vertices; ++v) {
        for (const int32_t c : {model.m_vertexX[v], model.m_vertexY[v], model.m_vertexZ[v]}) {
            Check(c >= -ModelUnlit::MAX_COORDINATE && c <= ModelUnlit::MAX_COORDINATE);
        }
    }
    for (int32_t f = 0; f < model.m_faceCount; ++f) {
        for (const int32_t corner : {model.m_faceA[f], model.m_faceB[f], model.m_faceC[f]}) {
            Check(corner >= 0 && corner < vertices);
        }
        if (model.m_faceTextureCoords) {
            const uint8_t coordinate = (*model.m_faceTextureCoords)[f];
            Check(coordinate == ModelUnlit::FACE_OWN_CORNERS || coordinate < mappings);
        }
        if (model.m_faceTextures) {
            Check((*model.m_faceTextures)[f] >= -1);
        }
    }
    for (int32_t t = 0; t < mappings; ++t) {
        if (model.m_textureMappingTypes.empty() || model.m_textureMappingTypes[t] == 0) {
            Check(model.m_textureMappingP[t] < vertices && model.m_textureMappingM[t] < vertices &&
                  model.m_textureMappingN[t] < vertices);
        }
    }
    model.ComputeBounds();
    model.BuildLabelGroups();
    return 0;
}
