#pragma once
// The world map's seam: the loading stage makes it. Logic thread only.

namespace zun {

namespace tidemark {
class WorldMapManager;
}

class Client;

// The world map.
class WorldMapService {
public:
    virtual ~WorldMapService() = default;
    virtual bool Exists() const { return false; }
    // The world-map manager over archives 19, 18 and 20, with font 2, the
    // font map and the third graphics-defaults sprite item.
    virtual void Create(Client& client) { (void)client; }
    // The manager once created, else null.
    virtual tidemark::WorldMapManager* GetManager() const { return nullptr; }
};

} // namespace zun
