#pragma once
// The engine's model packet, written from its tables for tests, benchmarks
// and fuzz seeds, apart from the client's decoder: the 8-byte header, the
// geometry and billboard batch sections (each a small head followed by a
// body from GeometryBodyWriter or BillboardBodyWriter, or any raw bytes),
// then the emitter and effector records. Little-endian; floats as their
// IEEE-754 single pattern.

#include "tests/support/content/BillboardBodyWriter.h"
#include "tests/support/content/ContentBytes.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::testcontent {

struct ModelPointDesc {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint16_t label = 0xFFFF; // 0xFFFF: no label
};

struct ModelGeometrySectionDesc {
    uint32_t flags = 0; // bit 4: hidden
    uint8_t partTag = 0;
    uint16_t material = 0; // material index + 1; 0: none
    Bytes body;
};

struct ModelBillboardSectionDesc {
    uint8_t partTag = 0;
    uint16_t firstMaterial = 0;
    uint16_t secondMaterial = 0;
    Bytes body;
};

struct ModelEmitterDesc {
    uint16_t id = 0;
    std::array<ModelPointDesc, 3> points{};
};

struct ModelEffectorDesc {
    uint16_t id = 0;
    ModelPointDesc point;
};

struct ModelPacketDesc {
    uint8_t type = 2;
    uint8_t version = 3;
    uint8_t reserved = 0;
    std::vector<ModelGeometrySectionDesc> geometry;
    std::vector<ModelBillboardSectionDesc> billboards;
    std::vector<ModelEmitterDesc> emitters;
    std::vector<ModelEffectorDesc> effectors;
    // Counts written in the header in place of the lists' sizes (broken
    // packets: counts above what follows).
    std::optional<uint16_t> geometryCount;
    std::optional<uint8_t> billboardCount;
    std::optional<uint8_t> emitterCount;
    std::optional<uint8_t> effectorCount;
};

Bytes WriteModelPacket(const ModelPacketDesc& desc);

// Sections from the body writers' tables (the geometry flags follow from
// the body).
ModelGeometrySectionDesc GeometrySection(const GeometryBodyDesc& body, uint8_t partTag = 0, uint16_t material = 0);
ModelBillboardSectionDesc BillboardSection(const BillboardBodyDesc& body, uint8_t partTag = 0,
                                           uint16_t firstMaterial = 0, uint16_t secondMaterial = 0);

// A small well-formed packet with one batch of each kind (when the body
// writers are given), two emitters and two effectors: the base the broken
// variants start from.
ModelPacketDesc SampleModelPacket();

// Packets the decoder must refuse whole, each named by what is wrong, for
// the refusal tables and the fuzz seeds. Each starts from SampleModelPacket
// and breaks one thing: the header, a count above the bytes left, a cut
// record, or a body from the body writers' broken variants.
struct BrokenModelPacket {
    std::string name;
    Bytes bytes;
};
std::vector<BrokenModelPacket> BrokenModelPackets();

// A packet of about `targetBytes`: geometry batches of `verticesPerBatch`
// vertices (a cube-like mesh with bones and labels), one billboard batch of
// many billboards and a few particle sources. For benchmarks and large
// fuzz seeds.
Bytes LargeModelPacket(uint64_t targetBytes, uint32_t verticesPerBatch = 512);

} // namespace zun::testcontent
