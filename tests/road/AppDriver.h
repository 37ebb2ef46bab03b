// The application as built, started headless in a process of its own and
// driven the way a learner would, through injected touches only: the test
// holds one end of a socket pair whose other end the application serves its
// debug console on (--console). Screens are read back by their scene, their
// visible nodes and their pixels (screenshots of the frames drawn).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace gx {
class Image;
}

namespace roadtest {

// One visible node of the running scene: its box in the view's pixels
// (origin top left), centre and size.
struct NodeInfo {
    int depth = 0;
    std::string type;  // its class, such as "gx::Sprite"
    int tag = 0;
    float x = 0, y = 0, w = 0, h = 0;
    int opacity = 0;
    std::string text;  // a label's text
    int parent = -1;   // index of the parent in the list
    // A label's laid-out text, centre and size like the box; it reaches
    // past the box where the text does not fit. All 0 when not given.
    float textX = 0, textY = 0, textW = 0, textH = 0;
    // Where a sprite's picture is drawn (its frame without the margins the
    // sheet trimmed), centre and size like the box. All 0 when not given.
    float drawnX = 0, drawnY = 0, drawnW = 0, drawnH = 0;
    // The area a scroll view that clips its content shows (its view size at
    // its place), centre and size like the box, and whether it scrolls
    // across and up and down. All 0 and false when not given.
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    bool scrollsX = false, scrollsY = false;
};

class Nodes {
public:
    explicit Nodes(std::vector<NodeInfo> list = {}) : _list(std::move(list)) {}
    const std::vector<NodeInfo>& all() const { return _list; }
    // The first node that matches, or null.
    const NodeInfo* find(const std::function<bool(const NodeInfo&)>& match) const;
    // Nodes with that tag whose centre lies in the screen of w x h pixels.
    const NodeInfo* onScreen(int tag, float width, float height, const std::string& type = std::string()) const;
    // The label whose text equals `text`, or contains it with `part`.
    const NodeInfo* label(const std::string& text, bool part = false) const;
    // Every label text, one a line (for failure messages).
    std::string texts() const;
    // The parent of a node of the list, or null.
    const NodeInfo* parent(const NodeInfo& node) const;
    // The class of the scene the nodes are of (the first node): read with
    // them, it cannot belong to another screen than they do.
    std::string scene() const;

private:
    std::vector<NodeInfo> _list;
};

class AppDriver {
public:
    static constexpr double kAnswerWait = 180;

    struct Launch {
        int width = 1334;
        int height = 750;
        std::string folder;        // preferences, writable and cache folders go below it
        std::string hostSettings;  // GX_HOST_SETTINGS, when not empty
        std::string language = "en_US.UTF-8";
    };

    AppDriver() = default;
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // Starts the application; false when it could not be started.
    bool start(const Launch& launch);
    // Closes the console, which ends the run, and waits for the process:
    // its exit status, or -1 when it did not end by itself in time.
    int quit();
    bool running() const { return _pid > 0; }

    // Sends one command line and returns its answer, up to the prompt;
    // empty when none came within `seconds`. The application answers a
    // command that waits for its main thread once that thread gets to it
    // (a screenshot: within a minute): the default waits well past that.
    std::string command(const std::string& line, double seconds = kAnswerWait);

    // The running screen's class ("transition" while scenes cross-fade).
    std::string scene();
    // Polls until the running screen is `name`; false when it is not after
    // `seconds`.
    bool waitForScene(const std::string& name, double seconds = 60);
    Nodes nodes();
    // Polls the visible nodes until `ready` holds; false after `seconds`.
    // A read that found no node at all is not given to `ready`.
    bool waitForNodes(const std::function<bool(const Nodes&)>& ready, double seconds, Nodes* last = nullptr);
    // Polls until the running screen's animations have ended (the console's
    // "animations" answers "ending 0"): no move, fade, ring's fill or wait
    // before one under way, no burst of particles that still grows or dies
    // out; what goes on for ever (a marker's blink, fireworks) goes on.
    // False, with the last answer in `last`, when they have not after
    // `seconds`.
    bool waitForRest(double seconds, std::string* last = nullptr);

    // A tap at a point in the view's pixels, or at a node's centre.
    void tap(float x, float y);
    void tap(const NodeInfo& node) { tap(node.x, node.y); }
    void swipe(float x1, float y1, float x2, float y2);

    // Saves the next frame drawn to `path` and reads it into `image`; asks
    // again while the application answers that no frame came in time.
    bool screenshot(const std::string& path, gx::Image* image);

    const Launch& launch() const { return _launch; }

private:
    Launch _launch;
    pid_t _pid = -1;
    int _socket = -1;
    std::string _pending;  // bytes read past the last answer
    // Commands sent and answers read since the start: an answer that comes
    // after its command's wait has ended belongs to no later command.
    long _asked = 0;
    long _answered = 0;
};

// Polls `condition` every 50 ms until it holds or `seconds` pass.
bool eventually(const std::function<bool()>& condition, double seconds);

}  // namespace roadtest
