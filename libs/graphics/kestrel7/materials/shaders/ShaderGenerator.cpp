#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

#include "libs/graphics/kestrel7/effects/EffectManager.h"

namespace zun::graphics {

ShaderGenerator::ShaderGenerator(const EffectDefines& requiredDefines, const EffectDefines& optionalDefines)
    : m_requiredDefines(requiredDefines)
    , m_optionalDefines(optionalDefines)
{
}

ShaderGenerator::~ShaderGenerator() = default;

ShaderSourceStream ShaderGenerator::BeginPreamble(uint32_t stage, const ShaderPrecisions& precisions)
{
    ShaderSourceStream stream(stage);
    stream << ShaderUtils::WriteShaderPreamble(stage, precisions).c_str();
    return stream;
}

ShaderSourceStream ShaderGenerator::BeginSource(uint32_t stage, const ShaderPrecisions& precisions,
                                                const EffectDefines& defines) const
{
    ShaderSourceStream stream = BeginPreamble(stage, precisions);
    WriteEffectDefines(stream, defines);
    stream.WriteMandatoryFragments();
    return stream;
}

void ShaderGenerator::WriteEffectDefines(ShaderSourceStream& stream, const EffectDefines& defines) const
{
    vmk::string section;
    EffectManager::WriteEffectDefines(defines & GetWrittenDefines(), section);
    stream << section.c_str();
}

} // namespace zun::graphics
