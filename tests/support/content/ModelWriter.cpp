#include "tests/support/content/ModelWriter.h"

#include "tests/support/content/RecordFields.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zun::testcontent {

namespace {

void Need(bool condition, const char* what)
{
    if (!condition) {
        throw std::invalid_argument(what);
    }
}

bool AnyFace(const ModelDesc& desc, bool (*test)(const ModelFace&))
{
    return std::any_of(desc.faces.begin(), desc.faces.end(), test);
}

bool Textured(const ModelFace& face) { return face.texture != -1; }

// The mapping the basic face info names: the face's own, or the first
// mapping equal to its corners when it asks for its own corners.
uint8_t BasicMappingIndex(const ModelDesc& desc, const ModelFace& face)
{
    if (face.textureCoord != 255) {
        Need(face.textureCoord >= 0 && face.textureCoord < 64, "basic texture coordinates are 0 to 63");
        return uint8_t(face.textureCoord);
    }
    for (size_t i = 0; i < desc.mappings.size() && i < 64; ++i) {
        const ModelMapping& m = desc.mappings[i];
        if (m.p == face.a && m.m == face.b && m.n == face.c) {
            return uint8_t(i);
        }
    }
    throw std::invalid_argument("a basic textured face on its own corners needs a mapping equal to them");
}

struct Streams {
    Bytes vertexFlags, xDeltas, yDeltas, zDeltas;
    Bytes stripTypes, faceIndices;
    Bytes vertexLabels; // labels, then skins
};

Streams EncodeGeometry(const ModelDesc& desc, bool writeSkins, const ModelHooks& hooks)
{
    Streams s;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    for (const ModelVertex& v : desc.vertices) {
        uint8_t flag = 0;
        if (v.x != x) {
            flag |= 1;
            AppendSignedSmart(s.xDeltas, v.x - x);
        }
        if (v.y != y) {
            flag |= 2;
            AppendSignedSmart(s.yDeltas, v.y - y);
        }
        if (v.z != z) {
            flag |= 4;
            AppendSignedSmart(s.zDeltas, v.z - z);
        }
        s.vertexFlags.push_back(flag);
        x = v.x;
        y = v.y;
        z = v.z;
    }
    if (desc.vertexLabels) {
        for (const ModelVertex& v : desc.vertices) {
            s.vertexLabels.push_back(v.label);
        }
    }
    if (writeSkins) {
        for (const ModelVertex& v : desc.vertices) {
            Need(v.skin.size() < 256, "at most 255 bones a vertex");
            s.vertexLabels.push_back(uint8_t(v.skin.size()));
            for (const auto& [bone, weight] : v.skin) {
                s.vertexLabels.push_back(bone);
                s.vertexLabels.push_back(weight);
            }
        }
    }

    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    for (const ModelFace& f : desc.faces) {
        if (desc.strips && f.a == a && f.b == c) {
            s.stripTypes.push_back(2);
            AppendSignedSmart(s.faceIndices, f.c - c);
        } else if (desc.strips && f.a == c && f.b == b) {
            s.stripTypes.push_back(3);
            AppendSignedSmart(s.faceIndices, f.c - c);
        } else if (desc.strips && f.a == b && f.b == a) {
            s.stripTypes.push_back(4);
            AppendSignedSmart(s.faceIndices, f.c - c);
        } else {
            s.stripTypes.push_back(1);
            AppendSignedSmart(s.faceIndices, f.a - c);
            AppendSignedSmart(s.faceIndices, f.b - f.a);
            AppendSignedSmart(s.faceIndices, f.c - f.b);
        }
        a = f.a;
        b = f.b;
        c = f.c;
    }
    if (hooks.stripTypes) {
        s.stripTypes = *hooks.stripTypes;
    }
    if (hooks.faceIndexSmarts) {
        s.faceIndices.clear();
        for (const int32_t smart : *hooks.faceIndexSmarts) {
            AppendSignedSmart(s.faceIndices, smart);
        }
    }
    return s;
}

class FileAssembly {
public:
    void Add(const std::string& name, const Bytes& bytes)
    {
        m_file.sections[name] = {m_file.bytes.size(), m_file.bytes.size() + bytes.size()};
        AppendBytes(m_file.bytes, bytes);
    }
    ModelFile Take() { return std::move(m_file); }

private:
    ModelFile m_file;
};

uint8_t FlagByte(bool set) { return set ? 1 : 0; }

// The header (and marker) of every format: the fields in their order, each
// present in the formats that have it.
Bytes WriteHeader(const ModelDesc& desc, ModelFileFormat format, const ModelHooks& hooks, const Streams& geometry,
                  bool faceFlag, bool textures, uint32_t coordinateLength)
{
    const bool extended = IsExtended(format);
    const bool skinned = IsSkinned(format);
    Bytes header;
    AppendBig16(header, hooks.vertexCount.value_or(uint32_t(desc.vertices.size())));
    AppendBig16(header, hooks.faceCount.value_or(uint32_t(desc.faces.size())));
    header.push_back(uint8_t(hooks.mappingCount.value_or(uint32_t(desc.mappings.size()))));
    header.push_back(FlagByte(faceFlag)); // face info, or render types
    header.push_back(hooks.priorityByte.value_or(desc.perFacePriorities ? 255 : desc.priority));
    header.push_back(FlagByte(desc.alphas));
    header.push_back(FlagByte(desc.faceLabels));
    if (extended) {
        header.push_back(FlagByte(textures));
    }
    header.push_back(FlagByte(desc.vertexLabels));
    if (skinned) {
        header.push_back(FlagByte(desc.skins));
    }
    AppendBig16(header, hooks.xLength.value_or(uint32_t(geometry.xDeltas.size())));
    AppendBig16(header, hooks.yLength.value_or(uint32_t(geometry.yDeltas.size())));
    AppendBig16(header, hooks.zLength.value_or(uint32_t(geometry.zDeltas.size())));
    AppendBig16(header, hooks.faceIndexLength.value_or(uint32_t(geometry.faceIndices.size())));
    if (extended) {
        AppendBig16(header, hooks.textureCoordLength.value_or(coordinateLength));
    }
    if (skinned) {
        AppendBig16(header, hooks.vertexLabelLength.value_or(uint32_t(geometry.vertexLabels.size())));
    }
    if (format != ModelFileFormat::BASIC) {
        header.push_back(255);
        header.push_back(format == ModelFileFormat::BASIC_SKINNED    ? 254
                         : format == ModelFileFormat::EXTENDED_SKINNED ? 253
                                                                       : 255);
    }
    return header;
}

} // namespace

