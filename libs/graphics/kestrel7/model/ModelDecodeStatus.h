#pragma once
// What Model::Decode made of a model packet. Anything but OK refuses the
// whole packet: the model is left as it was.

#include <cstdint>

namespace zun::graphics {

enum class ModelDecodeStatus : uint8_t {
    OK = 0,
    // Shorter than its header, or a count above the bytes left.
    TRUNCATED,
    // The type byte is not ModelFormatType::KS7.
    BAD_TYPE,
    // The version is outside 1 to MODELRAWKS7_CURRENT_PACKED_VERSION.
    BAD_VERSION,
    // A geometry batch body was refused.
    BAD_GEOMETRY,
    // A billboard batch body was refused.
    BAD_BILLBOARD,
};

const char* ToString(ModelDecodeStatus status);

} // namespace zun::graphics
