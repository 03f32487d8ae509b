/*
 * The icon and the tool tip follow the pinger separately. A Builder takes the state as an integer
 * and makes the matching widget, while draw reads the pinger again on each call for the tool tip's
 * text. Both use the same pointer, so the pinger has to stay alive as long as the view.
 */
#include "ingame/PingView.h"

#include "core/Format.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "gui/Builder.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "gui/widgets/AnimationView.h"
#include "gui/widgets/IconLabel.h"
#include "net/Pinger.h"
#include "render/Animation.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

PingView::PingView(Pinger* pinger) : pinger(pinger) {
    addChildren(new Builder<int>([pinger] { return static_cast<int>(pinger->getState()); },
                                 [pinger](int state) -> Widget* {
                                     switch (static_cast<Pinger::State>(state)) {
                                     case Pinger::State::InProgress: return new AnimationView(Animation::pinging);
                                     case Pinger::State::Failed: return new IconLabel(Material::pingError);
                                     case Pinger::State::Answered: {
                                         // Each limit belongs to the slower side: 29 ms shows
                                         // ping4, 30 ms ping3, 60 ms ping2, and 100 ms or more
                                         // ping1.
                                         const uint32_t t = pinger->getTimeMS();
                                         return new IconLabel(t < 30   ? Material::ping4
                                                              : t < 60  ? Material::ping3
                                                              : t < 100 ? Material::ping2
                                                                        : Material::ping1);
                                     }
                                     }
                                     // Reached only for a state without a case above. The lambda
                                     // has no widget to return here, so crash must not come back.
                                     crash("Unexpected pinger state.");
                                 }));
}

void PingView::draw(GuiPainter& ctx) {
    // The icon is drawn before the hover test, as the return below would otherwise hide it
    // whenever the pointer is elsewhere.
    CompoundWidget::draw(ctx);
    if (!isMouseInside()) return;
    ToolTip& tip = ctx.createToolTip();
    tip.addLine(glm::vec4(1, 1, 1, 1), pinger->getAddress());
    switch (pinger->getState()) {
    // Returns where the other cases break, so the resolved address in developer mode appears only
    // once the ping has failed or been answered.
    case Pinger::State::InProgress: tip.addLine(Color::faded, "Pinging..."); return;
    case Pinger::State::Failed: tip.addLine(Color::error, pinger->getError()); break;
    case Pinger::State::Answered: tip.addLine(Color::faded, formatString("Ping: $+ms", pinger->getTimeMS())); break;
    default: crash("Unexpected pinger state.");
    }
    if (envVars.devMode) tip.addLine(Color::faded, pinger->getResolvedAddr());
}
