// Build step: writes a C++ source holding each GLSL file deflated (zlib
// format), in the order given, for the render bridge's shader source
// provider. Usage: EmbedShaders <output.cpp> <file.glsl>...

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s output.cpp file.glsl...\n", argv[0]);
        return 2;
    }
    std::ostringstream out;
    out << "// Generated from libs/tidemark/etrendercore/shaders; do not edit.\n"
        << "#include \"libs/tidemark/etrendercore/ShaderSourceProvider.h\"\n\n"
        << "namespace zun::tidemark {\n\nnamespace {\n\n";
    std::vector<std::string> names;
    std::vector<unsigned long> rawSizes;
    std::vector<unsigned long> packedSizes;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
        std::vector<Bytef> packed(packedSize);
        if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK) {
            std::fprintf(stderr, "cannot deflate %s\n", argv[i]);
            return 1;
        }
        std::string name = argv[i];
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) {
            name = name.substr(slash + 1);
        }
        out << "// " << name << "\nconst unsigned char BRIDGE_SHADER_" << (i - 2) << "[] = {";
        for (uLongf b = 0; b < packedSize; ++b) {
            out << (b % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(packed[b]) << ",";
        }
        out << "\n};\n\n";
        names.push_back(name);
        rawSizes.push_back(static_cast<unsigned long>(text.size()));
        packedSizes.push_back(static_cast<unsigned long>(packedSize));
    }
    out << "} // namespace\n\nconst EmbeddedShaderSource g_bridgeShaderSources[] = {\n";
    for (size_t i = 0; i < names.size(); ++i) {
        out << "    {\"" << names[i] << "\", BRIDGE_SHADER_" << i << ", " << packedSizes[i] << "u, " << rawSizes[i]
            << "u},\n";
    }
    out << "};\nconst uint32_t g_bridgeShaderSourceCount = " << names.size() << ";\n\n} // namespace zun::tidemark\n";
    std::ofstream output(argv[1], std::ios::binary | std::ios::trunc);
    output << out.str();
    return output ? 0 : 1;
}
