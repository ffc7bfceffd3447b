#include "tests/support/content/TextureWriter.h"

namespace zun::testcontent {

Bytes WriteTextureDefinition(const TextureLayout& layout)
{
    Bytes out;
    out.push_back(layout.version);
    AppendBig16(out, layout.averageColour);
    out.push_back(layout.hasHoles ? 1 : 0);
    AppendBig16(out, layout.spriteGroup);
    out.push_back(layout.direction);
    out.push_back(layout.speed);
    return out;
}

} // namespace zun::testcontent
