// The asynchronous forms: the work runs on the file worker, the callback once
// on the main thread during a later scheduler pass.
#include "FileUtilsFixture.h"

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "foundation/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace file_utils_async_test {

using namespace std::chrono_literals;

// Drives the callback overloads of the file utilities against a live director. A test starts its
// operations, which return before they answer, then pumps the director's scheduler from its own
// thread until the callbacks have run. Recorders turn each answer into text and write it to a Call
// owned by the test body, so one table can check results of different types. The fixture adds the
// GL context check and the director on top of the base folders, and takes the director down before
// the base destroys the file utilities.
class FileUtilsAsyncTest : public gxtest::FileUtilsFixture {
protected:
    void SetUp() override
    {
        gxtest::FileUtilsFixture::SetUp();
        ASSERT_NE(gxtest::GLTestContext::get(), nullptr) << gxtest::GLTestContext::lastError();
        // Empties the pool before the director is fetched, so objects left in it by earlier work
        // in the process are released outside this test.
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        director = gx::Director::getInstance();
        ASSERT_NE(director, nullptr);
    }

    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed, and then director may still be
        // null.
        if (director != nullptr) {
            // The order runs opposite to SetUp: the director ends and gets one more loop pass, the
            // pool is emptied, and the file singleton goes last.
            director->end();
            director->mainLoop();
        }
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        gxtest::FileUtilsFixture::TearDown();
    }

    // Scheduler passes, as frames would run them, until `done` holds (at
    // most about 5 s).
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The bound counts passes, so an operation that never answers ends in false instead of
        // hanging the run.
        for (int i = 0; i < 5000; ++i) {
            director->getScheduler()->update(0.0f);
            // Asked right after the update, on the same thread, so an answer delivered in this
            // pass is seen without another sleep.
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    // What one callback saw.
    struct Call {
        // Counts calls instead of setting a flag, so a second answer shows up as 2.
        int count = 0;
        // Starts true and is combined with AND, so one call on another thread leaves it false for
        // good. It says something only once count is above 0.
        bool onMainThread = true;
        std::string result;
    };

    // A callback that records its calls into `call` as text.
    template <typename T>
    std::function<void(T)> recorder(Call* call, std::function<std::string(const T&)> describe)
    {
        return [this, call, describe](T value) {
            ++call->count;
            call->onMainThread = call->onMainThread && std::this_thread::get_id() == mainThread;
            call->result = describe(value);
        };
    }

    std::function<void(bool)> boolRecorder(Call* call)
    {
        return recorder<bool>(call, [](const bool& b) { return std::string(b ? "true" : "false"); });
    }

    gx::Director* director = nullptr;
    // Set when the fixture object is constructed, which happens on the thread that later runs the
    // test body and pumps the scheduler.
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(FileUtilsAsyncTest, EveryFormAnswersOnceOnTheMainThread)
{
    // Each operation that removes or renames something gets a file or folder of its own, so no
    // entry of the table depends on what another one did.
    put(package + "a.txt", "hello");
    put(writable + "dir/f", "x");
    put(writable + "doomed/x/y", "x");
    put(writable + "gone.txt", "x");
    put(writable + "r/old", "x");
    put(writable + "full-old", "x");

    struct Op {
        const char* name;
        // Issues the operation with a recorder bound to the given Call; expected is then compared
        // with the text that the recorder stored.
        std::function<void(Call*)> start;
        std::string expected;
    };
    auto sizeText = [](const std::int64_t& n) { return std::to_string(n); };
    auto listText = [](const std::vector<std::string>& files) {
        // Folder order is not fixed, so the names are sorted first. For "dir" that puts "dir/../"
        // before "dir/./", since '.' sorts below '/', and "dir/f" last.
        std::set<std::string> sorted(files.begin(), files.end());
        std::string s;
        for (const std::string& f : sorted) s += f + ";";
        return s;
    };
    gx::ValueMap map;
    map["k"] = gx::Value(1);
    // A none value sits beside a real one: the map is still written, while the vector below,
    // holding nothing but a none value, is refused.
    map["none"] = gx::Value();
    gx::ValueVector vectorWithNone;
    vectorWithNone.push_back(gx::Value());
    const std::string w = writable;

    std::vector<Op> ops = {
        {"getStringFromFile",
         [&](Call* c) {
             fu->getStringFromFile("a.txt", recorder<std::string>(c, [](const std::string& s) { return s; }));
         },
         "hello"},
        {"getDataFromFile",
         [&](Call* c) {
             fu->getDataFromFile("a.txt", recorder<gx::Data>(c, [](const gx::Data& d) {
                                     return std::string(reinterpret_cast<const char*>(d.getBytes()),
                                                        static_cast<size_t>(d.getSize()));
                                 }));
         },
         "hello"},
        {"getStringFromFile, missing",
         [&](Call* c) {
             fu->getStringFromFile("missing.txt", recorder<std::string>(c, [](const std::string& s) { return s; }));
         },
         ""},
        {"writeStringToFile", [&](Call* c) { fu->writeStringToFile(std::string("text"), w + "s.txt", boolRecorder(c)); },
         "true"},
        {"writeDataToFile",
         [&](Call* c) {
             gx::Data d;
             d.copy(reinterpret_cast<const unsigned char*>("data"), 4);
             // The buffer is local to this lambda, which returns before the answer comes, so it is
             // handed over by move.
             fu->writeDataToFile(std::move(d), w + "d.txt", boolRecorder(c));
         },
         "true"},
        {"writeValueMapToFile", [&](Call* c) { fu->writeValueMapToFile(map, w + "m.plist", boolRecorder(c)); },
         "true"},
        {"writeValueVectorToFile",
         [&](Call* c) { fu->writeValueVectorToFile(vectorWithNone, w + "v.plist", boolRecorder(c)); }, "false"},
        {"isFileExist", [&](Call* c) { fu->isFileExist("a.txt", boolRecorder(c)); }, "true"},
        {"isFileExist, missing", [&](Call* c) { fu->isFileExist("missing.txt", boolRecorder(c)); }, "false"},
        {"isDirectoryExist", [&](Call* c) { fu->isDirectoryExist(w + "dir", boolRecorder(c)); }, "true"},
        {"createDirectory", [&](Call* c) { fu->createDirectory(w + "made/deep", boolRecorder(c)); }, "true"},
        {"removeDirectory", [&](Call* c) { fu->removeDirectory(w + "doomed", boolRecorder(c)); }, "true"},
        {"removeFile", [&](Call* c) { fu->removeFile(w + "gone.txt", boolRecorder(c)); }, "true"},
        {"renameFile in a folder", [&](Call* c) { fu->renameFile(w + "r/", "old", "new", boolRecorder(c)); },
         "true"},
        {"renameFile by paths", [&](Call* c) { fu->renameFile(w + "full-old", w + "full-new", boolRecorder(c)); },
         "true"},
        {"getFileSize", [&](Call* c) { fu->getFileSize("a.txt", recorder<std::int64_t>(c, sizeText)); }, "5"},
        {"getFileSize, missing", [&](Call* c) { fu->getFileSize("missing.txt", recorder<std::int64_t>(c, sizeText)); },
         "0"},
        {"listFilesAsync",
         [&](Call* c) { fu->listFilesAsync(w + "dir", recorder<std::vector<std::string>>(c, listText)); },
         w + "dir/../;" + w + "dir/./;" + w + "dir/f;"},
        {"listFilesRecursivelyAsync",
         [&](Call* c) { fu->listFilesRecursivelyAsync(w + "dir", recorder<std::vector<std::string>>(c, listText)); },
         w + "dir/f;"},
    };

    // Sized once, before anything starts: each recorder holds the address of its element, and
    // growing the vector later would leave those pointers dangling.
    std::vector<Call> calls(ops.size());
    for (size_t i = 0; i < ops.size(); ++i) {
        ops[i].start(&calls[i]);
        // Nothing has pumped the scheduler yet, so the count must be 0 even if the worker has
        // already finished.
        EXPECT_EQ(calls[i].count, 0) << ops[i].name << " answered before returning";
    }
    ASSERT_TRUE(pumpUntil([&] {
        for (const Call& c : calls)
            if (c.count == 0) return false;
        return true;
    }));
    // Twenty further passes give a surplus callback time to arrive. Without them the check for
    // exactly 1 could pass before a second answer came in.
    for (int i = 0; i < 20; ++i) {
        director->getScheduler()->update(0.0f);
        std::this_thread::sleep_for(1ms);
    }
    for (size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(calls[i].count, 1) << ops[i].name;
        EXPECT_TRUE(calls[i].onMainThread) << ops[i].name;
        EXPECT_EQ(calls[i].result, ops[i].expected) << ops[i].name;
    }

    EXPECT_EQ(read(w + "s.txt"), "text");
    EXPECT_EQ(read(w + "d.txt"), "data");
    // Two keys went in and one comes back: the none value is left out of the file.
    EXPECT_EQ(fu->getValueMapFromFile(w + "m.plist").size(), 1u);
    // The refused write must leave no file behind, not even an empty one.
    EXPECT_FALSE(exists(w + "v.plist"));
    EXPECT_TRUE(fu->isDirectoryExist(w + "made/deep"));
    EXPECT_FALSE(exists(w + "doomed"));
    EXPECT_FALSE(exists(w + "gone.txt"));
    EXPECT_TRUE(exists(w + "r/new"));
    EXPECT_TRUE(exists(w + "full-new"));
}

// Ten writes go to one path without waiting in between. The answers must come back as 0 to 9, and
// the file must hold "9", the content queued last.
TEST_F(FileUtilsAsyncTest, OperationsRunInTheOrderQueued)
{
    const std::string path = writable + "order.txt";
    std::vector<int> answered;
    for (int i = 0; i < 10; ++i)
        fu->writeStringToFile(std::to_string(i), path, [&answered, i](bool ok) {
            EXPECT_TRUE(ok);
            // No lock is needed, since the callbacks run on the thread that pumps; i is captured
            // by value, so each answer keeps its own number.
            answered.push_back(i);
        });
    ASSERT_TRUE(pumpUntil([&] { return answered.size() == 10; }));
    EXPECT_EQ(answered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(read(path), "9");
}

}  // namespace file_utils_async_test
