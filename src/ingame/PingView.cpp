#include "ingame/PingView.h"

#include "core/Log.h"
#include "gui/Builder.h"
#include "gui/widgets/AnimationView.h"
#include "gui/widgets/IconLabel.h"
#include "net/Pinger.h"
#include "render/Animation.h"
#include "render/Material.h"

PingView::PingView(Pinger* pinger) {
    addChildren(new Builder<int>([pinger] { return static_cast<int>(pinger->getState()); },
                                 [pinger](int state) -> Widget* {
                                     switch (static_cast<Pinger::State>(state)) {
                                     case Pinger::State::InProgress: return new AnimationView(Animation::pinging);
                                     case Pinger::State::Failed: return new IconLabel(Material::pingError);
                                     case Pinger::State::Answered: {
                                         const uint32_t t = pinger->getTimeMS();
                                         return new IconLabel(t < 30   ? Material::ping4
                                                              : t < 60  ? Material::ping3
                                                              : t < 100 ? Material::ping2
                                                                        : Material::ping1);
                                     }
                                     }
                                     crash("Unexpected pinger state.");
                                 }));
}
