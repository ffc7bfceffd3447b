#pragma once
// The player variables as the record types read them: the client's current
// values (4000 signed 32-bit integers by variable id, all 0 at start, set by
// the server's variable messages), the var-bit read over them, and the
// variant rule of the records that stand for one of several others (a
// location, an NPC or a hit mark whose look depends on the player's
// variables).
//
// The values belong to the client. It points the reads at its array when
// its record types get their archive (RecordTypesService::SetProviders) and
// takes them back before the array goes; without an array every variable
// reads 0.
//
// Variable ids come from content (a var-bit's baseVar, a record's
// multiVarp, up to 65535). One outside the 4000 values is no reason to stop
// the program: through a var-bit it reads 0, as a record's selector it
// selects nothing (the default variant); each such id is reported once.
// Logic thread only.

#include <array>
#include <cstdint>
#include <span>

namespace zun::tidemark {

constexpr int32_t VARP_VALUE_COUNT = 4000;
using VarpValueArray = std::array<int32_t, VARP_VALUE_COUNT>;

// The array the reads see (null: none, every variable reads 0). The reports
// of ids out of range start afresh.
void SetVarpValues(const VarpValueArray* pValues);
const VarpValueArray* GetVarpValues();

// The value of var-bit `id` (VarBitType): bits lowBit to highBit of player
// variable baseVar. A missing var-bit reads bit 0 of variable 0; one without
// a valid bit range, or over a variable outside the 4000, reads 0.
int32_t GetVarbitValue(int32_t id);

// The variant rule. `variants` lists the variant ids, the last entry being
// the default; -1 names no record. The selector is the var-bit's value when
// `multiVarBit` is not -1, else player variable `multiVarp` when that is not
// -1, else none. A selector below 0 or at or past the last entry, or none,
// chooses the default; otherwise it indexes the list. Returns the chosen id,
// or -1 (no variant) for an empty list.
//
// The chosen record is fetched by the caller (LocType::GetMultiLoc,
// NpcType::GetMultiNpc, ...) and used as it is: it may be the record itself
// or carry variants of its own, and it is not resolved again, so a loop of
// records naming each other costs one lookup.
int32_t SelectMultiVariant(int32_t multiVarBit, int32_t multiVarp, std::span<const int32_t> variants);

} // namespace zun::tidemark