bool IsExtended(ModelFileFormat format)
{
    return format == ModelFileFormat::EXTENDED || format == ModelFileFormat::EXTENDED_SKINNED;
}

bool IsSkinned(ModelFileFormat format)
{
    return format == ModelFileFormat::BASIC_SKINNED || format == ModelFileFormat::EXTENDED_SKINNED;
}

ModelFile WriteModelFile(const ModelDesc& desc, ModelFileFormat format, const ModelHooks& hooks)
{
    const bool extended = IsExtended(format);
    const bool skinned = IsSkinned(format);
    const bool skins = skinned && desc.skins;
    Need(desc.vertices.size() < 65536 && desc.faces.size() < 65536 && desc.mappings.size() < 256,
         "counts beyond the header's fields");
    Need(desc.perFacePriorities || desc.priority != 255, "priority 255 means per-face priorities");
    const Streams geometry = EncodeGeometry(desc, skins, hooks);

    Bytes priorities, faceLabels, alphas, colours;
    for (const ModelFace& f : desc.faces) {
        if (desc.perFacePriorities) {
            priorities.push_back(f.priority);
        }
        if (desc.faceLabels) {
            faceLabels.push_back(f.label);
        }
        if (desc.alphas) {
            alphas.push_back(f.alpha);
        }
    }

    FileAssembly file;
    Bytes header;
    if (!extended) {
        const bool faceInfo = desc.faceInfo.value_or(
            AnyFace(desc, [](const ModelFace& f) { return f.renderType != 0 || Textured(f); }));
        Bytes info, mappings;
        for (const ModelFace& f : desc.faces) {
            Need(f.renderType == 0 || f.renderType == 1, "the basic formats carry render types 0 and 1");
            Need(faceInfo || (f.renderType == 0 && !Textured(f)), "flat or textured faces need the face info");
            uint8_t byte = uint8_t(f.renderType);
            if (Textured(f)) {
                Need(f.texture >= 0 && f.texture < 0x8000, "a basic texture id is 0 to 32767");
                byte |= uint8_t(2 | (BasicMappingIndex(desc, f) << 2));
            }
            info.push_back(byte);
            AppendBig16(colours, Textured(f) ? uint32_t(f.texture) : f.colour);
        }
        for (const ModelMapping& m : desc.mappings) {
            Need(m.kind == 0, "the basic formats have vertex-triangle mappings only");
            AppendBig16(mappings, m.p);
            AppendBig16(mappings, m.m);
            AppendBig16(mappings, m.n);
        }
        file.Add("vertexFlags", geometry.vertexFlags);
        file.Add("stripTypes", geometry.stripTypes);
        file.Add("priorities", priorities);
        file.Add("faceLabels", faceLabels);
        file.Add("faceInfo", faceInfo ? info : Bytes{});
        file.Add("vertexLabels", geometry.vertexLabels);
        file.Add("alphas", alphas);
        file.Add("faceIndices", geometry.faceIndices);
        file.Add("colours", colours);
        file.Add("mappings", mappings);
        file.Add("xDeltas", geometry.xDeltas);
        file.Add("yDeltas", geometry.yDeltas);
        file.Add("zDeltas", geometry.zDeltas);

        header = WriteHeader(desc, format, hooks, geometry, faceInfo, false, 0);
    } else {
        const bool renderTypes =
            desc.renderTypes.value_or(AnyFace(desc, [](const ModelFace& f) { return f.renderType != 0; }));
        const bool textures = desc.textures.value_or(AnyFace(desc, Textured));
        Bytes kinds, renderTypeBytes, textureBytes, coordinates, triangles, others;
        for (const ModelMapping& m : desc.mappings) {
            kinds.push_back(m.kind);
            if (m.kind == 0) {
                AppendBig16(triangles, m.p);
                AppendBig16(triangles, m.m);
                AppendBig16(triangles, m.n);
            }
        }
        const auto kindCount = [&desc](auto test) {
            return size_t(std::count_if(desc.mappings.begin(), desc.mappings.end(), test));
        };
        const size_t others13 = kindCount([](const ModelMapping& m) { return m.kind >= 1 && m.kind <= 3; });
        const size_t others2 = kindCount([](const ModelMapping& m) { return m.kind == 2; });
        // The data of the other kinds: the decoder skips it, so any bytes do.
        others.assign(others13 * (6 + 6 + 2 + 1 + 2) + others2 * 2, 0xA5);
        for (const ModelFace& f : desc.faces) {
            renderTypeBytes.push_back(uint8_t(f.renderType));
            AppendBig16(colours, f.colour);
            Need(textures || !Textured(f), "textured faces need the texture section");
            Need(f.texture >= -1 && f.texture < 0xFFFF, "an extended texture id is -1 to 65534");
            AppendBig16(textureBytes, uint32_t(f.texture + 1));
            if (Textured(f) && !desc.mappings.empty()) {
                Need(f.textureCoord == 255 || (f.textureCoord >= 0 && f.textureCoord < 255),
                     "a texture coordinate is a mapping index or 255");
                coordinates.push_back(f.textureCoord == 255 ? 0 : uint8_t(f.textureCoord + 1));
            }
        }
        Bytes trailer;
        if (desc.trailer) {
            Need(desc.trailer->first != 0, "a trailing block of 0 has no fields");
            trailer.push_back(desc.trailer->first);
            AppendBig16(trailer, desc.trailer->a);
            AppendBig16(trailer, desc.trailer->b);
            AppendBig16(trailer, desc.trailer->c);
            AppendBig32(trailer, uint32_t(desc.trailer->last));
        } else {
            trailer.push_back(0);
        }
        file.Add("mappingKinds", kinds);
        file.Add("vertexFlags", geometry.vertexFlags);
        file.Add("renderTypes", renderTypes ? renderTypeBytes : Bytes{});
        file.Add("stripTypes", geometry.stripTypes);
        file.Add("priorities", priorities);
        file.Add("faceLabels", faceLabels);
        file.Add("vertexLabels", geometry.vertexLabels);
        file.Add("alphas", alphas);
        file.Add("faceIndices", geometry.faceIndices);
        file.Add("textures", textures ? textureBytes : Bytes{});
        file.Add("textureCoords", textures ? coordinates : Bytes{});
        file.Add("colours", colours);
        file.Add("xDeltas", geometry.xDeltas);
        file.Add("yDeltas", geometry.yDeltas);
        file.Add("zDeltas", geometry.zDeltas);
        file.Add("mappings", triangles);
        file.Add("otherMappings", others);
        file.Add("trailer", trailer);

        header = WriteHeader(desc, format, hooks, geometry, renderTypes, textures,
                             textures ? uint32_t(coordinates.size()) : 0);
    }
    file.Add("header", header);
    return file.Take();
}

