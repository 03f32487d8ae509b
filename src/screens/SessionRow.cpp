/*
 * Shows one remembered server: the ping view beside a column with the session's label and a status
 * line. The row holds its own pinger, and the status is built from the pinger's current state.
 */
#include "screens/SessionRow.h"

#include "core/Format.h"
#include "core/Log.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/widgets/Label.h"
#include "ingame/PingView.h"

SessionRow::SessionRow(const ServerSession& session) : pinger(session.address) {
    // The closures and the ping view keep this pointer, so the pinger must stay in place as long
    // as they are used.
    Pinger* ping = &pinger;
    auto* status = new Builder<int>([ping] { return static_cast<int>(ping->getState()); }, [ping](int state) -> Widget* {
        switch (static_cast<Pinger::State>(state)) {
        case Pinger::State::InProgress: return new Label("Pinging...", Color::faded);
        case Pinger::State::Failed: return new Label(ping->getError(), Color::error);
        case Pinger::State::Answered:
            // The server's version appears, as a warning, only when it differs from this build's;
            // otherwise the motto stands alone.
            if (ping->getServerVersion() == Version::ofThisBuild) return new Label(ping->getMotto(), Color::faded);
            return new Row(new Label(formatString("$+", ping->getServerVersion()), Color::warning),
                           new Label(ping->getMotto(), Color::faded));
        }
        // Reached only by a value outside the three states, as each case returns.
        crash("Unexpected state value.");
    });
    addChildren(new Center(new PingView(ping)),
                new Center(new Column(new Label(session.getLabel(), {1, 1, 1, 1}), status)));
}
