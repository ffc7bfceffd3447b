// Decodes the input as a texture definition; one that decodes must write
// back to the same bytes, and a refused one must leave the definition as it
// was.

#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "tests/support/content/TextureWriter.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::span<const uint8_t> bytes(pData, size);
    zun::tidemark::TextureDefinition definition;
    definition.m_spriteGroup = 12345;
    if (!definition.Decode(bytes)) {
        if (definition.m_spriteGroup != 12345) {
            abort();
        }
        return 0;
    }
    zun::testcontent::TextureLayout layout;
    layout.averageColour = definition.m_averageColour;
    layout.hasHoles = definition.m_hasHoles;
    layout.spriteGroup = definition.m_spriteGroup;
    layout.direction = definition.m_direction;
    layout.speed = definition.m_speed;
    const zun::testcontent::Bytes written = zun::testcontent::WriteTextureDefinition(layout);
    if (written.size() != size || !std::equal(written.begin(), written.end(), pData)) {
        abort();
    }
    return 0;
}
