// Any bytes as the start of a login's first message: two bytes of local
// player index, then the player positions. Decoding never reads past the
// message or stops; it succeeds exactly when the index is a player index and
// the section's 4608 bytes are there, and a failure leaves no local player.
// The rest goes to the identity block store at an offset from the data.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"

#include <cstddef>
#include <cstdint>

namespace {

using zun::fuzz::Check;

constexpr size_t SECTION_BYTES = (zun::ReceivePlayerPositions::LOGIN_BITS + 7) / 8;

zun::Client& GetClient()
{
    static zun::Client* pClient = new zun::Client(nullptr, zun::ClientServices::MakeNull());
    return *pClient;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 2) {
        return 0;
    }
    zun::Client& client = GetClient();
    client.GetEntities().ReleasePlayers();
    client.GetEntities().SetLocalPlayerIndex(pData[0] << 8 | pData[1]);
    zun::tidemark::CheckedPacket packet(pData + 2, size - 2);
    const bool decoded = client.GetPlayerPositions().InitFromLogin(client, packet);
    const int32_t localIndex = client.GetLocalPlayerIndex();
    const bool expected = localIndex >= 1 && localIndex < 2048 && size - 2 >= SECTION_BYTES;
    Check(decoded == expected);
    if (decoded) {
        Check(client.GetLocalPlayer() != nullptr &&
              client.GetEntities().GetPlayerRef(localIndex) == client.GetLocalPlayer());
        Check(packet.GetPos() == SECTION_BYTES);
        Check(client.GetCurrentLevel() >= 0 && client.GetCurrentLevel() <= 3);
    } else {
        Check(client.GetLocalPlayer() == nullptr);
    }
    const uint64_t offset = size > 2 ? pData[2] : 0;
    const zun::CheckedPacket message(pData, size);
    Check(client.StoreUid(message, offset) == (offset + zun::Client::UID_SIZE <= size));
    return 0;
}
