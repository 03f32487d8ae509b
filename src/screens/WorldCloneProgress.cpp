/*
 * Starts a background copy at construction and then polls it: the bar asks the cloner for its
 * progress, and update replaces this screen once the cloner is done.
 */
#include "screens/WorldCloneProgress.h"

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ProgressBar.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"

WorldCloneProgress::WorldCloneProgress(const std::string& sourcePath, const std::string& targetPath, bool enableCheats,
                                       WorldAvatar avatar)
    : cloner(sourcePath, targetPath) {
    // An error already present after the cloner's construction keeps the copy from starting; the
    // widgets are built either way.
    if (cloner.getError().empty()) cloner.start(enableCheats, avatar, "");
    setWidget(new Center(new Frame(new Column(new Label("Cloning world...", {1, 1, 1, 1}),
                                              new Panel({150, 2}, {0, 0, 0, 0}),
                                              new ProgressBar([this] { return cloner.getProgress(); })))));
}

WorldCloneProgress::~WorldCloneProgress() = default;

void WorldCloneProgress::update() {
    if (!cloner.isDone()) return;
    // The cloner reports success only by an empty error text.
    if (!cloner.getError().empty())
        Display::setCurrent<MessageDisplay>(Material::alert, "Error", cloner.getError());
    else
        Display::setCurrent<MessageDisplay>(Material::accept, "Cloned", "World cloned successfully.");
}
