#include "ios/ConsoleSession.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "foundation/Console.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/StringUtils.h"
#include "host/EndSignals.h"
#include "host/RunLoop.h"
#include "platform/GLView.h"
#include "scene/Node.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "text/Label.h"
#include "ui/extension/ScrollView.h"

struct PendingScreenshot {
    std::string path;
    gx::Console::Answer answer;
    // Fails the shot when no frame comes in time.
    host::RunLoop::Id timer = 0;
};

namespace {

gx::Console* engineConsole()
{
    return dynamic_cast<gx::Console*>(gx::getLogConsole());
}

std::string className(const gx::Ref& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

// Where a point of the design (y up) lands in the view's pixels (origin top
// left), as the touch commands take them.
gx::Vec2 toViewPixels(const gx::GLView& view, const gx::Vec2& design)
{
    const gx::Rect& viewport = view.getViewportRect();
    const float height = view.getDesignResolutionSize().height;
    return gx::Vec2(viewport.origin.x + design.x * view.getScaleX(),
                    viewport.origin.y + (height - design.y) * view.getScaleY());
}

// A rectangle of a node's own space in the view's pixels: centre and size.
struct ViewBox {
    float x, y, w, h;
};

ViewBox toViewBox(const gx::GLView& view, const gx::Node& node, const gx::Rect& local)
{
    const float x0 = local.origin.x, y0 = local.origin.y;
    const float x1 = x0 + local.size.width, y1 = y0 + local.size.height;
    const gx::Vec2 corners[4] = {node.convertToWorldSpace(gx::Vec2(x0, y0)), node.convertToWorldSpace(gx::Vec2(x1, y0)),
                                 node.convertToWorldSpace(gx::Vec2(x0, y1)),
                                 node.convertToWorldSpace(gx::Vec2(x1, y1))};
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const gx::Vec2& corner : corners) {
        const gx::Vec2 p = toViewPixels(view, corner);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {(left + right) / 2, (top + bottom) / 2, right - left, bottom - top};
}

const char* scrollDirection(gx::extension::ScrollView::Direction direction)
{
    switch (direction) {
    case gx::extension::ScrollView::Direction::HORIZONTAL:
        return "horizontal";
    case gx::extension::ScrollView::Direction::VERTICAL:
        return "vertical";
    case gx::extension::ScrollView::Direction::BOTH:
        return "both";
    default:
        return "none";
    }
}

// One line per visible node: depth, class, tag, box and opacity; a label
// adds its text and, after a tab, where its lines were laid out (which
// reaches past the box where the text does not fit it); a sprite adds,
// after a tab, where its picture is drawn (its frame without the empty
// margins the sheet trimmed, inside the box); a scroll view that clips its
// content adds, after a tab, the area it shows (its view size at its place;
// its box is its content's size) and the directions it scrolls in.
void describeVisible(const gx::GLView& view, gx::Node* node, int depth, std::string* out)
{
    if (!node->isVisible())
        return;
    const gx::Size& size = node->getContentSize();
    const ViewBox box = toViewBox(view, *node, gx::Rect(0, 0, size.width, size.height));
    *out +=
        gx::StringUtils::format("%d %s tag=%d x=%.1f y=%.1f w=%.1f h=%.1f opacity=%d", depth, className(*node).c_str(),
                                node->getTag(), box.x, box.y, box.w, box.h, node->getDisplayedOpacity());
    if (auto* label = dynamic_cast<gx::Label*>(node)) {
        std::string text = label->getString();
        for (char& c : text)
            if (c == '\n' || c == '\t')
                c = ' ';
        const ViewBox lines = toViewBox(view, *node, label->getTextRect());
        *out += " text=" + text +
                gx::StringUtils::format("\ttextx=%.1f texty=%.1f textw=%.1f texth=%.1f", lines.x, lines.y, lines.w,
                                        lines.h);
    } else if (auto* sprite = dynamic_cast<gx::Sprite*>(node)) {
        const ViewBox drawn =
            toViewBox(view, *node, gx::Rect(sprite->getOffsetPosition(), sprite->getTextureRect().size));
        *out += gx::StringUtils::format("\tdrawnx=%.1f drawny=%.1f drawnw=%.1f drawnh=%.1f", drawn.x, drawn.y,
                                        drawn.w, drawn.h);
    } else if (auto* scroll = dynamic_cast<gx::extension::ScrollView*>(node); scroll && scroll->isClippingToBounds()) {
        const ViewBox shown = toViewBox(view, *node, gx::Rect(gx::Vec2::ZERO, scroll->getViewSize()));
        *out += gx::StringUtils::format("\tviewx=%.1f viewy=%.1f vieww=%.1f viewh=%.1f scrolls=%s", shown.x, shown.y,
                                        shown.w, shown.h, scrollDirection(scroll->getDirection()));
    }
    *out += "\n";
    for (gx::Node* child : node->getChildren())
        describeVisible(view, child, depth + 1, out);
}

std::string runningSceneName()
{
    gx::Scene* scene = gx::Director::getInstance()->getRunningScene();
    if (!scene)
        return "none\n";
    if (dynamic_cast<gx::TransitionScene*>(scene))
        return "transition\n";
    return className(*scene) + "\n";
}

std::string visibleNodes()
{
    gx::Director* director = gx::Director::getInstance();
    gx::Scene* scene = director->getRunningScene();
    gx::GLView* view = director->getOpenGLView();
    std::string out;
    if (scene && view)
        describeVisible(*view, scene, 0, &out);
    return out + "end of nodes\n";
}

// What moves by itself in a node and below it, hidden nodes too (a wait
// before a Show): the animations that end, and those that go on for ever (a
// blink, fireworks). An action repeated for ever goes on; any other ends,
// unless its node is paused (it waits with it). A particle system that
// emits for ever goes on once its first particles have lived their
// longest: until then its burst still grows, and a system that stops
// emitting ends with its last particle.
void countAnimations(gx::Node* node, int* ending, int* forever)
{
    if (gx::ActionManager* manager = node->getActionManager())
        for (gx::Action* action : manager->getUnpausedActionsInTarget(node))
            ++*(dynamic_cast<gx::RepeatForever*>(action) ? forever : ending);
    if (const auto* particles = dynamic_cast<const gx::ParticleSystem*>(node)) {
        const bool grown = particles->getElapsed() >= particles->getLife() + particles->getLifeVar();
        if (particles->isEmitting() && particles->getDuration() == gx::ParticleSystem::DURATION_INFINITY && grown)
            ++*forever;
        else if (particles->isEmitting() || particles->getParticleCount() > 0)
            ++*ending;
    }
    for (gx::Node* child : node->getChildren())
        countAnimations(child, ending, forever);
}

std::string runningAnimations()
{
    int ending = 0, forever = 0;
    if (gx::Scene* scene = gx::Director::getInstance()->getRunningScene())
        countAnimations(scene, &ending, &forever);
    return gx::StringUtils::format("ending %d forever %d\n", ending, forever);
}

}  // namespace

ConsoleSession::ConsoleSession(std::chrono::milliseconds frameWait, std::chrono::milliseconds endWait)
    : _frameWait(frameWait), _endWait(endWait)
{
}

ConsoleSession::~ConsoleSession()
{
    stop();
}

namespace {

void refuse(int fd, const std::string& whyNot)
{
    std::fprintf(stderr,
                 "--console %d: descriptor %d %s; the console serves a connected stream socket or a terminal, open "
                 "for reading and writing\n",
                 fd, fd, whyNot.c_str());
}

}  // namespace

bool ConsoleSession::canServe(int fd)
{
    const std::string whyNot = gx::Console::whyNotAPeer(fd);
    if (!whyNot.empty())
        refuse(fd, whyNot);
    return whyNot.empty();
}

bool ConsoleSession::start(int fd, std::function<void()> onClosed)
{
    gx::Console* console = engineConsole();
    if (!console) {
        gx::log("ConsoleSession: no console session on descriptor %d", fd);
        return false;
    }
    // The peer has gone once the console closed its descriptor: after the
    // answers to the commands it sent before leaving.
    std::string whyNot;
    if (!console->addClient(fd, [onClosed] { host::RunLoop::main().post(onClosed); }, &whyNot)) {
        refuse(fd, whyNot);
        return false;
    }
    _fd = fd;
    _alive = std::make_shared<bool>(true);
    addCommands();
    _reader = std::thread([console, fd] {
        while (console->parseCommand(fd)) {
        }
    });
    return true;
}

void ConsoleSession::stop(bool answerQueuedWork)
{
    if (!_reader.joinable())
        return;
    const auto began = std::chrono::steady_clock::now();
    _alive.reset();
    std::vector<std::shared_ptr<PendingScreenshot>> shots;
    shots.swap(_screenshots);
    for (auto& shot : shots)
        answerScreenshot(*shot, false);
    gx::Console* console = engineConsole();
    // Wakes the reader out of its read, or out of its wait for a peer that
    // does not read its answers: no more commands are taken.
    if (console)
        console->stopReadingClient(_fd);
    _reader.join();
    if (!console)
        return;
    // The signal that ended the run, if one did, was taken by the run loop's
    // event pump: one more, whenever it came, cuts the end short.
    bool signalled = false;
    const auto cutShort = [&signalled] { return signalled || (signalled = host::takeEndSignal()); };
    const auto spent = [began] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    };
    // What was asked before the end is answered: the work of the commands
    // read so far (what is left of it once the end's time is up or a signal
    // came is dropped), and the log lines kept for the peer.
    gx::Director* director = gx::Director::getInstanceIfMade();
    if (answerQueuedWork && director)
        director->getScheduler()->runFunctionsWhilePaused(
            [&] { return cutShort() || spent() >= _endWait; });
    console->sendDebugMessages();
    console->closeClientAfterAnswers(_fd, std::max(_endWait - spent(), std::chrono::milliseconds(0)), cutShort);
}

