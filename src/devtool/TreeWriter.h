/*
 * A writer is just a stream reference and a level, so nested writers print to the same stream,
 * which must outlive them.
 */
#pragma once
// Indented line printer: two spaces per level, one formatted line per write.
#include <ostream>

#include "core/Format.h"

class TreeWriter {
public:
    explicit TreeWriter(std::ostream& stream) : stream(stream) {}

    // Leaves this writer's own level unchanged.
    TreeWriter sub() const { return TreeWriter(stream, level + 1); }

    template <typename... Args>
    void write(const char* format, Args... values) const {
        for (int i = 0; i < level; ++i) stream << "  ";
        stream << formatString(format, values...) << '\n';
        // Flushed per line, so finished lines are passed on even if a later step fails.
        stream.flush();
    }

    int getLevel() const { return level; }

private:
    TreeWriter(std::ostream& stream, int level) : stream(stream), level(level) {}

    std::ostream& stream;
    int level = 0;
};
