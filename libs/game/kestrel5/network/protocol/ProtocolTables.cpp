// The engine's protocol definitions, built at load in a fixed order: the
// client family, the sparse family, the labels, the server family and the
// zone family, each lookup just before its family's first definition. All of
// them sit in this one file because only within one file does the language
// fix the order of construction (and the reverse order of destruction).

#include "libs/game/kestrel5/network/protocol/ClientProt.h"
#include "libs/game/kestrel5/network/protocol/ProtocolTables.h"
#include "libs/game/kestrel5/network/protocol/ServerProt.h"
#include "libs/game/kestrel5/network/protocol/SparseProt.h"
#include "libs/game/kestrel5/network/protocol/ZoneProt.h"

#include <array>
#include <cstddef>
#include <utility>

namespace zun::game {

namespace {

constexpr int32_t CLIENT_PROT_SIZES[ClientProt::COUNT] = {
    0,  -2, 6,  7,  -1, -1, 1,  4,  4,  6,  //   0
    -1, -1, 16, 16, 8,  8,  8,  8,  8,  8,  //  10
    8,  8,  8,  8,  7,  7,  7,  7,  7,  7,  //  20
    15, 3,  3,  3,  3,  3,  3,  11, 9,  9,  //  30
    9,  9,  9,  9,  17, 3,  3,  3,  3,  3,  //  40
    3,  3,  3,  3,  3,  11, 6,  0,  4,  4,  //  50
    4,  -1, 12, 4,  -2, 4,  4,  -1, -1, 2,  //  60
    -1, -1, -1, -1, -1, -1, 4,  -1, 18, -1, //  70
    -1, -1, 3,  -2, -1, -1, -1, -1, 5,  5,  //  80
    4,  1,  1,  2,  -1, -1, -1, 9,  -2, 18, //  90
    1,  2,  15, -1, -1, -2, 0,  1,  4,  -2, // 100
    0,  9,  -2, 1,  -1, -2, -2, 0,  -2, -2, // 110
    1,  0,  -1, 9,  -2, -2,                 // 120
};

constexpr int32_t SERVER_PROT_SIZES[ServerProt::COUNT] = {
    -2, 1,  -2, -1, -2, 6,  -2, -2, -2, 3,  //   0
    6,  -1, 0,  0,  5,  11, 5,  -2, -2, 2,  //  10
    1,  0,  1,  2,  10, 10, 8,  0,  10, 14, //  20
    -2, -1, 0,  1,  0,  -2, 3,  -1, -1, -1, //  30
    -2, -1, -2, -2, -2, -2, 0,  6,  6,  6,  //  40
    0,  4,  4,  -1, -1, -1, -1, 21, 28, -1, //  50
    -2, -1, 19, 10, 12, 25, 0,  -2, 5,  10, //  60
    4,  8,  8,  8,  4,  10, 6,  5,  10, 8,  //  70
    6,  10, 10, 10, 12, -2, 19, 23, 25, 25, //  80
    32, 29, 4,  8,  -1, 8,  8,  8,  3,  3,  //  90
    -2, -1, 2,  -1, 7,  5,  3,  20, 11, 7,  // 100
    7,  10, 21, 5,  -1, 3,  6,  3,  6,  3,  // 110
    6,  -1, -2, 1,  -2, 4,  2,  1,  1,  -2, // 120
    -2, 4,  -1, 1,  4,  -2, -1, 9,  9,  5,  // 130
    1,  1,  -2, 8,  3,  2,  -1, 0,  0,  -1, // 140
    -2, 0,  4,  4,  -2, 1,  1,  0,  12, 2,  // 150
    2,  6,  4,  1,  1,  -1, 4,  2,  9,  -1, // 160
    -2, 8,  5,  -2, -2, -1, -1, -2, -2, 1,  // 170
    5,  -2, -2, 5,  1,  6,  2,  3,  3,  6,  // 180
    2,  3,  3,  -2, 0,                      // 190
};

constexpr int32_t ZONE_PROT_SIZES[ZoneProt::COUNT] = {-1, 2, -1, 7, 5, 3, 20, 11, 7, 7, 10, 11, 21, 5, -1};

// The definitions of a dense family, opcode i with sizes[i], constructed in
// place (no copy: each records its own address) in rising opcode order.
template <class DEFINITION, size_t N, size_t... OPCODES>
std::array<DEFINITION, N> MakeDenseFamily(const int32_t (&sizes)[N], std::index_sequence<OPCODES...>)
{
    return {{DEFINITION(static_cast<int32_t>(OPCODES), sizes[OPCODES])...}};
}

template <class DEFINITION, size_t N>
std::array<DEFINITION, N> MakeDenseFamily(const int32_t (&sizes)[N])
{
    return MakeDenseFamily<DEFINITION>(sizes, std::make_index_sequence<N>{});
}

} // namespace

// Order of construction; do not reorder.
ClientProt::Lookup ClientProt::m_typeLookup;
namespace {
const std::array<ClientProt, ClientProt::COUNT> CLIENT_PROT_DEFINITIONS = MakeDenseFamily<ClientProt>(CLIENT_PROT_SIZES);
} // namespace

SparseProtLookup SparseProt::m_typeLookup;
namespace {
const SparseProt SPARSE_PROT_DEFINITIONS[SparseProt::COUNT] = {
    {14, 0}, {15, -1}, {16, -2}, {19, -2}, {23, 4},  {24, -1},
    {26, 0}, {27, 0},  {28, -2}, {29, -2}, {30, -2}, {31, 4},
};

const ProtLabel PROT_LABELS[ProtLabel::COUNT] = {ProtLabel(0), ProtLabel(1), ProtLabel(2), ProtLabel(3)};
} // namespace

ServerProt::Lookup ServerProt::m_typeLookup;
namespace {
const std::array<ServerProt, ServerProt::COUNT> SERVER_PROT_DEFINITIONS = MakeDenseFamily<ServerProt>(SERVER_PROT_SIZES);
} // namespace

ZoneProt::Lookup ZoneProt::m_typeLookup;
namespace {
const std::array<ZoneProt, ZoneProt::COUNT> ZONE_PROT_DEFINITIONS = MakeDenseFamily<ZoneProt>(ZONE_PROT_SIZES);
} // namespace

std::span<const ProtLabel> GetProtLabels()
{
    return PROT_LABELS;
}

} // namespace zun::game
