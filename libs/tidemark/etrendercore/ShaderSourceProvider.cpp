#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace zun::tidemark {

namespace {

constexpr std::string_view SHADER_INCLUDE = "#include";

// The engine shader library's files by number (shaders/lib, embedded after
// the bridge's sources). A new source is one file there, one entry in the
// CMake list and one row here, in ascending number order.
struct LibrarySourceFile {
    int32_t m_number;
    const char* m_name;
};
constexpr LibrarySourceFile LIBRARY_SOURCE_FILES[] = {
    {7, "007_MathHelpers.glsl"},
    {28, "028_DepthPacking.glsl"},
    {41, "041_MultisampleSampling.glsl"},
    {54, "054_SunlightShadowSampling.glsl"},
    {71, "071_NormalDecoding.glsl"},
    {74, "074_PointLighting.glsl"},
    {75, "075_PointLightShadowSampling.glsl"},
    {83, "083_TextureAtlasLookup.glsl"},
    {88, "088_MaterialSettingsSlots.glsl"},
    {103, "103_ColourSpace.glsl"},
};

// The embedded source of a file name, or `count` when there is none.
uint32_t FindEmbeddedSource(const EmbeddedShaderSource* pSources, uint32_t count, std::string_view name)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (name == pSources[i].m_name) {
            return i;
        }
    }
    return count;
}

// The quoted name of an include line, or empty when the line is none.
std::string_view ShaderIncludeName(std::string_view line)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, SHADER_INCLUDE.size()) != SHADER_INCLUDE) {
        return {};
    }
    const size_t open = line.find('"', start + SHADER_INCLUDE.size());
    const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return line.substr(open + 1, close - open - 1);
}

void ShaderExpandInto(const EmbeddedShaderSource* pSources, uint32_t count, uint32_t number,
                      std::vector<bool>& expanded, std::vector<bool>& open, std::string& out)
{
    std::string text;
    if (!ShaderSourceProvider::Inflate(pSources[number], text)) {
        g_graphicsWarnings.Warn("shader source %s does not inflate", pSources[number].m_name);
        return;
    }
    expanded[number] = true;
    open[number] = true;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view name = ShaderIncludeName(line);
        if (name.empty()) {
            out.append(line);
            out.push_back('\n');
            continue;
        }
        const uint32_t included = FindEmbeddedSource(pSources, count, name);
        if (included == count) {
            g_graphicsWarnings.Warn("shader source %s includes unknown \"%.*s\"", pSources[number].m_name,
                                    static_cast<int>(name.size()), name.data());
        } else if (open[included]) {
            g_graphicsWarnings.Warn("shader source %s includes %s in a cycle", pSources[number].m_name,
                                    pSources[included].m_name);
        } else if (!expanded[included]) {
            ShaderExpandInto(pSources, count, included, expanded, open, out);
        }
    }
    open[number] = false;
}

} // namespace

ShaderSourceProvider& ShaderSourceProvider::Instance()
{
    // Kept for the process: the texts it hands out must stay valid.
    static ShaderSourceProvider* s_pInstance = new ShaderSourceProvider();
    return *s_pInstance;
}

bool ShaderSourceProvider::Inflate(const EmbeddedShaderSource& source, std::string& text)
{
    text.assign(source.m_size, '\0');
    uLongf size = source.m_size;
    // A zero-length source still needs a valid output pointer.
    Bytef empty = 0;
    Bytef* pOut = source.m_size != 0 ? reinterpret_cast<Bytef*>(text.data()) : &empty;
    if (uncompress(pOut, &size, source.m_pData, source.m_packedSize) != Z_OK || size != source.m_size) {
        text.clear();
        return false;
    }
    return true;
}

std::string ShaderSourceProvider::Expand(const EmbeddedShaderSource* pSources, uint32_t count, int32_t number)
{
    std::string out;
    if (number < 0 || uint32_t(number) >= count) {
        return out;
    }
    std::vector<bool> expanded(count, false);
    std::vector<bool> open(count, false);
    ShaderExpandInto(pSources, count, uint32_t(number), expanded, open, out);
    return out;
}

const char* ShaderSourceProvider::GetLibrarySourceFile(int32_t number)
{
    for (const LibrarySourceFile& file : LIBRARY_SOURCE_FILES) {
        if (file.m_number == number) {
            return file.m_name;
        }
    }
    return nullptr;
}

const char* ShaderSourceProvider::GetSource(int32_t number)
{
    const bool bridgeSource = number >= 0 && number < BRIDGE_SOURCE_COUNT;
    const bool librarySource = number >= FIRST_LIBRARY_SOURCE && number < SOURCE_COUNT;
    if ((!bridgeSource && !librarySource) || (bridgeSource && uint32_t(number) >= g_bridgeShaderSourceCount)) {
        g_graphicsWarnings.Warn("shader source %d is not in the bridge's library", number);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_cached[number]) {
        if (bridgeSource) {
            m_cache[number] = Expand(g_bridgeShaderSources, g_bridgeShaderSourceCount, number);
        } else if (const char* pFile = GetLibrarySourceFile(number)) {
            const uint32_t index = FindEmbeddedSource(g_bridgeShaderSources, g_bridgeShaderSourceCount, pFile);
            if (index == g_bridgeShaderSourceCount) {
                g_graphicsWarnings.Warn("shader source %d (%s) is not built in", number, pFile);
            } else {
                m_cache[number] = Expand(g_bridgeShaderSources, g_bridgeShaderSourceCount, int32_t(index));
            }
        } else {
            // A number no generator of this client appends yet.
            m_cache[number] = "// Shader library source " + std::to_string(number) + ": not used.\n";
        }
        m_cached[number] = true;
        ++m_expansionCount;
    }
    return m_cache[number].empty() ? nullptr : m_cache[number].c_str();
}

uint32_t ShaderSourceProvider::GetExpansionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_expansionCount;
}

const char* ShaderlibShims::ReportTextureCubeUnsupported(bool srgbTextures)
{
    // With sRGB textures the sampler already returns linear colour; without,
    // the texel is decoded here. LinearToSRGB encodes for the display.
    static constexpr const char* SRGB_SNIPPET =
        "vec3 LinearToSRGB(vec3 colour)\n"
        "{\n"
        "    vec3 c = clamp(colour, 0.0, 1.0);\n"
        "    vec3 low = c * 12.92;\n"
        "    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;\n"
        "    return mix(high, low, vec3(lessThanEqual(c, vec3(0.0031308))));\n"
        "}\n"
        "vec4 textureCubeSRGB(samplerCube sampler, vec3 direction)\n"
        "{\n"
        "    return textureCube(sampler, direction);\n"
        "}\n";
    static constexpr const char* DECODE_SNIPPET =
        "vec3 LinearToSRGB(vec3 colour)\n"
        "{\n"
        "    vec3 c = clamp(colour, 0.0, 1.0);\n"
        "    vec3 low = c * 12.92;\n"
        "    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;\n"
        "    return mix(high, low, vec3(lessThanEqual(c, vec3(0.0031308))));\n"
        "}\n"
        "vec4 textureCubeSRGB(samplerCube sampler, vec3 direction)\n"
        "{\n"
        "    vec4 texel = textureCube(sampler, direction);\n"
        "    vec3 c = texel.rgb;\n"
        "    vec3 low = c / 12.92;\n"
        "    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));\n"
        "    return vec4(mix(high, low, vec3(lessThanEqual(c, vec3(0.04045)))), texel.a);\n"
        "}\n";
    return srgbTextures ? SRGB_SNIPPET : DECODE_SNIPPET;
}

} // namespace zun::tidemark
