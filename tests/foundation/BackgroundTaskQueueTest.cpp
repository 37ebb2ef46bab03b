#include "foundation/BackgroundTaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Scheduler.h"

namespace background_task_queue_test {

using gx::BackgroundTaskQueue;
using namespace std::chrono_literals;

// A one-way latch a task can wait on, with a time limit so a broken queue
// fails the test instead of hanging it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _condition.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, 5s, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _open = false;
};

class BackgroundTaskQueueTest : public ::testing::Test {
protected:
    ~BackgroundTaskQueueTest() override
    {
        delete queue;
        scheduler->release();
    }

    // Runs scheduler passes, as the frame loop would, until `done` holds
    // (at most about 5 s).
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000; ++i) {
            scheduler->update(0.0f);
            if (done())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    gx::Scheduler* scheduler = new gx::Scheduler();
    BackgroundTaskQueue* queue = new BackgroundTaskQueue(scheduler);
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(BackgroundTaskQueueTest, TasksOfOneKindRunInOrderAndReportOnTheMainThread)
{
    constexpr int kTasks = 20;
    std::mutex mutex;
    std::vector<int> ran;  // guarded by mutex
    std::vector<std::thread::id> taskThreads(kTasks);
    std::vector<int> completed;  // main thread only
    bool callbackOffMainThread = false;
    int values[kTasks];

    for (int i = 0; i < kTasks; ++i) {
        values[i] = i;
        queue->enqueue(
            BackgroundTaskQueue::FILE_TASKS,
            [&](void* parameter) {
                if (std::this_thread::get_id() != mainThread)
                    callbackOffMainThread = true;
                completed.push_back(*static_cast<int*>(parameter));
            },
            &values[i],
            [&, i] {
                taskThreads[i] = std::this_thread::get_id();
                std::lock_guard<std::mutex> lock(mutex);
                ran.push_back(i);
            });
    }

    ASSERT_TRUE(pumpUntil([&] { return completed.size() == size_t(kTasks); }));
    std::vector<int> expected(kTasks);
    for (int i = 0; i < kTasks; ++i)
        expected[i] = i;
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(ran, expected);
    }
    EXPECT_EQ(completed, expected);
    EXPECT_FALSE(callbackOffMainThread);
    for (const auto& id : taskThreads) {
        EXPECT_NE(id, mainThread);
        EXPECT_EQ(id, taskThreads[0]);  // one worker for the kind
    }
}

TEST_F(BackgroundTaskQueueTest, CallbackWaitsForASchedulerPass)
{
    Gate taskDone;
    bool called = false;
    queue->enqueue(
        0, [&](void*) { called = true; }, nullptr, [&] { taskDone.open(); });
    ASSERT_TRUE(taskDone.wait());
    std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(called);  // the task ran, but no pass has run yet
    ASSERT_TRUE(pumpUntil([&] { return called; }));
}

TEST_F(BackgroundTaskQueueTest, KindsRunInParallel)
{
    // The task of kind 1 can only finish once the task of kind 2 has run:
    // with one thread for both this would time out.
    Gate secondRan;
    std::atomic<bool> firstSawSecond{false};
    int callbacks = 0;
    queue->enqueue(
        1, [&](void*) { ++callbacks; }, nullptr, [&] { firstSawSecond = secondRan.wait(); });
    queue->enqueue(
        2, [&](void*) { ++callbacks; }, nullptr, [&] { secondRan.open(); });
    ASSERT_TRUE(pumpUntil([&] { return callbacks == 2; }));
    EXPECT_TRUE(firstSawSecond);
}

TEST_F(BackgroundTaskQueueTest, DestroyingDropsWaitingTasksButReportsTheRunningOne)
{
    Gate started, release;
    std::atomic<bool> deleting{false};
    std::atomic<int> laterTasksRan{0};
    std::vector<std::string> callbacks;

    queue->enqueue(
        0, [&](void*) { callbacks.push_back("running"); }, nullptr,
        [&] {
            started.open();
            release.wait();
        });
    for (int i = 0; i < 3; ++i)
        queue->enqueue(
            0, [&](void*) { callbacks.push_back("waiting"); }, nullptr, [&] { ++laterTasksRan; });
    ASSERT_TRUE(started.wait());

    // Let the running task end only once the queue is being destroyed.
    std::thread releaser([&] {
        while (!deleting.load())
            std::this_thread::yield();
        // Long enough for the destructor to have asked the workers to stop,
        // also on a loaded machine.
        std::this_thread::sleep_for(50ms);
        release.open();
    });
    deleting = true;
    delete queue;
    queue = nullptr;
    releaser.join();

    EXPECT_EQ(laterTasksRan.load(), 0);
    scheduler->update(0.0f);
    scheduler->update(0.0f);
    EXPECT_EQ(callbacks, std::vector<std::string>{"running"});
}

TEST_F(BackgroundTaskQueueTest, WorkQueuedByARunningTaskDuringDestructionIsDropped)
{
    Gate started, release;
    std::atomic<bool> deleting{false};
    std::atomic<int> droppedRan{0};
    std::vector<std::string> callbacks;

    queue->enqueue(
        0, [&](void*) { callbacks.push_back("running"); }, nullptr,
        [&] {
            started.open();
            release.wait();
            // The queue is being destroyed: the other workers are stopping
            // or stopped, and this one too.
            for (int kind : {2, 1, 0})
                queue->enqueue(
                    kind, [&](void*) { callbacks.push_back("dropped"); }, nullptr, [&] { ++droppedRan; });
        });
    ASSERT_TRUE(started.wait());

    std::thread releaser([&] {
        while (!deleting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms);
        release.open();
    });
    BackgroundTaskQueue* dying = queue;
    deleting = true;
    delete dying;
    releaser.join();
    queue = nullptr;

    EXPECT_EQ(droppedRan.load(), 0);
    scheduler->update(0.0f);
    scheduler->update(0.0f);
    EXPECT_EQ(callbacks, std::vector<std::string>{"running"});
}

TEST_F(BackgroundTaskQueueTest, UnknownKindIsDropped)
{
    bool ran = false;
    bool sentinel = false;
    queue->enqueue(
        3, [&](void*) { ran = true; }, nullptr, [&] { ran = true; });
    queue->enqueue(
        -1, [&](void*) { ran = true; }, nullptr, [&] { ran = true; });
    queue->enqueue(
        0, [&](void*) { sentinel = true; }, nullptr, [] {});
    ASSERT_TRUE(pumpUntil([&] { return sentinel; }));
    delete queue;
    queue = nullptr;
    scheduler->update(0.0f);
    EXPECT_FALSE(ran);
}

}  // namespace background_task_queue_test
