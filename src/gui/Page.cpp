/*
 * Deletes the content here, where the include makes Widget a complete type.
 */
#include "gui/Page.h"

#include "gui/Widget.h"

Page::~Page() { delete content; }