void ConsoleSession::frameDrawn(const FrameSaver& save)
{
    std::vector<std::shared_ptr<PendingScreenshot>> shots;
    shots.swap(_screenshots);
    for (auto& shot : shots)
        answerScreenshot(*shot, save(shot->path));
}

void ConsoleSession::addScreenshot(const std::string& path, std::function<void(const std::string&)> answer)
{
    // A stopped director draws no frame to take.
    if (gx::Director::getInstance()->isAnimationStopped()) {
        answer("screenshot failed\n");
        return;
    }
    auto shot = std::make_shared<PendingScreenshot>();
    shot->path = path;
    shot->answer = std::move(answer);
    std::weak_ptr<bool> alive = _alive;
    const double seconds = std::chrono::duration<double>(_frameWait).count();
    shot->timer = host::RunLoop::main().addTimer(seconds, [this, alive, shot] {
        // Frames stopped: the shot fails now and is never taken later.
        auto waiting = std::find(_screenshots.begin(), _screenshots.end(), shot);
        if (!alive.lock() || waiting == _screenshots.end())
            return;
        _screenshots.erase(waiting);
        shot->timer = 0;
        answerScreenshot(*shot, false);
    });
    _screenshots.push_back(shot);
}

void ConsoleSession::answerScreenshot(PendingScreenshot& shot, bool saved)
{
    if (shot.timer)
        host::RunLoop::main().cancelTimer(shot.timer);
    shot.timer = 0;
    shot.answer(saved ? "screenshot saved\n" : "screenshot failed\n");
}

