// A debug-console session on a descriptor the process was handed (one end of
// a socket pair): the engine's console reads its command lines on a thread of
// its own, with the application's commands for looking at the screen.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct PendingScreenshot;

// The application's commands, added to the engine's console:
//   scene            the running screen's class ("transition" while scenes
//                    cross-fade)
//   nodes            every visible node of the running scene, one a line:
//                    "<depth> <class> tag=<t> x=<cx> y=<cy> w=<w> h=<h>
//                    opacity=<o> [text=<label text>]", its box centre and
//                    size in the touch commands' pixels (origin top left);
//                    a label's line goes on after a tab with "textx=<cx>
//                    texty=<cy> textw=<w> texth=<h>", where its text was
//                    laid out (past the box where the text does not fit)
//   screenshot FILE  saves the next frame drawn as a PNG; answers
//                    "screenshot saved", or "screenshot failed" when it
//                    cannot be written, at once while the director is
//                    stopped, or when no frame is drawn within the
//                    session's frame wait (then it is not written later)
// Every answer ends with the console's prompt. No command makes the reading
// thread wait: the answers come from the main thread, in their turn.
class ConsoleSession {
public:
    // Saves the frame just drawn to a PNG file; false on failure.
    using FrameSaver = std::function<bool(const std::string& path)>;

    // The session's end waits this long at most for its peer.
    static constexpr std::chrono::seconds kPeerGiveUp{5};

    explicit ConsoleSession(std::chrono::milliseconds frameWait = std::chrono::seconds(60),
                            std::chrono::milliseconds endWait = kPeerGiveUp);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Whether a console can serve fd (a connected stream socket or a
    // terminal, open for reading and writing); when not, says why on
    // standard error.
    static bool canServe(int fd);
    // Hands fd to the director's console and starts reading it. onClosed
    // runs on the main run loop once the peer has gone (the console closed
    // its descriptor). False, with the reason on standard error, when there
    // is no console or the console cannot serve fd (it serves a connected
    // stream socket or a terminal, open for reading and writing).
    bool start(int fd, std::function<void()> onClosed);
    // Stops reading and waits for the reading thread; pending screenshots
    // fail. What the peer asked before is answered first: with
    // `answerQueuedWork`, the commands' work still queued for the main
    // thread runs now (not while the director purges, whose scene is gone).
    // The answers then go out as the peer takes them; then the descriptor
    // is closed. The peer is given up (what it is still owed is dropped)
    // once the session's end wait has passed since the call, or at once
    // when the host has an end signal (SIGINT or SIGTERM) not yet taken:
    // one that came after the one that ended the run, if one did, also
    // before the call. Main thread.
    void stop(bool answerQueuedWork = true);

    // After a frame is drawn, before it is presented: saves the screenshots
    // asked for and answers them. Main thread.
    void frameDrawn(const FrameSaver& save);
    // True while a screenshot asked for waits for the next frame drawn.
    // Main thread.
    bool waitingForFrame() const { return !_screenshots.empty(); }

private:
    void addCommands();
    // A screenshot asked for: it waits for the next frame drawn. Main thread.
    void addScreenshot(const std::string& path, std::function<void(const std::string&)> answer);
    // Answers a screenshot no longer waiting (and stops its timer).
    void answerScreenshot(PendingScreenshot& shot, bool saved);

    std::chrono::milliseconds _frameWait;
    std::chrono::milliseconds _endWait;
    int _fd = -1;
    std::thread _reader;
    std::vector<std::shared_ptr<PendingScreenshot>> _screenshots;
    // Cleared on stop: work queued to the main thread checks it.
    std::shared_ptr<bool> _alive;
};
