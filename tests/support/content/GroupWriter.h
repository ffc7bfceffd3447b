#pragma once
// Writers of the unpacked bytes of a group that holds several files.
//
// Layout: the data area from offset 0, each file cut into pieces chunk by
// chunk (chunk 0 file 0, chunk 0 file 1, ..., chunk 1 file 0, ...), then the
// size table with one row per chunk of one big-endian 32-bit number per file,
// then one byte with the chunk count. Within a row the numbers are deltas:
// their running sum, restarted for each row, is the length of each file's
// piece. Files are the group's existing files in ascending id order.
//
// A group with one file is just the file's bytes.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <vector>

namespace zun::testcontent {

// pieces[chunk][file]: the length of each file's piece in each chunk.
using PieceTable = std::vector<std::vector<uint32_t>>;

// Cuts every file into `chunks` pieces of nearly equal length.
PieceTable EvenPieces(const std::vector<Bytes>& files, uint32_t chunks);

Bytes WriteGroupPayload(const std::vector<Bytes>& files, const PieceTable& pieces);
Bytes WriteGroupPayload(const std::vector<Bytes>& files, uint32_t chunks);

// A size table as it is written: the rows' numbers as given (deltas, not
// lengths), then the chunk count (the number of rows unless given). For
// tables that do not add up.
void AppendRawSizeTable(Bytes& out, const std::vector<std::vector<int32_t>>& rows, int chunkCount = -1);

} // namespace zun::testcontent
