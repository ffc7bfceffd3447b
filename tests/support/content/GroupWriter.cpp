#include "tests/support/content/GroupWriter.h"

#include <stdexcept>

namespace zun::testcontent {

PieceTable EvenPieces(const std::vector<Bytes>& files, uint32_t chunks)
{
    PieceTable pieces(chunks, std::vector<uint32_t>(files.size(), 0));
    for (size_t file = 0; file < files.size(); ++file) {
        const uint64_t size = files[file].size();
        uint64_t given = 0;
        for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
            const uint64_t end = size * (chunk + 1) / chunks;
            pieces[chunk][file] = uint32_t(end - given);
            given = end;
        }
    }
    return pieces;
}

Bytes WriteGroupPayload(const std::vector<Bytes>& files, const PieceTable& pieces)
{
    if (pieces.size() > 255) {
        throw std::invalid_argument("at most 255 chunks");
    }
    Bytes out;
    std::vector<uint64_t> taken(files.size(), 0);
    for (const std::vector<uint32_t>& row : pieces) {
        for (size_t file = 0; file < files.size(); ++file) {
            const Bytes& bytes = files[file];
            if (taken[file] + row.at(file) > bytes.size()) {
                throw std::invalid_argument("pieces longer than the file");
            }
            out.insert(out.end(), bytes.begin() + long(taken[file]), bytes.begin() + long(taken[file] + row[file]));
            taken[file] += row[file];
        }
    }
    for (const std::vector<uint32_t>& row : pieces) {
        uint32_t previous = 0;
        for (const uint32_t length : row) {
            AppendBig32(out, length - previous);
            previous = length;
        }
    }
    out.push_back(uint8_t(pieces.size()));
    return out;
}

Bytes WriteGroupPayload(const std::vector<Bytes>& files, uint32_t chunks)
{
    return WriteGroupPayload(files, EvenPieces(files, chunks));
}

void AppendRawSizeTable(Bytes& out, const std::vector<std::vector<int32_t>>& rows, int chunkCount)
{
    for (const std::vector<int32_t>& row : rows) {
        for (const int32_t number : row) {
            AppendBig32(out, uint32_t(number));
        }
    }
    out.push_back(uint8_t(chunkCount >= 0 ? chunkCount : int(rows.size())));
}

} // namespace zun::testcontent
