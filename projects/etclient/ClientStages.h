#pragma once
// The client state machine's seam to the steps other parts of the client own:
// the tick calls it for each state, the frame for the in-game draw. Logic
// thread only.

namespace zun {

class Client;
namespace tidemark {
class InputHandler;
class Pix2D;
} // namespace tidemark

// The steps of the client states that belong to other parts of the client.
// Each may change the client's state.
class ClientStages {
public:
    virtual ~ClientStages() = default;
    // States 2 and 5: the client's loading stage (Client::UpdateLoading).
    virtual void UpdateLoading(Client& client);
    // States 20, 40, 50: the client's login sequence (Client::UpdateLogin).
    virtual void UpdateLogin(Client& client);
    // State 25: the client's map build (Client::BuildMap). A build that
    // completes sets state 30; the client then keeps its permanent location
    // changes for the new scene (Client::RenewLocChanges).
    virtual void BuildMap(Client& client);
    // State 30: the client's in-game tick (Client::UpdateGame).
    virtual void UpdateGame(Client& client);
    // The input handler of the running game, which the client gives the
    // input listener when it leaves the title screen; null: the client's
    // touch input controller.
    virtual tidemark::InputHandler* GetGameInputHandler(Client& client)
    {
        (void)client;
        return nullptr;
    }
    // The in-game frame's own drawing, between the roll of the screen
    // rectangles and the mouse-over text: interface animations, the root
    // interface (which registers the rectangles it paints), the minimenu and
    // the ambient sounds.
    virtual void DrawGame(Client& client, tidemark::Pix2D& surface);
};

} // namespace zun
