#pragma once
// The render bridge's shader library: GLSL sources by number, built into the
// program deflated (the files under shaders/). GetSource inflates a source
// once, expands its include lines and keeps the text for the process.
//
// Sources 0-5 are the bridge's own: 0 common helpers, 1 fog, 2 and 3 the
// scene's vertex and pixel stages, 4 and 5 the canvas's. 6 is unused.
// Sources 7-109 are the engine shader library the generated programs
// append by number (docs/shader-library.md lists each number's role): a
// number with a file under shaders/lib answers that file; a number without
// one answers a one-line comment, so that every number in 7-109 is served.
// A number outside 0-109, and 6, answer null with a warning.
//
// Include lines: `#include "Name.glsl"` names another source of the library
// by file name. Each source is expanded once per text (a second include of
// it adds nothing); an include that names no source, or one that would
// include itself again through the chain, is dropped with a warning.
// Thread-safe.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zun::tidemark {

struct EmbeddedShaderSource {
    const char* m_name;
    const unsigned char* m_pData;
    uint32_t m_packedSize;
    uint32_t m_size;
};

class ShaderSourceProvider {
public:
    static constexpr int32_t SOURCE_COUNT = 110;
    static constexpr int32_t BRIDGE_SOURCE_COUNT = 6;
    static constexpr int32_t FIRST_LIBRARY_SOURCE = 7;
    static constexpr int32_t COMMON = 0;
    static constexpr int32_t FOG = 1;
    static constexpr int32_t SCENE_VERTEX = 2;
    static constexpr int32_t SCENE_PIXEL = 3;
    static constexpr int32_t CANVAS_VERTEX = 4;
    static constexpr int32_t CANVAS_PIXEL = 5;

    static ShaderSourceProvider& Instance();

    // The expanded text, valid for the process; null for a number outside
    // the library or a source that does not inflate.
    const char* GetSource(int32_t number);
    // How many sources were expanded so far (each at most once).
    uint32_t GetExpansionCount() const;

    // The expansion over a given set of sources (the library's own, or a
    // test's): includes resolved by name among them.
    static std::string Expand(const EmbeddedShaderSource* pSources, uint32_t count, int32_t number);
    static bool Inflate(const EmbeddedShaderSource& source, std::string& text);
    // The file that holds library source `number` (7-109), or null when the
    // library has none for it.
    static const char* GetLibrarySourceFile(int32_t number);

private:
    ShaderSourceProvider() = default;

    mutable std::mutex m_mutex;
    std::string m_cache[SOURCE_COUNT];
    bool m_cached[SOURCE_COUNT] = {};
    uint32_t m_expansionCount = 0;
};

// Stand-ins for shader-library snippets the bridge does not hold.
class ShaderlibShims {
public:
    // The cube-texture utilities the model, water and sky-box pixel stages
    // append: textureCubeSRGB (a cube sample in linear colour; with sRGB
    // textures the device already decodes) and LinearToSRGB.
    static const char* ReportTextureCubeUnsupported(bool srgbTextures);
};

extern const EmbeddedShaderSource g_bridgeShaderSources[];
extern const uint32_t g_bridgeShaderSourceCount;

} // namespace zun::tidemark
