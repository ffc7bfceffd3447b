#include "tests/support/content/ModelPacketWriter.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace zun::testcontent {

namespace {

void PutModelPacketLE16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutModelPacketLE32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutModelPacketPoint(Bytes& out, const ModelPointDesc& point)
{
    PutModelPacketLE32(out, std::bit_cast<uint32_t>(point.x));
    PutModelPacketLE32(out, std::bit_cast<uint32_t>(point.y));
    PutModelPacketLE32(out, std::bit_cast<uint32_t>(point.z));
    PutModelPacketLE16(out, point.label);
}

} // namespace

Bytes WriteModelPacket(const ModelPacketDesc& desc)
{
    Bytes out;
    out.push_back(desc.type);
    out.push_back(desc.version);
    out.push_back(desc.reserved);
    PutModelPacketLE16(out, desc.geometryCount.value_or(static_cast<uint16_t>(desc.geometry.size())));
    out.push_back(desc.billboardCount.value_or(static_cast<uint8_t>(desc.billboards.size())));
    out.push_back(desc.emitterCount.value_or(static_cast<uint8_t>(desc.emitters.size())));
    out.push_back(desc.effectorCount.value_or(static_cast<uint8_t>(desc.effectors.size())));
    for (const ModelGeometrySectionDesc& section : desc.geometry) {
        PutModelPacketLE32(out, section.flags);
        out.push_back(section.partTag);
        PutModelPacketLE16(out, section.material);
        AppendBytes(out, section.body);
    }
    for (const ModelBillboardSectionDesc& section : desc.billboards) {
        out.push_back(section.partTag);
        PutModelPacketLE16(out, section.firstMaterial);
        PutModelPacketLE16(out, section.secondMaterial);
        AppendBytes(out, section.body);
    }
    for (const ModelEmitterDesc& emitter : desc.emitters) {
        PutModelPacketLE16(out, emitter.id);
        for (const ModelPointDesc& point : emitter.points) {
            PutModelPacketPoint(out, point);
        }
    }
    for (const ModelEffectorDesc& effector : desc.effectors) {
        PutModelPacketLE16(out, effector.id);
        PutModelPacketPoint(out, effector.point);
    }
    return out;
}

} // namespace zun::testcontent

