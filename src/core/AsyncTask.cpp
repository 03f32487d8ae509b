/*
 * Wraps a function as a pool job whose deadline stays fixed: it ignores the context and, never
 * being empty, never drops the job.
 */
#include "core/AsyncTask.h"

#include <utility>

GenericAsyncTask::GenericAsyncTask(std::function<void()> function, float relativeDeadline, PriorityClass priorityClass)
    : AsyncTask(priorityClass), function(std::move(function)), relativeDeadline(relativeDeadline) {}

std::optional<float> GenericAsyncTask::getRelativeDeadline(const PriorityContext&) {
    return relativeDeadline;
}

void GenericAsyncTask::execute() {
    function();
}
