// Work off the main thread: three worker threads, each running its own queue
// of tasks in order, whose completions come back on the main thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace gx {

class Scheduler;

class BackgroundTaskQueue {
public:
    // Task kinds, one worker each. File operations run on FILE_TASKS.
    static constexpr int FILE_TASKS = 0;
    static constexpr int WORKER_COUNT = 3;

    // The process-wide queue, created on first use with the director's
    // scheduler (call it first on the main thread). Null when it cannot be
    // allocated.
    static BackgroundTaskQueue* getInstance();
    // Stops the workers (2, 1, 0) and deletes the queue; nothing when none.
    static void destroyInstance();

    // Starts the three workers. Completions are handed to `scheduler`'s
    // main-thread queue; the queue retains it.
    explicit BackgroundTaskQueue(Scheduler* scheduler);
    // Stops the workers in order 2, 1, 0: waiting tasks are dropped, a
    // running one finishes and still reports, and work it queues meanwhile
    // (on any worker) is dropped.
    ~BackgroundTaskQueue();

    BackgroundTaskQueue(const BackgroundTaskQueue&) = delete;
    BackgroundTaskQueue& operator=(const BackgroundTaskQueue&) = delete;

    // Queues `task` on the worker of `kind` (0 to 2). Once it has run,
    // callback(parameter) runs on the main thread at the end of a later
    // scheduler pass. Dropped without a call when the worker is stopped or
    // the kind is out of range. Callable from any thread.
    void enqueue(int kind, const std::function<void(void*)>& callback, void* parameter,
                 const std::function<void()>& task);

private:
    class Worker {
    public:
        explicit Worker(Scheduler* scheduler);
        // Stops, then waits for the thread to end.
        ~Worker();

        // Drops the waiting tasks and new ones from now on, and lets the
        // thread end once its running task is done. Does not wait.
        void stop();
        // Waits for the thread to end.
        void join();

        void enqueue(const std::function<void(void*)>& callback, void* parameter, const std::function<void()>& task);

    private:
        struct Completion {
            std::function<void(void*)> callback;
            void* parameter = nullptr;
        };

        void run();

        Scheduler* _scheduler;
        std::queue<std::function<void()>> _tasks;
        std::queue<Completion> _completions;  // in step with _tasks
        std::mutex _mutex;
        std::condition_variable _condition;
        bool _stop = false;
        std::thread _thread;  // started last, once the rest exists
    };

    Scheduler* _scheduler;
    Worker* _workers[WORKER_COUNT] = {};
};

}  // namespace gx
