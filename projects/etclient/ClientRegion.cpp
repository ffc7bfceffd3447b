// Region rebuilds and the ground objects of the build area.

#include "projects/etclient/Client.h"

namespace zun {

void Client::RebuildRegion(bool instanced, CheckedPacket& payload)
{
    (void)instanced;
    (void)payload;
}

} // namespace zun
