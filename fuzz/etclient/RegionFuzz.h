#pragma once
// What the two region rebuild targets share: one client for the run (a
// process holds one), back to a fresh session's region before each input,
// with a ground object to move, and the promises a
// rebuild keeps whatever the payload: a refused payload (a warning) changes
// neither the region nor the base; an accepted one lists each map square
// once, within the squares a region can reach, and template coordinates
// stay within the source world.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/FuzzClient.h"
#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/coord/Coord.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zun::fuzz {

inline int g_regionWarnings = 0;

inline Client& RegionFuzzClient()
{
    static std::unique_ptr<Client> s_pClient = [] {
        tidemark::g_gameServerWarnings.SetSink([](const char*) { ++g_regionWarnings; });
        ClientServices services;
        services.m_pAudio = vmk::make_unique<AudioService>();
        return std::make_unique<Client>(nullptr, std::move(services));
    }();
    return *s_pClient;
}

inline void RunRegionInput(bool instanced, const uint8_t* pData, size_t size)
{
    Client& client = RegionFuzzClient();
    ResetWorld(client);
    client.SetState(Client::CLIENT_STATE_GAME);
    client.GetGroundObjList(1, 50, 50).push_back(vmk::make_shared<GroundObject>(1, 1));
    const size_t squaresBefore = client.GetRegionSquares().size();
    const int32_t baseXBefore = client.GetMapBaseX();
    const int warningsBefore = g_regionWarnings;

    CheckedPacket payload(pData, size);
    client.RebuildRegion(instanced, payload);

    if (g_regionWarnings != warningsBefore) {
        Check(client.GetRegionSquares().size() == squaresBefore);
        Check(client.GetMapBaseX() == baseXBefore);
        Check(client.GetState() == Client::CLIENT_STATE_GAME);
        return;
    }
    Check(client.GetState() == Client::CLIENT_STATE_MAP_BUILD);
    Check(client.IsRegionInstanced() == instanced);
    const auto& squares = client.GetRegionSquares();
    Check(squares.size() <= (instanced ? size_t(4 * 13 * 13) : size_t(9)));
    for (size_t i = 0; i < squares.size(); ++i) {
        Check(squares[i].m_squareX >= 0 && squares[i].m_squareZ >= 0);
        for (size_t j = 0; j < i; ++j) {
            Check(squares[i].m_squareX != squares[j].m_squareX || squares[i].m_squareZ != squares[j].m_squareZ);
        }
    }
    for (int32_t level = 0; level < 4; ++level) {
        const game::Coord in{level, client.GetMapBaseX() + 13, client.GetMapBaseZ() + 77};
        const game::Coord out = client.GetTemplateCoord(in);
        Check(out == in || (out.level == level && out.x >= 0 && out.x <= 0x3FFF && out.z >= 0 && out.z <= 0x3FFF));
    }
}

} // namespace zun::fuzz
