// Shared helpers of the scene-graph tests: a fixture with a fresh director
// per test, and nodes that record what happens to them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Director.h"
#include "foundation/Mat4.h"
#include "scene/Node.h"
#include "scene/ProtectedNode.h"
#include "support/DirectorFixture.h"

namespace gxtest {

using Log = std::vector<std::string>;

// Records lifecycle calls, draws, updates, timer calls and its deletion in a
// shared log as "label.call". The label is separate from the node's name,
// which the search tests use.
template <class Base>
class Recording : public Base {
public:
    Recording(std::string label, Log* log) : _label(std::move(label)), _log(log) {}
    ~Recording() override
    {
        record("deleted");
        if (onDeleted)
            onDeleted();
    }

    void onEnter() override
    {
        record("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        Base::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Base::cleanup();
    }
    using Base::draw;
    void draw(gx::Renderer*, const gx::Mat4& transform, uint32_t flags) override
    {
        record("draw");
        lastDrawTransform = transform;
        lastDrawFlags = flags;
        ++draws;
    }
    void update(float dt) override
    {
        Base::update(dt);
        record("update");
        updateTimes.push_back(dt);
        if (onUpdate) {
            // A copy: the call may delete this node.
            auto call = onUpdate;
            call();
        }
    }
    void tick(float dt)
    {
        record("tick");
        tickTimes.push_back(dt);
        if (onTick) {
            auto call = onTick;
            call();
        }
    }

    // Public access to the protected flag step for the transform tests.
    using Base::processParentFlags;

    const std::string& label() const { return _label; }

    std::function<void()> onUpdate;
    std::function<void()> onTick;
    std::function<void()> onDeleted;
    std::vector<float> updateTimes;
    std::vector<float> tickTimes;
    gx::Mat4 lastDrawTransform;
    uint32_t lastDrawFlags = 0;
    int draws = 0;

private:
    void record(const char* call)
    {
        if (_log)
            _log->push_back(_label + "." + call);
    }

    std::string _label;
    Log* _log;
};

using Probe = Recording<gx::Node>;
using ProtectedProbe = Recording<gx::ProtectedNode>;

// Autoreleased, as a create function makes them.
template <class T = Probe>
T* make(const std::string& label, Log* log = nullptr)
{
    auto* node = new T(label, log);
    node->autorelease();
    return node;
}

// The entries of `log` that end with one of `calls`.
inline Log only(const Log& log, std::initializer_list<const char*> calls)
{
    Log out;
    for (const auto& entry : log) {
        for (const char* call : calls) {
            const std::string suffix = std::string(".") + call;
            if (entry.size() >= suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(entry);
        }
    }
    return out;
}

// Each test gets a fresh director (purged at the end) and a current GL
// context, because the director's frame clears through the renderer.
class SceneGraphTest : public DirectorFixture {
protected:
    Log log;
};

}  // namespace gxtest
