#include "projects/etclient/entities/PlayerRecolourTables.h"

#include "libs/vmk/Assert.h"

#include <initializer_list>

namespace zun {

namespace {

using RecolourSet = PlayerRecolourTables::Set;

RecolourSet MakeRecolourSet(std::initializer_list<uint16_t> sources,
                            std::initializer_list<std::initializer_list<uint16_t>> palettes)
{
    RecolourSet set;
    size_t i = 0;
    for (uint16_t source : sources) {
        set.m_sources[i++] = source;
    }
    i = 0;
    for (const std::initializer_list<uint16_t>& palette : palettes) {
        set.m_palettes[i++].assign(palette.begin(), palette.end());
    }
    return set;
}

const std::array<RecolourSet, PlayerRecolourTables::SET_COUNT>& BuiltInRecolourSets()
{
    static const std::array<RecolourSet, PlayerRecolourTables::SET_COUNT> sets = {
        MakeRecolourSet({6798, 8741, 25238, 4626, 4550},
                        {
                            {6798,  107,  10283, 16,   4797,  7744,  5799,  4634,  33697,
                             22433, 2983, 54193, 8,    5281,  10438, 3650,  38214, 43691,
                             200,   571,  908,   21830, 28946, 49835, 51526},
                            {8741,  12,    64030, 43162, 7735,  8404,  1701,  38430, 24094, 10153,
                             56621, 4783,  1341,  16578, 35003, 25239, 8,     5281,  10438, 3650,
                             38214, 43691, 200,   571,   908,   21830, 28946, 49835, 51526},
                            {25238, 8742,  12,    64030, 43162, 7735,  8404,  1701,  38430, 24094,
                             10153, 56621, 4783,  1341,  16578, 35003, 8,     5281,  10438, 3650,
                             38214, 43691, 200,   571,   908,   21830, 28946, 49835, 51526},
                            {4626, 11146, 6439, 12, 4758, 10270},
                            {4550, 4537, 5681, 5673, 5790, 6806, 8076, 4574, 17050, 0, 127, 33715, 47545},
                        }),
        MakeRecolourSet({55232, 9104, 65535, 65535, 65535},
                        {
                            {6554,  115,  10304, 28,   5702,  7756,  5681,  4510,  33701,
                             22437, 2859, 54197, 16,   5157,  10446, 3658,  38222, 43571,
                             472,   580,  784,   21966, 28950, 49839, 51534},
                            {9104,  10275, 7595,  3610,  7975,  8526,  918,   38802, 24466, 10145,
                             58654, 5027,  1457,  16565, 34991, 25486, 24,    5392,  10429, 3673,
                             38201, 43579, 192,   687,   412,   21821, 28835, 50076, 51517},
                            {},
                            {},
                            {},
                        }),
    };
    return sets;
}

std::array<RecolourSet, PlayerRecolourTables::SET_COUNT>& LiveRecolourSets()
{
    static std::array<RecolourSet, PlayerRecolourTables::SET_COUNT> sets;
    return sets;
}

} // namespace

const PlayerRecolourTables::Set& PlayerRecolourTables::GetBuiltIn(int32_t set)
{
    ZUN_ASSERT(uint32_t(set) < uint32_t(SET_COUNT));
    return BuiltInRecolourSets()[size_t(set)];
}

const PlayerRecolourTables::Set& PlayerRecolourTables::GetLive(int32_t set)
{
    ZUN_ASSERT(uint32_t(set) < uint32_t(SET_COUNT));
    return LiveRecolourSets()[size_t(set)];
}

void PlayerRecolourTables::Install()
{
    LiveRecolourSets() = BuiltInRecolourSets();
}

PlayerAppearance::Colours PlayerRecolourTables::GetColourCounts()
{
    PlayerAppearance::Colours counts = {};
    const Set& set = LiveRecolourSets()[0];
    for (size_t i = 0; i < counts.size(); ++i) {
        counts[i] = static_cast<int32_t>(set.m_palettes[i].size());
    }
    return counts;
}

} // namespace zun
