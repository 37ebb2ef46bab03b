/*
 * Runs tasks on one thread per task kind and hands their callbacks to the scheduler. The queue
 * picks a worker by kind; that worker's loop takes its oldest task with the matching completion,
 * runs the task, then posts the callback. Each worker guards its two queues and stop flag with its
 * own mutex, so tasks of one kind run in order while different kinds may overlap. Shutdown has to
 * stop all workers, join them all and only then delete them.
 */
#include "foundation/BackgroundTaskQueue.h"

#include <new>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "foundation/Scheduler.h"

namespace gx {

namespace {
BackgroundTaskQueue* s_instance = nullptr;
}  // namespace

BackgroundTaskQueue* BackgroundTaskQueue::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) BackgroundTaskQueue(Director::getInstance()->getScheduler());
    return s_instance;
}

void BackgroundTaskQueue::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

namespace {
// The director's reset destroys the queue (PurgeRegistry): a new director
// gets one that hands results to its own scheduler.
const PurgeRegistration s_purgeBackgroundTaskQueue(PurgeStage::Foundation, &BackgroundTaskQueue::destroyInstance);
}  // namespace

BackgroundTaskQueue::BackgroundTaskQueue(Scheduler* scheduler) : _scheduler(scheduler)
{
    // The workers keep this pointer without retaining it, so the reference is taken before their
    // threads start and given back after they have ended.
    _scheduler->retain();
    for (auto& worker : _workers)
        worker = new Worker(_scheduler);
}

BackgroundTaskQueue::~BackgroundTaskQueue()
{
    // Every worker stops, and every thread ends, before any worker goes
    // away: a task still running may queue work on another worker, which is
    // then dropped.
    for (int i = WORKER_COUNT - 1; i >= 0; --i)
        _workers[i]->stop();
    for (int i = WORKER_COUNT - 1; i >= 0; --i)
        _workers[i]->join();
    for (int i = WORKER_COUNT - 1; i >= 0; --i) {
        delete _workers[i];
        _workers[i] = nullptr;
    }
    _scheduler->release();
}

void BackgroundTaskQueue::enqueue(int kind, const std::function<void(void*)>& callback, void* parameter,
                                  const std::function<void()>& task)
{
    if (kind < 0 || kind >= WORKER_COUNT) {
        log("BackgroundTaskQueue: no worker for task kind %d; task dropped", kind);
        return;
    }
    _workers[kind]->enqueue(callback, parameter, task);
}

BackgroundTaskQueue::Worker::Worker(Scheduler* scheduler) : _scheduler(scheduler)
{
    _thread = std::thread(&Worker::run, this);
}

BackgroundTaskQueue::Worker::~Worker()
{
    // Both calls are harmless repeats when the queue's destructor has already made them: the
    // queues are empty and the thread is no longer joinable.
    stop();
    join();
}

void BackgroundTaskQueue::Worker::join()
{
    if (_thread.joinable())
        _thread.join();
}

void BackgroundTaskQueue::Worker::stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the mutex, so a worker that has just found nothing to do cannot miss the
        // notification before it sleeps.
        _stop = true;
        _tasks = {};
        _completions = {};
    }
    _condition.notify_all();
}

void BackgroundTaskQueue::Worker::enqueue(const std::function<void(void*)>& callback, void* parameter,
                                          const std::function<void()>& task)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop)
            return;
        // Both pushes share one lock, so the two fronts belong to the same task whenever run()
        // pops them.
        _tasks.push(task);
        _completions.push(Completion{callback, parameter});
    }
    _condition.notify_one();
}

void BackgroundTaskQueue::Worker::run()
{
    for (;;) {
        std::function<void()> task;
        Completion completion;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            // An empty queue here means that _stop ended the wait. Since stop() clears the queues
            // and enqueue() then refuses work, nothing more can arrive.
            if (_tasks.empty())
                return;
            task = std::move(_tasks.front());
            _tasks.pop();
            completion = std::move(_completions.front());
            _completions.pop();
        }

        // Runs without the lock, so a task may enqueue on its own worker without deadlocking.
        task();

        // The lambda owns the callback and holds no pointer to the worker, which may be deleted
        // before the scheduler runs it.
        _scheduler->performFunctionInGxThread(
            [callback = std::move(completion.callback), parameter = completion.parameter] { callback(parameter); });
    }
}

}  // namespace gx
