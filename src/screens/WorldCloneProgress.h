#pragma once
// Shown while a world is copied into a new file on the worker pool: a bar
// of the share copied, then the result in a message screen in its place.
#include <string>

#include "screens/WidgetDisplay.h"
#include "storage/AsyncWorldCloner.h"
#include "storage/WorldAvatar.h"

class WorldCloneProgress : public WidgetDisplay {
public:
    // Starts the copy unless the copier could not prepare it.
    WorldCloneProgress(const std::string& sourcePath, const std::string& targetPath, bool enableCheats,
                       WorldAvatar avatar);
    ~WorldCloneProgress() override;

    // Once the copy is done: "Cloned" or the copier's error.
    void update() override;

    float getProgress() const { return cloner.getProgress(); }

private:
    AsyncWorldCloner cloner;
};
