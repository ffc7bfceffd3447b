#pragma once
// Registers the generator pairs of the five model-geometry shader types:
// lit geometry, highlight, depth, sunlight shadow and point-light shadow.

namespace zun::graphics {

class ShaderGeneratorRegistry;

void RegisterModelGeometryGenerators(ShaderGeneratorRegistry& registry);

} // namespace zun::graphics
