#pragma once
// What a view draws into. Plain views have a plain layer; a view class that
// draws with OpenGL ES makes a GL layer (its layer class).

namespace zun::platform {

class View;

class Layer {
public:
    explicit Layer(View& view) : m_view(view) {}
    virtual ~Layer() = default;

    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    View& GetView() const { return m_view; }
    bool IsOpaque() const { return m_opaque; }
    void SetOpaque(bool opaque) { m_opaque = opaque; }

private:
    View& m_view;
    bool m_opaque = false;
};

} // namespace zun::platform