Bytes WriteModel(const ModelDesc& desc, ModelFileFormat format, const ModelHooks& hooks)
{
    return WriteModelFile(desc, format, hooks).bytes;
}

ModelDesc GridModel(int32_t faces, bool skins)
{
    ModelDesc desc;
    int32_t side = 1;
    while (2 * side * side < faces) {
        ++side;
    }
    const int32_t row = side + 1;
    for (int32_t i = 0; i <= side; ++i) {
        for (int32_t j = 0; j <= side; ++j) {
            ModelVertex v;
            v.x = i * 32 - side * 16;
            v.z = j * 32 - side * 16;
            v.y = -((i * 7 + j * 13) % 97);
            v.label = uint8_t((i / 4) * 8 + j / 4);
            if (skins) {
                v.skin = {{uint8_t(i % 40), 200}};
                if ((i + j) % 3 == 0) {
                    v.skin.push_back({uint8_t(j % 40), 55});
                }
            }
            desc.vertices.push_back(v);
        }
    }
    desc.mappings = {{0, 0, uint16_t(row + 1), 1}, {0, uint16_t(row), uint16_t(row + 1), 0}};
    for (int32_t i = 0; i < side && int32_t(desc.faces.size()) < faces; ++i) {
        for (int32_t j = 0; j < side && int32_t(desc.faces.size()) < faces; ++j) {
            const int32_t v00 = i * row + j;
            const int32_t v10 = v00 + row;
            const int32_t v11 = v10 + 1;
            const int32_t v01 = v00 + 1;
            for (const auto& corners : {std::array<int32_t, 3>{v00, v10, v11}, std::array<int32_t, 3>{v00, v11, v01}}) {
                const int32_t n = int32_t(desc.faces.size());
                ModelFace f;
                f.a = corners[0];
                f.b = corners[1];
                f.c = corners[2];
                f.colour = uint16_t((n * 37) & 0xFFFF);
                f.renderType = int8_t(n % 3 == 0 ? 1 : 0);
                f.priority = uint8_t(n % 10);
                f.alpha = uint8_t(n % 5 == 0 ? 64 : 0);
                f.label = uint8_t(n % 32);
                if (n % 7 == 0) {
                    f.texture = 1 + n % 50;
                    f.textureCoord = n % 2;
                    f.colour = 127;
                }
                desc.faces.push_back(f);
            }
        }
    }
    desc.perFacePriorities = true;
    desc.alphas = true;
    desc.faceLabels = true;
    desc.vertexLabels = true;
    desc.skins = skins;
    return desc;
}

} // namespace zun::testcontent
