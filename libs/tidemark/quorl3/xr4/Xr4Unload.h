#pragma once
// Dropping what an archive holds besides its index: an archive read once in
// bulk (the world map's, after an area loads) goes back to its index alone,
// and a later GetFile asks the loader again. Kept apart from Xr4.h, which
// most of the client includes.

namespace zun::tidemark {

class Xr4;

// The packed bytes of every group (groups the index lacks are skipped).
void UnloadAllGroups(Xr4& archive);
// The unpacked bytes of every file of every group.
void UnloadAllFiles(Xr4& archive);

} // namespace zun::tidemark
