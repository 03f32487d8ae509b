/*
 * Links the live reports of a thread through `outer`: construction puts a report in front and
 * destruction restores the one before it. Reports must therefore end in reverse order, on the
 * thread that made them.
 */
#include "items/StackDecodeReport.h"

#include "core/Log.h"

namespace stack_decode_report {
thread_local StackDecodeReport* innermost = nullptr;
} // namespace stack_decode_report

StackDecodeReport::StackDecodeReport(std::function<void(const std::string&)> report)
    : report(std::move(report)), outer(stack_decode_report::innermost) {
    stack_decode_report::innermost = this;
}

StackDecodeReport::~StackDecodeReport() { stack_decode_report::innermost = outer; }

void StackDecodeReport::warn(const std::string& line) {
    if (StackDecodeReport* current = stack_decode_report::innermost)
        current->report(line);
    else
        Log::warn(line);
}
