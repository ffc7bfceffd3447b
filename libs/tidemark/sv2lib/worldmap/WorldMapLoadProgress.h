#pragma once
// How far the files of the current world-map area have arrived: 0 until its
// composite map is there, 33 until its overview picture is (or it has
// none), 66 until its labels file is, then 100 and loaded.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class Xr4;

// Whether the file of that name lies in the named group and is there.
bool IsWorldMapFileReady(Xr4& archive, std::string_view group, std::string_view file);

class WorldMapLoadProgress {
public:
    explicit WorldMapLoadProgress(Xr4* pArchive) : m_pArchive(pArchive) {}

    // A new name restarts at 0 and advances once; an empty or the same name
    // changes nothing.
    void SetName(std::string_view name);
    int32_t Advance();

    const vmk::string& GetName() const { return m_name; }
    int32_t GetPercent() const { return m_percent; }
    bool IsLoaded() const { return m_loaded; }

private:
    vmk::string m_name;
    Xr4* m_pArchive;
    int32_t m_percent = 0;
    bool m_loaded = false;
};

} // namespace zun::tidemark
