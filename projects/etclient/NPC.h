#pragma once
// A non-player character in the client's NPC table (32768 slots, by NPC
// index). The NPC update decoder gives it its type and fields.

#include "projects/etclient/ClientEntity.h"

namespace zun {

class NPC : public ClientEntity {
public:
    bool IsNpc() const override { return true; }
};

} // namespace zun
