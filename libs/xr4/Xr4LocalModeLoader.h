#pragma once
// One archive held on the device, for the provider's local mode: the
// archive's index and the stored container of every group, turned on
// request into the bytes the memory cache keeps (the bare file for a
// one-file group, the disk group-file layout for more, one RGBA block for
// mipped PNG content).
//
// The containers and the index come from files: a group that does not
// unpack or convert gives an empty packet and a warning, never a stop.
// How loaders are filled, and when local mode is on, is the provider's
// owner's business; in this client it never is.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/xr4/index/Xr4Index.h"

#include <cstdint>

namespace zun {

struct Xr4Archive;

class Xr4LocalModeLoader {
public:
    // `containers` is indexed by group id; an empty entry means the group
    // has no data.
    Xr4LocalModeLoader(const Xr4Archive* pArchive, Xr4Index&& index, vmk::vector<vmk::vector<uint8_t>>&& containers);

    // The group's bytes in the form the memory cache keeps. Empty for a
    // group without data, a group id beyond the containers, or content that
    // does not unpack or convert (with a warning).
    CheckedPacket GetGroup(int32_t group) const;

    const Xr4Archive* GetArchive() const { return m_pArchive; }
    const Xr4Index& GetIndex() const { return m_index; }
    uint32_t GetContainerCount() const { return uint32_t(m_containers.size()); }

private:
    const Xr4Archive* m_pArchive;
    Xr4Index m_index;
    vmk::vector<vmk::vector<uint8_t>> m_containers;
};

} // namespace zun
