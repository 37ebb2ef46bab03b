// The engine's debug console: a table of text commands for remote debugging,
// and the receiver of every logged line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Ref.h"

namespace gx {

namespace detail {
class ConsolePeers;
struct ConsoleAnswer;
}  // namespace detail

// The director makes one console and hands it to the log (setLogConsole).
//
// The console never opens a socket and never listens: it has no transport of
// its own. Whoever holds an already connected descriptor (one end of a socket
// pair, for example) hands it over with addClient and feeds the console one
// command line at a time with parseCommand; every answer is written back to
// that descriptor. A line is a command name, optionally followed by a space
// and its arguments; "<command> -h" or "<command> help" answers the command's
// help (or the list of its sub-commands).
//
// Work that touches the director, the scene graph, the texture cache, the
// file utilities or the GL view is queued to the main thread
// (performInMainThread) and answered during a later scheduler pass, in the
// next frame a paused director draws, or from the main run loop while the
// director is stopped. Everything else is answered at once. Every answer
// ends with the prompt, and a peer gets its answers in the order of its
// commands: an answer that is ready before those of earlier commands waits
// for them. While a command runs, what its handler sends to its peer
// (sendText, printfText) is kept as its answer.
//
// Each peer has a writer thread of the console's own, the only thread that
// writes its descriptor; it sends the peer's answers in their order as the
// descriptor takes them, and may wait there. No other thread waits for a
// peer to read. A peer that leaves its answers unread is held back: once
// 1024 of its answers wait, or a megabyte of them waits to be sent, its next
// command is not read until they went out.
//
// The console keeps a copy of each logged line only while debug-message
// forwarding is on ("debugmsg on"), which it is not by default; the copies
// go to the peers at the next parseCommand, between answers.
class Console : public Ref, public LogConsole {
public:
    // What a command does: it answers on the peer's descriptor; the second
    // argument is the argument text of the line.
    using Callback = std::function<void(int fd, const std::string& args)>;
    // The answer of a command given after its handler returned: called once
    // (later calls do nothing), from any thread, with the answer's text; the
    // prompt follows it. Nothing is sent once the peer has gone.
    using Answer = std::function<void(const std::string& text)>;

    struct CommandEntry {
        std::string name;
        std::string help;
        // Null for commands that only have sub-commands.
        Callback callback;
        std::map<std::string, CommandEntry> subCommands;
    };

    // The process-wide prompt, "> ".
    static const char* const PROMPT;
    // Uploads are written below the writable folder, in this sub-folder.
    static const char* const UPLOAD_FOLDER;
    // The largest upload by default, in decoded bytes.
    static constexpr size_t MAX_UPLOAD_SIZE = 16 * 1024 * 1024;

    // Registers the built-in commands ("allocator" to "version").
    Console();
    // Closes the descriptors of the remaining peers, but for a peer whose
    // writer is caught in a write (a terminal that takes nothing): it is
    // left to that writer, which closes it once its write ends, and text
    // sent to it meanwhile is refused (sendText returns -1).
    ~Console() override;

    // Inserts the command or replaces the one of the same name.
    void addCommand(const CommandEntry& command);
    // Adds a sub-command to the named command; nothing when there is none.
    void addSubCommand(const std::string& commandName, const CommandEntry& subCommand);
    // The command of that name, or null.
    const CommandEntry* getCommand(const std::string& name) const;
    const std::map<std::string, CommandEntry>& getCommands() const { return _commands; }

    // Called by the log for every line, from any thread.
    void queueDebugMessage(const std::string& message) override;
    bool isForwardingDebugMessages() const;

    // Queues work of the console's (its commands', and those the
    // application adds) to the main thread: it runs in the next scheduler
    // pass, in the next frame while the director is paused and makes no
    // pass, or from the main run loop while the director is stopped and
    // draws nothing, so that every command, "director resume", "director
    // start" and "director end" too, is answered then. Any thread.
    static void performInMainThread(const std::function<void()>& work);

    // Called by a handler running for fd: the command answers later, through
    // the returned function, and its peer's later answers wait for it.
    Answer answerLater(int fd);
    // Called by a handler running for fd: runs work on the main thread
    // (performInMainThread); what it sends to the peer is the command's
    // answer. Dropped when the peer has gone by then.
    void runOnMainThread(int fd, std::function<void(int)> work);

    // Uploads larger than this many decoded bytes are refused.
    void setUploadSizeLimit(size_t bytes) { _uploadSizeLimit = bytes; }
    size_t getUploadSizeLimit() const { return _uploadSizeLimit; }

    // ---- serving a peer (no listening socket: the caller connects) -------