void ConsoleSession::addCommands()
{
    gx::Console* console = engineConsole();
    std::weak_ptr<bool> alive = _alive;
    console->addCommand({"scene",
                         "The running screen's class. Args: [ ]",
                         [console](int fd, const std::string&) {
                             console->runOnMainThread(
                                 fd, [](int peer) { gx::Console::sendText(peer, runningSceneName()); });
                         },
                         {}});
    console->addCommand({"nodes",
                         "Every visible node of the running scene with its place in pixels. Args: [ ]",
                         [console](int fd, const std::string&) {
                             console->runOnMainThread(fd,
                                                      [](int peer) { gx::Console::sendText(peer, visibleNodes()); });
                         },
                         {}});
    console->addCommand({"animations",
                         "What moves by itself in the running scene: how many animations end and how many go on "
                         "for ever. Args: [ ]",
                         [console](int fd, const std::string&) {
                             console->runOnMainThread(
                                 fd, [](int peer) { gx::Console::sendText(peer, runningAnimations()); });
                         },
                         {}});
    console->addCommand({"screenshot",
                         "Save the next frame as a PNG file. Args: [file]",
                         [this, console, alive](int fd, const std::string& args) {
                             if (args.empty()) {
                                 gx::Console::sendText(fd, "screenshot: invalid arguments.\n");
                                 return;
                             }
                             // Answered once a frame is drawn (or none came
                             // in time); later commands are read meanwhile.
                             gx::Console::Answer answer = console->answerLater(fd);
                             gx::Console::performInMainThread([this, alive, answer, path = args] {
                                 if (alive.lock())
                                     addScreenshot(path, answer);
                                 else
                                     answer("screenshot failed\n");
                             });
                         },
                         {}});
}
