#pragma once
// Jobs for the worker pool: a priority class fixed at construction and a
// relative deadline asked for against the current priority context.
#include <functional>
#include <optional>
#include <vector>

#include <glm/ext/vector_int3.hpp>

class AsyncTask {
public:
    enum class PriorityClass : int {
        // First in, first out: saves, commits, world copies, barrier passes.
        Background = 0,
        // Deadline buckets served before Secondary: re-meshing of chunks.
        Primary = 1,
        // Deadline buckets served after Primary: chunk loads, grid nodes.
        Secondary = 2,
    };

    // Everything that wants chunks contributes a function from a block
    // position to a relative deadline. The pool only stores and passes it on.
    struct PriorityContext {
        std::vector<std::function<float(const glm::ivec3&)>> deadlineFunctions;
    };

    explicit AsyncTask(PriorityClass priorityClass) : priorityClass(priorityClass) {}
    virtual ~AsyncTask() = default;
    AsyncTask(const AsyncTask&) = delete;
    AsyncTask& operator=(const AsyncTask&) = delete;

    // 0 as soon as possible, 1 least urgent; empty when the job is no longer
    // wanted, which drops it without running.
    virtual std::optional<float> getRelativeDeadline(const PriorityContext& context) = 0;
    virtual void execute() = 0;

    PriorityClass getPriorityClass() const { return priorityClass; }

private:
    PriorityClass priorityClass;
};

// A job made of a function, a fixed relative deadline and a priority class.
class GenericAsyncTask : public AsyncTask {
public:
    GenericAsyncTask(std::function<void()> function, float relativeDeadline, PriorityClass priorityClass);

    std::optional<float> getRelativeDeadline(const PriorityContext& context) override;
    void execute() override;

private:
    std::function<void()> function;
    float relativeDeadline;
};

// The point in a worker's queue that a barrier waits for.
enum class AsyncBarrier : int {
    // The worker's next pick, once the job it runs now (if any) has finished.
    NextPick = 0,
    // The worker's first pick that finds all its queues empty.
    QueuesEmpty = 1,
};
