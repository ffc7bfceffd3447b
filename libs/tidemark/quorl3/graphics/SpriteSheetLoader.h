#pragma once
// Reads a sprite sheet (or any small graphics file) out of a content
// archive: by (group, file) or by the group's and file's names. A file that
// the index lacks, that will not unpack or that is not a valid sheet answers
// MISSING; one whose group has not arrived NOTLOADED.

#include "libs/xr4/DataStatus.h"

#include <cstdint>
#include <string_view>

namespace zun {
class SpriteSheet;
}

namespace zun::tidemark {

class Xr4;

class SpriteSheetLoader {
public:
    static const DataStatus* Load(Xr4& archive, int32_t groupId, int32_t fileId, SpriteSheet& sheet);
    static const DataStatus* LoadByName(Xr4& archive, std::string_view groupName, std::string_view fileName,
                                        SpriteSheet& sheet);
    // The ids of a named file; MISSING when either name is unknown (or the
    // index has not arrived: nothing can be named before it).
    static const DataStatus* FindNamed(Xr4& archive, std::string_view groupName, std::string_view fileName,
                                       int32_t& groupId, int32_t& fileId);
};

} // namespace zun::tidemark
