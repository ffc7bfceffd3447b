#include "libs/graphics/kestrel7/materials/shaders/ShaderSourceStream.h"

#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <locale>

namespace zun::graphics {

namespace {

// In the order the stages append them: later ones use the earlier ones'
// functions.
constexpr int32_t MANDATORY_LIBRARY_SOURCES[] = {28, 7, 41, 103, 71, 88};

} // namespace

ShaderSourceStream::ShaderSourceStream(uint32_t stage)
    : m_stage(stage)
{
    m_stream.imbue(std::locale::classic());
}

void ShaderSourceStream::WriteMandatoryFragments()
{
    m_stream << "\n/***************************************************/\n"
                "/********** Mandatory Shader Fragments *************/\n"
                "/***************************************************/\n";
    m_stream << "\n#define GRAPHICS_QUALITY_LOW 0\n#define GRAPHICS_QUALITY_MEDIUM 1\n#define GRAPHICS_QUALITY_HIGH 2\n"
                "#define GRAPHICS_QUALITY_ULTRA 3\n";
    // The slot grid of the atlases' material-settings texture: 42 x 32
    // slots of 3 x 4 texels in a 128-texel texture.
    m_stream << "\n#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X 3.0\n"
                "#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_Y 4.0\n"
                "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X 42.0\n"
                "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_Y 32.0\n"
                "#define MATERIAL_SETTINGS_TEXTURE_RESOLUTION 128.0\n";
    for (int32_t number : MANDATORY_LIBRARY_SOURCES) {
        WriteLibrarySource(number);
    }
    m_stream << "\n/***************************************************/\n\n";
}

void ShaderSourceStream::WriteLibrarySource(int32_t number)
{
    if (const char* pText = tidemark::ShaderSourceProvider::Instance().GetSource(number)) {
        m_stream << pText;
    }
}

} // namespace zun::graphics
