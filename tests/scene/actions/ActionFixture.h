// Shared helpers of the action tests: an action manager of the test's own,
// stepped with fixed frame times, a target node, an action that records its
// updates, and a capture of the log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scene/SceneGraphFixture.h"
#include "support/LogCapture.h"
#include "foundation/StringUtils.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"

namespace gxtest {

// An interval action that records "name@t" for each update (t with up to
// three decimals), "name.stop" and "name.deleted".
class Recorder : public gx::ActionInterval {
public:
    static Recorder* create(std::string name, Log* log, float duration = 1.0f)
    {
        auto* action = new Recorder(std::move(name), log);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    ~Recorder() override { _log->push_back(_name + ".deleted"); }

    void update(float t) override
    {
        _log->push_back(_name + "@" + gx::StringUtils::format("%g", static_cast<double>(t)));
        times.push_back(t);
        if (onUpdate) {
            auto call = onUpdate;  // may delete this action
            call();
        }
    }
    void stop() override
    {
        _log->push_back(_name + ".stop");
        ActionInterval::stop();
    }
    Recorder* clone() const override { return create(_name, _log, _duration); }
    Recorder* reverse() const override { return create(_name + "'", _log, _duration); }

    std::function<void()> onUpdate;
    std::vector<float> times;

private:
    Recorder(std::string name, Log* log) : _name(std::move(name)), _log(log) {}

    std::string _name;
    Log* _log;
};

// A fresh action manager and one target node per test. Frames are stepped
// through the manager directly, with fixed times.
class ActionTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        manager = new gx::ActionManager();
        node = make("node", &log);
        node->retain();
    }

    void TearDown() override
    {
        // Nodes pointed at this manager retain it while it holds them.
        manager->removeAllActions();
        manager->release();
        node->release();
        SceneGraphTest::TearDown();
    }

    // Starts `action` on `target` (the fixture's node by default), not
    // paused.
    template <class T>
    T* run(T* action, gx::Node* target = nullptr)
    {
        manager->addAction(action, target ? target : node, false);
        return action;
    }

    // One pass of the manager per frame time.
    void step(std::initializer_list<float> dts)
    {
        for (float dt : dts)
            manager->update(dt);
    }
    void step(float dt = 0.25f) { manager->update(dt); }

    // A callback that appends `entry` to the log.
    gx::CallFunc* note(const std::string& entry)
    {
        return gx::CallFunc::create([this, entry] { log.push_back(entry); });
    }

    gx::ActionManager* manager = nullptr;
    Probe* node = nullptr;
    // What Recorders write; it outlives the actions left in the release pool.
    Log steps;
};

}  // namespace gxtest
