#pragma once
// The client's copy of one clan's settings, held in a clan slot of the
// client behind a shared pointer. Its fields, its decoder and its deltas
// are the clan subsystem's (ClanService); the client core only keeps,
// replaces and drops the record, so the record says nothing more here yet.

namespace zun {

class ClanSettings {
public:
    virtual ~ClanSettings() = default;
};

} // namespace zun