namespace zun::testcontent {

ModelGeometrySectionDesc GeometrySection(const GeometryBodyDesc& body, uint8_t partTag, uint16_t material)
{
    ModelGeometrySectionDesc section;
    section.flags = GeometryBodyFlags(body);
    section.partTag = partTag;
    section.material = material;
    section.body = WriteGeometryBody(body);
    return section;
}

ModelBillboardSectionDesc BillboardSection(const BillboardBodyDesc& body, uint8_t partTag, uint16_t firstMaterial,
                                           uint16_t secondMaterial)
{
    ModelBillboardSectionDesc section;
    section.partTag = partTag;
    section.firstMaterial = firstMaterial;
    section.secondMaterial = secondMaterial;
    section.body = WriteBillboardBody(body);
    return section;
}

ModelPacketDesc SampleModelPacket()
{
    ModelPacketDesc desc;
    GeometryBodyDesc strip = StripGeometryBody(4);
    strip.boneIds = true;
    for (size_t i = 0; i < strip.vertices.size(); ++i) {
        strip.vertices[i].boneId = static_cast<uint16_t>(i % 2 == 0 ? 5 : 261);
    }
    desc.geometry.push_back(GeometrySection(strip, 1, 3));
    BillboardBodyDesc billboards;
    billboards.billboards.push_back(BillboardDesc{.x = 5.0f, .y = 6.0f, .z = 7.0f});
    billboards.billboards.push_back(BillboardDesc{.x = -5.0f, .y = 2.0f, .z = 1.0f, .width = 2.0f, .height = 3.0f});
    desc.billboards.push_back(BillboardSection(billboards, 2, 4, 9));
    desc.emitters.push_back(ModelEmitterDesc{
        .id = 11, .points = {ModelPointDesc{1, 2, 3, 0xFFFF}, ModelPointDesc{4, 5, 6, 7}, ModelPointDesc{7, 8, 9, 8}}});
    desc.emitters.push_back(ModelEmitterDesc{.id = 12, .points = {}});
    desc.effectors.push_back(ModelEffectorDesc{.id = 21, .point = ModelPointDesc{-1, -2, -3, 0xFFFF}});
    desc.effectors.push_back(ModelEffectorDesc{.id = 22, .point = ModelPointDesc{10, 20, 30, 3}});
    return desc;
}

std::vector<BrokenModelPacket> BrokenModelPackets()
{
    std::vector<BrokenModelPacket> out;
    const ModelPacketDesc sample = SampleModelPacket();
    const Bytes good = WriteModelPacket(sample);
    const auto add = [&](std::string name, Bytes bytes) { out.push_back({std::move(name), std::move(bytes)}); };

    add("empty", {});
    add("type only", {2});
    add("no reserved byte", {2, 3});
    add("header cut in the counts", {2, 3, 0, 0, 0, 0, 0});
    {
        ModelPacketDesc desc = sample;
        desc.type = 3;
        add("type 3", WriteModelPacket(desc));
    }
    {
        ModelPacketDesc desc = sample;
        desc.version = 0;
        add("version 0", WriteModelPacket(desc));
        desc.version = 4;
        add("version 4", WriteModelPacket(desc));
    }
    {
        ModelPacketDesc desc = sample;
        desc.geometryCount = 65535;
        add("65535 geometry batches", WriteModelPacket(desc));
        desc = sample;
        desc.geometryCount = 2;
        add("one geometry batch more than written", WriteModelPacket(desc));
        desc = sample;
        desc.billboardCount = 255;
        add("255 billboard batches", WriteModelPacket(desc));
        desc = sample;
        desc.emitterCount = 3;
        add("one emitter more than written", WriteModelPacket(desc));
        desc = sample;
        desc.effectorCount = 3;
        add("one effector more than written", WriteModelPacket(desc));
    }
    {
        Bytes cut(good.begin(), good.end() - 1);
        add("last effector cut", std::move(cut));
        const uint64_t effectors = 2 * 16;
        Bytes cutEmitter(good.begin(), good.end() - static_cast<std::ptrdiff_t>(effectors + 1));
        // The counts still promise the effectors: refused by the count test
        // or the record reads.
        add("last emitter cut", std::move(cutEmitter));
    }
    for (const GeometryBodyFault fault : ALL_GEOMETRY_BODY_FAULTS) {
        // The last bytes of the packet: the body's own bytes decide.
        ModelPacketDesc desc = sample;
        desc.geometry.push_back(GeometrySection(BrokenGeometryBody(fault)));
        desc.billboards.clear();
        desc.emitters.clear();
        desc.effectors.clear();
        add(std::string("geometry: ") + GeometryBodyFaultName(fault), WriteModelPacket(desc));
    }
    {
        // A broken body in front of a good one: nothing after it is read.
        ModelPacketDesc desc = sample;
        desc.geometry.insert(desc.geometry.begin(), GeometrySection(BrokenGeometryBody(GeometryBodyFault::NO_LODS)));
        add("geometry: broken body before a good one", WriteModelPacket(desc));
    }
    const std::pair<BrokenBillboardBody, const char*> billboardFaults[] = {
        {BrokenBillboardBody::EMPTY, "no count"},
        {BrokenBillboardBody::HALF_COUNT, "half a count"},
        {BrokenBillboardBody::COUNT_ABOVE_RECORDS, "count above the records"},
        {BrokenBillboardBody::SHORT_LAST_RECORD, "short last record"},
        {BrokenBillboardBody::TOO_MANY_VERTICES, "65536 vertices"},
        {BrokenBillboardBody::TOO_MANY_FACE_LABELS, "32 face labels"},
        {BrokenBillboardBody::TOO_MANY_BONES, "56 bones"},
        {BrokenBillboardBody::TOO_MANY_BILLBOARD_LABELS, "10 billboard labels"},
    };
    for (const auto& [fault, name] : billboardFaults) {
        ModelPacketDesc desc = sample;
        ModelBillboardSectionDesc section;
        section.body = WriteBrokenBillboardBody(fault);
        // Last section of the packet: the body's own bytes decide, and no
        // record of another section can stand in for the missing ones.
        desc.billboards.push_back(std::move(section));
        desc.emitters.clear();
        desc.effectors.clear();
        add(std::string("billboard: ") + name, WriteModelPacket(desc));
    }
    return out;
}

Bytes LargeModelPacket(uint64_t targetBytes, uint32_t verticesPerBatch)
{
    ModelPacketDesc desc;
    const uint32_t faces = verticesPerBatch >= 3 ? verticesPerBatch - 2 : 1;
    GeometryBodyDesc strip = StripGeometryBody(faces);
    strip.boneIds = true;
    strip.faceColours.assign(faces, 0);
    strip.faceLabels.assign(faces, 0xFFFF);
    for (uint32_t f = 0; f < faces; ++f) {
        strip.faceColours[f] = static_cast<uint16_t>(f * 37);
        strip.faceLabels[f] = static_cast<uint16_t>(f % 8);
    }
    for (size_t i = 0; i < strip.vertices.size(); ++i) {
        strip.vertices[i].boneId = static_cast<uint16_t>(i % 12);
    }
    AddStripLod(strip, faces / 2);
    AddStripLod(strip, faces / 4);
    const ModelGeometrySectionDesc section = GeometrySection(strip, 0, 1);
    const uint64_t sectionBytes = section.body.size() + 7;
    const uint64_t count = std::min<uint64_t>(std::max<uint64_t>(targetBytes / sectionBytes, 1), 65535);
    desc.geometry.assign(count, section);
    BillboardBodyDesc billboards;
    for (uint32_t i = 0; i < 64; ++i) {
        billboards.billboards.push_back(BillboardDesc{.x = float(i), .y = float(i % 5), .z = float(i % 7)});
    }
    desc.billboards.push_back(BillboardSection(billboards, 0, 2, 3));
    for (uint16_t i = 0; i < 4; ++i) {
        desc.emitters.push_back(ModelEmitterDesc{.id = i, .points = {}});
        desc.effectors.push_back(ModelEffectorDesc{.id = i, .point = {}});
    }
    return WriteModelPacket(desc);
}

} // namespace zun::testcontent
