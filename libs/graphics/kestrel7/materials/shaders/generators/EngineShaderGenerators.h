#pragma once
// Start-up registration of every engine shader type's generator pair: the
// model-geometry types (0-4), billboards, terrain and particles (5-7, 9, 11,
// 12, with the lit terrain's own vertex stage) and the utility types (8, 10,
// 13-24). Call once on an empty registry, before any shader cache asks it
// for a program.

namespace zun::graphics {

class ShaderGeneratorRegistry;

void RegisterEngineShaderGenerators(ShaderGeneratorRegistry& registry);

} // namespace zun::graphics