    // Takes a descriptor as a peer: a connected stream socket or a terminal,
    // open for reading and writing; anything else is refused (false, with
    // the reason in *whyNot: "is a pipe", "is open for reading only", ...).
    // The console owns it from now on and closes it after "exit" or the end
    // of its stream (once the answers to its earlier commands are out), when
    // reading it fails, or with the console; then it calls onClosed (when
    // given) on the thread that closed it, which must not call the console.
    // Nothing is sent.
    bool addClient(int fd, std::function<void()> onClosed = nullptr, std::string* whyNot = nullptr);
    // Why addClient would refuse fd for what it is ("is a pipe", ...), or
    // "" when it is a connected stream socket or a terminal open both ways.
    static std::string whyNotAPeer(int fd);
    // Whether fd is a peer whose commands are still read.
    bool isClient(int fd) const;
    // Ends the peer from this side, from any thread: its answers not yet
    // sent are dropped, its reader leaves (a parseCommand waiting for a line
    // or for its answers to go out returns false) and closes it; when no
    // reader reads it any more it is closed at once.
    void closeClient(int fd);
    // Ends the peer from this side and answers it first, in two steps. Its
    // reader leaves (a parseCommand waiting for a line or for room returns
    // false), while what the peer asked so far is still answered. Any thread.
    void stopReadingClient(int fd);
    // Then, once the reader has left: waits until the answers that can
    // still be given are out and closes the peer; what waits for answers not
    // given is dropped, and a peer whose answers are not all out
    // `giveUpAfter` after the call, or as soon as `abandon` (asked every
    // tenth of a second) says so, is given up (closeClient). True when every
    // answer went.
    bool closeClientAfterAnswers(int fd, std::chrono::milliseconds giveUpAfter,
                                 const std::function<bool()>& abandon = nullptr);
    // Reads one command line from the peer and runs it (blocking until the
    // line is complete, and first while its answers pile up). Returns false
    // when no more lines are to be read: the stream ended or failed, the
    // peer said "exit", or closeClient ended it. False without reading for
    // a descriptor that is not a peer.
    bool parseCommand(int fd);
    // Sends the forwarded log lines kept so far to every peer, after the
    // answers to its commands so far, and forgets them. parseCommand calls
    // it once it has read a command.
    void sendDebugMessages();

    // ---- text helpers ----------------------------------------------------

    // Sends length bytes in chunks of at most 512; returns the number sent,
    // or -1 when a send fails. Refuses (returns 0, sends nothing) a buffer
    // that is exactly the prompt, after a line on standard error. While a
    // command for fd runs on this thread, the bytes are kept as its answer;
    // else, to a console's peer, they go after the peer's answers so far,
    // as one more (the length, or -1 once nothing goes out to it).
    static ssize_t sendText(int fd, const char* bytes, size_t length);
    static ssize_t sendText(int fd, const std::string& text) { return sendText(fd, text.data(), text.size()); }
    // Formats into a 16386-byte buffer (longer texts are cut) and sends it.
    static ssize_t printfText(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The heading, then "\t<name><tabs><help>\n" for every command with a
    // help text, in name order; names of up to 23 characters are padded with
    // 3 - length / 8 tabs.
    static void sendCommandHelp(int fd, const std::map<std::string, CommandEntry>& commands,
                                const std::string& heading);
    // The pieces between delimiters, in order (empty pieces included).
    static std::vector<std::string> splitWords(const std::string& text, char delimiter);
    // True when the whole text reads as one float.
    static bool isFloatWord(const std::string& text);
    // Reads up to count bytes one at a time, stopping at "\n" (not stored).
    // Returns the number of bytes stored; 0 at the end of the stream, -1 on
    // an error. *more is set when count bytes came without a newline.
    static ssize_t readUntilNewline(int fd, char* buffer, size_t count, bool* more);

private:
    void registerCommands();
    // Runs the line whose command name was read: `nameTooLong` when it was
    // cut, `lineGoesOn` when arguments (or the rest of the name) follow.
    // False when the line was cut before its end (nothing ran).
    bool runLine(int fd, std::string name, bool nameTooLong, bool lineGoesOn);
    void dispatch(int fd, const CommandEntry& command, const std::string& args);
    // The answer of the command running for fd on this thread, now given
    // later (a new answer after the peer's others outside a handler).
    std::shared_ptr<detail::ConsoleAnswer> deferAnswer(int fd);
    void discardLine(int fd);

    // Handlers that need more than one line.
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDebugMsgSubCommandOnOff(int fd, const std::string& args);
    void commandDirectorSubCommandPause(int fd, const std::string& args);
    void commandDirectorSubCommandResume(int fd, const std::string& args);
    void commandDirectorSubCommandStop(int fd, const std::string& args);
    void commandDirectorSubCommandStart(int fd, const std::string& args);
    void commandDirectorSubCommandEnd(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFileUtilsSubCommandFlush(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandFpsSubCommandOnOff(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandProjectionSubCommand2d(int fd, const std::string& args);
    void commandProjectionSubCommand3d(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandResolutionSubCommandEmpty(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTexturesSubCommandFlush(int fd, const std::string& args);
    void commandTouchSubCommandTap(int fd, const std::string& args);
    void commandTouchSubCommandSwipe(int fd, const std::string& args);
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

    // The peers and their answers waiting to be sent. Shared with the work
    // and the answers given later, which may outlive the console.
    std::shared_ptr<detail::ConsolePeers> _peers;
    std::map<std::string, CommandEntry> _commands;

    bool _sendDebugStrings = false;
    mutable std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;

    size_t _uploadSizeLimit = MAX_UPLOAD_SIZE;

    // The id of the simulated touch.
    int _touchId = 0;

    // The thread that made the console: the director's (main) thread.
    std::thread::id _mainThreadId;
};

}  // namespace gx
