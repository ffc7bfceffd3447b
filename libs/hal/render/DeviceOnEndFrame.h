#pragma once
// A listener the render device calls on the main thread after each rendered
// frame, in registration order (removal moves the last listener into the
// removed one's place). Registration is main thread only; the destructor
// unregisters.

namespace zun {

class DeviceOnEndFrame {
public:
    explicit DeviceOnEndFrame(bool registerNow);
    virtual ~DeviceOnEndFrame();

    DeviceOnEndFrame(const DeviceOnEndFrame&) = delete;
    DeviceOnEndFrame& operator=(const DeviceOnEndFrame&) = delete;

    virtual void OnEndFrame() = 0;

    void Register();
    void Unregister();
    bool IsRegistered() const { return m_registered; }

private:
    friend class RenderDevice;

    bool m_registered = false;
};

} // namespace zun
