#pragma once
// The text stream a generator writes one stage of a program into. Numbers
// go out in the classic locale with the stream's default float format (six
// significant digits), which the generated texts rely on.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace zun::graphics {

class ShaderSourceStream {
public:
    // `stage`: SHADER_STAGE_VERTEX or SHADER_STAGE_PIXEL.
    explicit ShaderSourceStream(uint32_t stage);

    uint32_t GetStage() const { return m_stage; }
    std::ostream& GetStream() { return m_stream; }
    std::string GetText() const { return m_stream.str(); }

    template <typename T>
    ShaderSourceStream& operator<<(const T& value)
    {
        m_stream << value;
        return *this;
    }

    // Appends the fragments every generated stage shares after its effect
    // defines: the graphics-quality levels, the material-settings grid of
    // the texture atlases and the mandatory library sources 28, 7, 41, 103,
    // 71 and 88, between two banners.
    void WriteMandatoryFragments();

    // Appends shader library source `number` whole (nothing, with the
    // library's warning, when the library lacks it).
    void WriteLibrarySource(int32_t number);

private:
    uint32_t m_stage;
    std::ostringstream m_stream;
};

} // namespace zun::graphics
