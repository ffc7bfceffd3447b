#pragma once
// The TCP request queue's link over a ClientConnection, which the archive
// worker opens and shakes hands on before it hands the connection over. The
// link shares the connection with the worker, which watches its state.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/network/Xr4NetLink.h"

namespace zun {

class ClientConnection;

class Xr4ConnectionLink final : public Xr4NetLink {
public:
    explicit Xr4ConnectionLink(vmk::shared_ptr<ClientConnection> connection);
    ~Xr4ConnectionLink() override;

    bool IsOpen() const override;
    // The ring's bytes plus what the socket holds. With nothing there, a
    // peer that has closed its side closes the connection, so that the
    // queue sees it at once rather than at the idle cut.
    int64_t GetAvailable() override;
    uint32_t Read(void* pBuffer, uint32_t length) override;
    uint32_t Send(const void* pBytes, uint32_t length) override;
    void Flush() override;
    void Close() override;

    const vmk::shared_ptr<ClientConnection>& GetConnection() const { return m_connection; }

private:
    vmk::shared_ptr<ClientConnection> m_connection;
};

} // namespace zun
