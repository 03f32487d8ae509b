/*
 * Shows the panel of the channel's current controller and reports the closing when the widget is
 * destroyed. The builder polls the controller and stamp together and makes a new panel when the
 * pair changes. Its callback stores the stamp that the destructor later sends.
 */
#include "gui/GuiControllerView.h"

#include <utility>

#include "controllers/Controller.h"
#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "gui/Builder.h"
#include "gui/ControllerViews.h"
#include "gui/Panel.h"
#include "net/Messenger.h"

namespace gui_controller_view {

// The controller and the stamp it was attached under: a controller made at
// the address of one destroyed between two polls still differs by its stamp.
using Shown = std::pair<Controller*, uint16_t>;

} // namespace gui_controller_view

GuiControllerView::GuiControllerView(std::shared_ptr<Player> shownPlayer, ControllerChannel& channel)
    : player(std::move(shownPlayer)) {
    using gui_controller_view::Shown;
    addChildren(Layout::WithProportion<1>{},
                new Builder<Shown>([&channel] { return Shown(channel.getController(), channel.getStamp()); },
                                   [this, &channel](Shown shown) -> Widget* {
                                       // With no controller attached this returns before the
                                       // assignment, so the stamp of the last panel shown is kept.
                                       if (!shown.first) return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
                                       stamp = channel.getStamp();
                                       return ControllerViews::build(*shown.first);
                                   }));
}

GuiControllerView::~GuiControllerView() {
    player->closeGui();
    if (std::shared_ptr<Messenger> peer = player->getWorld().getPeerMessenger(*player)) {
        // Low byte first: stamp 0x0102 is sent as 02, then 01.
        uint8_t bytes[2] = {static_cast<uint8_t>(stamp & 0xFF), static_cast<uint8_t>(stamp >> 8)};
        peer->sendRaw(Protocol::MessageType::GuiClosed, bytes, sizeof bytes);
    }
}
