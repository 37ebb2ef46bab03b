#include "foundation/Console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "foundation/Base64.h"
#include "foundation/Configuration.h"
#include "foundation/ConsoleAnswerQueue.h"
#include "foundation/Director.h"
#include "foundation/Scheduler.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace gx {

const char* const Console::PROMPT = "> ";
const char* const Console::UPLOAD_FOLDER = "console-uploads/";

namespace {

constexpr size_t kPrintfBufferSize = 16386;
// Longest command name and longest argument text of one line.
constexpr size_t kMaxCommandName = 64;
constexpr size_t kMaxArguments = 16384;
// The upload's file name is read up to this many bytes.
constexpr size_t kMaxUploadNameBytes = 511;

const char* const kVersion = "gx-3.16";

enum class ReadEnd { Delimiter, Full, EndOfStream, Error };

// While a peer's reader runs a command on this thread: what tells it to
// stop reading (a descriptor that becomes readable), and the read timeout of
// the peer's socket.
struct ReadStop {
    int signal = -1;
    int timeoutMs = 0;
};
thread_local ReadStop t_readStop;

// Waits until fd has bytes (or its end) to read; false when the reader is
// to stop, or when the socket's read timeout passed first.
bool waitToRead(int fd, size_t* available)
{
    pollfd waiting[2] = {{fd, POLLIN, 0}, {t_readStop.signal, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(waiting, 2, t_readStop.timeoutMs > 0 ? t_readStop.timeoutMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || waiting[1].revents)
            return false;
        break;
    }
    int bytes = 0;
    *available = ::ioctl(fd, FIONREAD, &bytes) == 0 && bytes > 0 ? static_cast<size_t>(bytes) : 1;
    return true;
}

// Reads one byte at a time into *out until `delimiter` (not stored), until
// `limit` bytes are stored, or until the stream ends. A reader told to stop
// meanwhile reads an error.
ReadEnd readUntil(int fd, std::string* out, size_t limit, const char* delimiters, char* found = nullptr)
{
    size_t available = 0;
    while (out->size() < limit) {
        if (available == 0 && t_readStop.signal >= 0 && !waitToRead(fd, &available))
            return ReadEnd::Error;
        if (available > 0)
            --available;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ReadEnd::Error;
        }
        if (n == 0)
            return ReadEnd::EndOfStream;
        if (std::strchr(delimiters, c) && c != '\0') {
            if (found)
                *found = c;
            return ReadEnd::Delimiter;
        }
        out->push_back(c);
    }
    return ReadEnd::Full;
}

void trimRight(std::string* text)
{
    while (!text->empty() && (text->back() == '\r' || text->back() == ' '))
        text->pop_back();
}

void trimLeft(std::string* text)
{
    size_t i = 0;
    while (i < text->size() && (*text)[i] == ' ')
        ++i;
    text->erase(0, i);
}

// Upload names: letters, digits, '_', '-' and '.', at most 255 characters,
// not starting with a dot and without "..". Nothing else can reach outside
// the upload folder or hide there.
bool isSafeUploadName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return name.find("..") == std::string::npos;
}

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Decodes one group of base64 text (two to four characters; a short group
// is the unpadded end of the data). False when the group is malformed;
// *padded tells whether the group ended the data.
bool decodeGroup(std::string group, std::string* bytes, bool* padded)
{
    *padded = false;
    if (group.size() < 2 || group.size() > 4)
        return false;
    while (group.size() < 4)
        group.push_back('=');
    if (!isBase64Char(group[0]) || !isBase64Char(group[1]))
        return false;
    if (group[2] == '=') {
        if (group[3] != '=')
            return false;
        *padded = true;
    } else if (!isBase64Char(group[2])) {
        return false;
    } else if (group[3] == '=') {
        *padded = true;
    } else if (!isBase64Char(group[3])) {
        return false;
    }
    unsigned char* out = nullptr;
    const std::int64_t n =
        base64Decode(reinterpret_cast<const unsigned char*>(group.data()), static_cast<std::int64_t>(group.size()), &out);
    if (n <= 0 || !out) {
        std::free(out);
        return false;
    }
    bytes->assign(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    std::free(out);
    return true;
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file utilities keep their cache of resolved names to themselves; the
// console's report reads it through a member pointer taken in a subclass.
struct FileUtilsCacheAccess : FileUtils {
    using Cache = std::unordered_map<std::string, std::string>;
    static Cache FileUtils::*cache() { return &FileUtilsCacheAccess::_fullPathCache; }
    static std::mutex FileUtils::*mutex() { return &FileUtilsCacheAccess::_cacheMutex; }
};

void describeTree(int fd, Node* node, int depth, int* count)
{
    std::string line(static_cast<size_t>(depth), '-');
    line += " ";
    line += node->getDescription();
    line += "\n";
    Console::sendText(fd, line);
    ++*count;
    for (Node* child : node->getChildren())
        describeTree(fd, child, depth + 1, count);
}

}  // namespace


namespace {

// The command running on this thread (its handler, or its work on the main
// thread): what it sends to its peer is kept for its answer.
struct RunningCommand {
    int fd;
    std::shared_ptr<detail::ConsoleAnswer> answer;
    std::string output;
};

thread_local RunningCommand* t_running = nullptr;

// The peers of every console there is: text sent to a peer outside its
// commands joins its queue. Never destroyed: a console may go at exit.
struct Consoles {
    std::mutex mutex;
    std::vector<std::weak_ptr<detail::ConsolePeers>> peers;
};

Consoles& consoles()
{
    static Consoles* all = new Consoles();
    return *all;
}

// Runs `run` as the command of `answer`; what it sent.
std::string runAs(const std::shared_ptr<detail::ConsoleAnswer>& answer, const std::function<void()>& run)
{
    RunningCommand command{answer->fd, answer, {}};
    RunningCommand* previous = t_running;
    t_running = &command;
    run();
    t_running = previous;
    return std::move(command.output);
}

}  // namespace

// --- construction -------------------------------------------------------------

Console::Console()
    : _peers(std::make_shared<detail::ConsolePeers>()), _mainThreadId(std::this_thread::get_id())
{
    registerCommands();
    std::lock_guard<std::mutex> lock(consoles().mutex);
    consoles().peers.push_back(_peers);
}

Console::~Console()
{
    {
        // Its own entry stays for as long as its peers are there: a writer
        // caught in a write keeps them, and its peer listed, after the
        // console, and sendText refuses text for that peer instead of
        // writing it itself. Entries whose peers are gone are dropped.
        std::lock_guard<std::mutex> lock(consoles().mutex);
        auto& all = consoles().peers;
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const std::weak_ptr<detail::ConsolePeers>& peers) { return peers.expired(); }),
                  all.end());
    }
    _peers->closeAll();
}

void Console::registerCommands()
{
    auto bind = [this](void (Console::*handler)(int, const std::string&)) -> Callback {
        return [this, handler](int fd, const std::string& args) { (this->*handler)(fd, args); };
    };

    addCommand({"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                bind(&Console::commandAllocator), {}});
    addCommand({"config", "Print the Configuration object. Args: [-h | help | ]", bind(&Console::commandConfig), {}});

    addCommand({"debugmsg",
                "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
                bind(&Console::commandDebugMsg), {}});
    addSubCommand("debugmsg", {"on", "enable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff), {}});
    addSubCommand("debugmsg", {"off", "disable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff), {}});

    addCommand({"director", "director commands, type -h or [director help] to list supported directives", nullptr, {}});
    addSubCommand("director", {"pause", "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
                               bind(&Console::commandDirectorSubCommandPause), {}});
    addSubCommand("director",
                  {"resume", "resume all scheduled timers", bind(&Console::commandDirectorSubCommandResume), {}});
    addSubCommand("director",
                  {"stop", "Stops the animation. Nothing will be drawn.", bind(&Console::commandDirectorSubCommandStop), {}});
    addSubCommand("director",
                  {"start", "Restart the animation again, Call this function only if [director stop] was called earlier",
                   bind(&Console::commandDirectorSubCommandStart), {}});
    addSubCommand("director", {"end", "exit this app.", bind(&Console::commandDirectorSubCommandEnd), {}});

    addCommand({"exit", "Close connection to the console. Args: [-h | help | ]", bind(&Console::commandExit), {}});

    addCommand({"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
                bind(&Console::commandFileUtils), {}});
    addSubCommand("fileutils",
                  {"flush", "Purges the file searching cache.", bind(&Console::commandFileUtilsSubCommandFlush), {}});

    addCommand({"fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]", bind(&Console::commandFps), {}});
    addSubCommand("fps",
                  {"on", "Display the FPS on the bottom-left corner.", bind(&Console::commandFpsSubCommandOnOff), {}});
    addSubCommand("fps", {"off", "Hide the FPS on the bottom-left corner.", bind(&Console::commandFpsSubCommandOnOff), {}});

    addCommand({"help", "Print this message. Args: [ ]", bind(&Console::commandHelp), {}});

    addCommand({"projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
                bind(&Console::commandProjection), {}});
    addSubCommand("projection", {"2d", "sets a 2D projection (orthogonal projection).",
                                 bind(&Console::commandProjectionSubCommand2d), {}});
    addSubCommand("projection", {"3d", "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
                                 bind(&Console::commandProjectionSubCommand3d), {}});

    addCommand({"resolution",
                "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
                bind(&Console::commandResolution), {}});
    addSubCommand("resolution", {"", "", bind(&Console::commandResolutionSubCommandEmpty), {}});

    addCommand({"scenegraph", "Print the scene graph", bind(&Console::commandSceneGraph), {}});

    addCommand({"texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] ",
                bind(&Console::commandTextures), {}});
    addSubCommand("texture", {"flush", "Purges the dictionary of loaded textures.",
                              bind(&Console::commandTexturesSubCommandFlush), {}});

    addCommand({"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
                nullptr, {}});
    addSubCommand("touch", {"tap", "touch tap x y: simulate touch tap at (x,y).",
                            bind(&Console::commandTouchSubCommandTap), {}});
    addSubCommand("touch", {"swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                            bind(&Console::commandTouchSubCommandSwipe), {}});

    // The upload reads its own arguments from the peer (see parseCommand);
    // this handler only sees a line that ended before any.
    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]",
                [](int fd, const std::string&) { printfText(fd, "upload: invalid file name!\n"); }, {}});

    addCommand({"version", "print version string ", bind(&Console::commandVersion), {}});
}

void Console::addCommand(const CommandEntry& command)
{
    _commands[command.name] = command;
}

void Console::addSubCommand(const std::string& commandName, const CommandEntry& subCommand)
{
    auto it = _commands.find(commandName);
    if (it != _commands.end())
        it->second.subCommands[subCommand.name] = subCommand;
}

const Console::CommandEntry* Console::getCommand(const std::string& name) const
{
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : &it->second;
}

// --- the log ------------------------------------------------------------------

void Console::queueDebugMessage(const std::string& message)
{
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    if (_sendDebugStrings)
        _debugStrings.push_back(message);
}

bool Console::isForwardingDebugMessages() const
{
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    return _sendDebugStrings;
}

void Console::sendDebugMessages()
{
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(_debugStringsMutex);
        messages.swap(_debugStrings);
    }
    if (messages.empty())
        return;
    std::string text;
    for (const auto& message : messages)
        text += message;
    _peers->queueForAll(text);
}

// --- peers --------------------------------------------------------------------

bool Console::addClient(int fd, std::function<void()> onClosed, std::string* whyNot)
{
    return _peers->add(fd, std::move(onClosed), whyNot);
}

std::string Console::whyNotAPeer(int fd)
{
    return detail::whyNotAPeer(fd);
}

bool Console::isClient(int fd) const
{
    return _peers->isReading(_peers->find(fd));
}

void Console::closeClient(int fd)
{
    _peers->hangUp(fd);
}

void Console::stopReadingClient(int fd)
{
    _peers->finish(fd);
}

bool Console::closeClientAfterAnswers(int fd, std::chrono::milliseconds giveUpAfter,
                                      const std::function<bool()>& abandon)
{
    return _peers->closeAfterAnswers(fd, giveUpAfter, abandon);
}

void Console::discardLine(int fd)
{
    for (;;) {
        std::string ignored;
        const ReadEnd end = readUntil(fd, &ignored, 4096, "\n");
        if (end != ReadEnd::Full)
            return;
    }
}

bool Console::parseCommand(int fd)
{
    // Held as itself from here on: once it no longer reads, its number may
    // be closed and given to the next peer while this call ends.
    const detail::ConsolePeerHandle peer = _peers->find(fd);
    // A peer whose answers pile up is not read until they went out.
    if (!_peers->waitForRoom(peer))
        return false;
    // A reader told to stop leaves its read (see closeClient).
    struct StopScope {
        explicit StopScope(ReadStop stop) : previous(t_readStop) { t_readStop = stop; }
        ~StopScope() { t_readStop = previous; }
        ReadStop previous;
    };
    ReadStop stop;
    stop.signal = _peers->readerStopSignal(peer, &stop.timeoutMs);
    StopScope scope(stop);

    std::string name;
    char delimiter = 0;
    const ReadEnd nameEnd = readUntil(fd, &name, kMaxCommandName, " \n", &delimiter);
    if (nameEnd == ReadEnd::Error) {
        _peers->drop(peer);
        return false;
    }
    // What was logged until now goes before this command's answer.
    sendDebugMessages();
    std::shared_ptr<detail::ConsoleAnswer> answer = _peers->openAnswer(peer);
    std::string output;
    bool ran = false;
    // Nothing more comes at the end of the stream: the peer is closed once
    // its answers are out.
    const bool endOfStream = nameEnd == ReadEnd::EndOfStream && name.empty();
    if (!endOfStream) {
        const bool tooLong = nameEnd == ReadEnd::Full;
        const bool lineGoesOn = tooLong || (nameEnd == ReadEnd::Delimiter && delimiter == ' ');
        output = runAs(answer, [&] { ran = runLine(fd, name, tooLong, lineGoesOn); });
    }
    const bool reading = !endOfStream && _peers->isReading(peer);
    _peers->finishHandler(answer, std::move(output), !reading, ran);
    return reading;
}

bool Console::runLine(int fd, std::string name, bool nameTooLong, bool lineGoesOn)
{
    trimRight(&name);
    if (nameTooLong) {
        discardLine(fd);
        printfText(fd, "Unknown command. Type 'help' for options\n");
        return true;
    }
    if (name == "upload" && lineGoesOn) {
        // The data can be long: the upload reads the rest of the line itself.
        commandUpload(fd);
        return true;
    }
    std::string args;
    if (lineGoesOn) {
        const ReadEnd argsEnd = readUntil(fd, &args, kMaxArguments, "\n");
        if (argsEnd == ReadEnd::Error)
            return false;  // the line was cut: nothing runs
        if (argsEnd == ReadEnd::Full) {
            discardLine(fd);
            printfText(fd, "%s: arguments too long.\n", name.c_str());
            return true;
        }
    }
    trimLeft(&args);
    trimRight(&args);
    if (name.empty())
        return true;
    auto it = _commands.find(name);
    if (it == _commands.end())
        printfText(fd, "Unknown command %s. Type 'help' for options\n", name.c_str());
    else
        dispatch(fd, it->second, args);
    return true;
}

void Console::dispatch(int fd, const CommandEntry& command, const std::string& args)
{
    if (args == "-h" || args == "help") {
        if (!command.subCommands.empty())
            sendCommandHelp(fd, command.subCommands, "\n" + command.help + "\n");
        else
            printfText(fd, "%s\n", command.help.c_str());
        return;
    }

    if (args.empty()) {
        auto empty = command.subCommands.find("");
        if (empty != command.subCommands.end() && empty->second.callback) {
            empty->second.callback(fd, args);
            return;
        }
    } else {
        const std::string first = args.substr(0, args.find(' '));
        auto sub = command.subCommands.find(first);
        if (sub != command.subCommands.end() && sub->second.callback) {
            // Sub-commands get the whole argument text, their own name first.
            sub->second.callback(fd, args);
            return;
        }
    }

    if (command.callback)
        command.callback(fd, args);
    else
        sendCommandHelp(fd, command.subCommands, "\n" + command.help + "\n");
}

std::shared_ptr<detail::ConsoleAnswer> Console::deferAnswer(int fd)
{
    if (t_running && t_running->fd == fd) {
        _peers->deferAnswer(*t_running->answer);
        return t_running->answer;
    }
    // Not inside a handler for fd: an answer after the peer's others.
    std::shared_ptr<detail::ConsoleAnswer> answer = _peers->openAnswer(_peers->find(fd));
    if (answer) {
        _peers->deferAnswer(*answer);
        _peers->finishHandler(answer, std::string(), false, false);
    }
    return answer;
}

Console::Answer Console::answerLater(int fd)
{
    std::shared_ptr<detail::ConsoleAnswer> answer = deferAnswer(fd);
    std::shared_ptr<detail::ConsolePeers> peers = _peers;
    return [peers, answer](const std::string& text) {
        if (answer)
            peers->finishLater(answer, text);
    };
}

void Console::runOnMainThread(int fd, std::function<void(int)> work)
{
    std::shared_ptr<detail::ConsoleAnswer> answer = deferAnswer(fd);
    if (!answer)
        return;
    std::shared_ptr<detail::ConsolePeers> peers = _peers;
    performInMainThread([peers, answer, work = std::move(work)] {
        // The peer or the console may have gone since it was queued (and the
        // descriptor's number been reused): then nothing runs.
        if (!peers->isWaiting(*answer))
            return;
        peers->finishLater(answer, runAs(answer, [&] { work(answer->fd); }));
    });
}

namespace {
// A task of the main run loop that runs the console's work while the
// director is stopped is on its way: one at a time is enough, as it runs all
// the work queued before it.
std::atomic<bool> s_runLoopTaskPosted{false};

// Lets another task be posted should this one be thrown away unrun (with
// the run loop that held it).
struct RunLoopTask {
    ~RunLoopTask()
    {
        if (!ran)
            s_runLoopTaskPosted.store(false, std::memory_order_release);
    }
    bool ran = false;
};
}  // namespace

void Console::performInMainThread(const std::function<void()>& work)
{
    Director::getInstance()->getScheduler()->performFunctionInGxThreadWhilePaused(work);
    // A stopped director draws no frames and makes no passes: then the main
    // run loop runs the work (it asks the director on its own turn, when a
    // stop queued before the work has happened or not). Work queued once
    // the task has begun posts another.
    if (s_runLoopTaskPosted.exchange(true, std::memory_order_acq_rel))
        return;
    auto task = std::make_shared<RunLoopTask>();
    host::RunLoop::main().post([task] {
        task->ran = true;
        s_runLoopTaskPosted.exchange(false, std::memory_order_acq_rel);
        Director* director = Director::getInstanceIfMade();
        if (director && director->isAnimationStopped())
            director->getScheduler()->runFunctionsWhilePaused();
    });
}

// --- text helpers -------------------------------------------------------------

ssize_t Console::sendText(int fd, const char* bytes, size_t length)
{
    if (length == std::strlen(PROMPT) && std::memcmp(bytes, PROMPT, length) == 0) {
        std::fprintf(stderr, "bad parameter error: a buffer is the prompt string.\n");
        return 0;
    }
    if (t_running && t_running->fd == fd) {
        t_running->output.append(bytes, length);
        return static_cast<ssize_t>(length);
    }
    // A peer's: after its answers so far, like every answer.
    std::vector<std::shared_ptr<detail::ConsolePeers>> live;
    {
        std::lock_guard<std::mutex> lock(consoles().mutex);
        for (const auto& peers : consoles().peers) {
            if (auto held = peers.lock())
                live.push_back(std::move(held));
        }
    }
    const std::string text(bytes, length);
    for (const auto& peers : live) {
        ssize_t result = 0;
        if (peers->queueText(fd, text, &result))
            return result;
    }
    return detail::sendChunks(fd, bytes, length);
}

ssize_t Console::printfText(int fd, const char* format, ...)
{
    char buffer[kPrintfBufferSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0)
        return -1;
    const size_t length = std::min(static_cast<size_t>(n), sizeof(buffer) - 1);
    return sendText(fd, buffer, length);
}

void Console::sendCommandHelp(int fd, const std::map<std::string, CommandEntry>& commands, const std::string& heading)
{
    sendText(fd, heading);
    for (const auto& item : commands) {
        const CommandEntry& command = item.second;
        if (command.help.empty())
            continue;
        std::string line = "\t" + command.name;
        if (command.name.size() <= 23) {
            const size_t tabs = 3 - command.name.size() / 8;
            line.append(tabs, '\t');
        }
        line += command.help;
        line += "\n";
        sendText(fd, line);
    }
}

std::vector<std::string> Console::splitWords(const std::string& text, char delimiter)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool Console::isFloatWord(const std::string& text)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    return end == begin + text.size() && errno != ERANGE && std::isfinite(value);
}

ssize_t Console::readUntilNewline(int fd, char* buffer, size_t count, bool* more)
{
    if (more)
        *more = false;
    std::string bytes;
    const ReadEnd end = readUntil(fd, &bytes, count, "\n");
    if (end == ReadEnd::Error)
        return -1;
    if (end == ReadEnd::EndOfStream && bytes.empty())
        return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (end == ReadEnd::Full && more)
        *more = true;
    return static_cast<ssize_t>(bytes.size());
}

// --- commands answered at once ------------------------------------------------

void Console::commandAllocator(int fd, const std::string&)
{
    printfText(fd,
               "allocator diagnostics not available. GX_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in gxConfig\n");
}

void Console::commandDebugMsg(int fd, const std::string&)
{
    printfText(fd, "Debug message is: %s\n", isForwardingDebugMessages() ? "on" : "off");
}

void Console::commandDebugMsgSubCommandOnOff(int, const std::string& args)
{
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _sendDebugStrings = args == "on";
}

void Console::commandExit(int fd, const std::string&)
{
    // Closed once the answers to the earlier commands are out. The number
    // is still this peer's: its reader reads it until it is told here.
    _peers->stopReading(_peers->find(fd));
}

void Console::commandHelp(int fd, const std::string&)
{
    sendCommandHelp(fd, _commands, "\nAvailable commands:\n");
}

void Console::commandVersion(int fd, const std::string&)
{
    printfText(fd, "%s\n", kVersion);
}

// --- commands run on the main thread ------------------------------------------

void Console::commandConfig(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) { printfText(peer, "%s", Configuration::getInstance()->getInfo().c_str()); });
}

void Console::commandDirectorSubCommandPause(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->pause(); });
}

void Console::commandDirectorSubCommandResume(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->resume(); });
}

void Console::commandDirectorSubCommandStop(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->stopAnimation(); });
}

void Console::commandDirectorSubCommandStart(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->startAnimation(); });
    // On the main thread the console's queued work runs at once, up to the
    // start, in its order; from a reader the main run loop runs it while the
    // director is stopped (performInMainThread).
    if (std::this_thread::get_id() == _mainThreadId)
        Director::getInstance()->getScheduler()->runFunctionsWhilePaused();
}

void Console::commandDirectorSubCommandEnd(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->end(); });
}

void Console::commandFileUtils(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) {
        FileUtils* fileUtils = FileUtils::getInstance();
        if (!fileUtils)
            return;
        sendText(peer, "\nSearch Paths:\n");
        for (const auto& path : fileUtils->getSearchPaths())
            printfText(peer, "%s\n", path.c_str());
        sendText(peer, "\nResolution Order:\n");
        for (const auto& order : fileUtils->getSearchResolutionsOrder())
            printfText(peer, "%s\n", order.c_str());
        sendText(peer, "\nWritable Path:\n");
        printfText(peer, "%s\n", fileUtils->getWritablePath().c_str());
        sendText(peer, "\nFull Path Cache:\n");
        FileUtilsCacheAccess::Cache cache;
        {
            std::lock_guard<std::mutex> lock(fileUtils->*FileUtilsCacheAccess::mutex());
            cache = fileUtils->*FileUtilsCacheAccess::cache();
        }
        for (const auto& entry : cache)
            printfText(peer, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    });
}

void Console::commandFileUtilsSubCommandFlush(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) {
        if (FileUtils* fileUtils = FileUtils::getInstance())
            fileUtils->purgeCachedEntries();
    });
}

void Console::commandFps(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) {
        printfText(peer, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
    });
}

void Console::commandFpsSubCommandOnOff(int fd, const std::string& args)
{
    const bool on = args == "on";
    runOnMainThread(fd, [on](int) { Director::getInstance()->setDisplayStats(on); });
}

void Console::commandProjection(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) {
        const char* name = "unknown";
        switch (Director::getInstance()->getProjection()) {
        case Director::Projection::TwoD:
            name = "2d";
            break;
        case Director::Projection::ThreeD:
            name = "3d";
            break;
        case Director::Projection::Custom:
            name = "custom";
            break;
        }
        printfText(peer, "Current projection: %s\n", name);
    });
}

void Console::commandProjectionSubCommand2d(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->setProjection(Director::Projection::TwoD); });
}

void Console::commandProjectionSubCommand3d(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) { Director::getInstance()->setProjection(Director::Projection::ThreeD); });
}

void Console::commandResolution(int fd, const std::string& args)
{
    const std::vector<std::string> words = splitWords(args, ' ');
    long values[3] = {0, 0, 0};
    bool valid = words.size() == 3;
    for (size_t i = 0; valid && i < 3; ++i) {
        char* end = nullptr;
        errno = 0;
        values[i] = std::strtol(words[i].c_str(), &end, 10);
        valid = !words[i].empty() && *end == '\0' && errno == 0;
    }
    // A zero or negative size would leave the view without a scale, and the
    // policy must be one of the five.
    valid = valid && values[0] > 0 && values[0] <= 65536 && values[1] > 0 && values[1] <= 65536 &&
            values[2] >= static_cast<long>(ResolutionPolicy::EXACT_FIT) &&
            values[2] <= static_cast<long>(ResolutionPolicy::FIXED_WIDTH);
    if (!valid) {
        printfText(fd, "resolution: invalid arguments.\n");
        return;
    }
    const float width = static_cast<float>(values[0]);
    const float height = static_cast<float>(values[1]);
    const auto policy = static_cast<ResolutionPolicy>(values[2]);
    runOnMainThread(fd, [width, height, policy](int) {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setDesignResolutionSize(width, height, policy);
    });
}

void Console::commandResolutionSubCommandEmpty(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) {
        Director* director = Director::getInstance();
        const Size points = director->getWinSize();
        const Size pixels = director->getWinSizeInPixels();
        GLView* view = director->getOpenGLView();
        const Size design = view ? view->getDesignResolutionSize() : Size();
        const int policy = static_cast<int>(view ? view->getResolutionPolicy() : ResolutionPolicy::UNKNOWN);
        const Rect visible = view ? view->getVisibleRect() : Rect();
        printfText(peer,
                   "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                   "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                   static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                   static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                   policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                   static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
    });
}

void Console::commandSceneGraph(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) {
        sendText(peer, "\n");
        int count = 0;
        if (Scene* scene = Director::getInstance()->getRunningScene())
            describeTree(peer, scene, 1, &count);
        printfText(peer, "Total Nodes: %d\n", count);
    });
}

void Console::commandTextures(int fd, const std::string&)
{
    runOnMainThread(fd, [](int peer) {
        if (TextureCache* cache = Director::getInstance()->getTextureCache())
            printfText(peer, "%s", cache->getCachedTextureInfo().c_str());
    });
}

void Console::commandTexturesSubCommandFlush(int fd, const std::string&)
{
    runOnMainThread(fd, [](int) {
        if (TextureCache* cache = Director::getInstance()->getTextureCache())
            cache->removeAllTextures();
    });
}

// --- touches ------------------------------------------------------------------

namespace {

enum class TouchPhase { Began, Moved, Ended };

// The most moves one simulated swipe makes.
constexpr size_t kMaxSwipeMoves = 10000;

void injectTouch(TouchPhase phase, intptr_t id, float x, float y)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
    case TouchPhase::Began:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case TouchPhase::Moved:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case TouchPhase::Ended:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    }
}

}  // namespace

void Console::commandTouchSubCommandTap(int fd, const std::string& args)
{
    const std::vector<std::string> words = splitWords(args, ' ');
    if (words.size() != 3 || !isFloatWord(words[1]) || !isFloatWord(words[2])) {
        printfText(fd, "touch: invalid arguments.\n");
        return;
    }
    const float x = std::strtof(words[1].c_str(), nullptr);
    const float y = std::strtof(words[2].c_str(), nullptr);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    const intptr_t id = _touchId;
    runOnMainThread(fd, [id, x, y](int) {
        injectTouch(TouchPhase::Began, id, x, y);
        injectTouch(TouchPhase::Ended, id, x, y);
    });
}

void Console::commandTouchSubCommandSwipe(int fd, const std::string& args)
{
    const std::vector<std::string> words = splitWords(args, ' ');
    if (words.size() != 5 || !isFloatWord(words[1]) || !isFloatWord(words[2]) || !isFloatWord(words[3]) ||
        !isFloatWord(words[4])) {
        printfText(fd, "touch: invalid arguments.\n");
        return;
    }
    const float x1 = std::strtof(words[1].c_str(), nullptr);
    const float y1 = std::strtof(words[2].c_str(), nullptr);
    const float x2 = std::strtof(words[3].c_str(), nullptr);
    const float y2 = std::strtof(words[4].c_str(), nullptr);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    const intptr_t id = _touchId;

    performInMainThread([id, x1, y1] { injectTouch(TouchPhase::Began, id, x1, y1); });

    // One move per point along the longer axis, while more than one point
    // of it is left; the other coordinate shares out its distance evenly, so
    // the moves stay on the line between the two points. A swipe longer than
    // kMaxSwipeMoves points spreads that many moves evenly over its length.
    const bool alongX = std::fabs(x1 - x2) > std::fabs(y1 - y2);
    const double mainFrom = alongX ? x1 : y1;
    const double mainTo = alongX ? x2 : y2;
    const double otherFrom = alongX ? y1 : x1;
    const double otherTo = alongX ? y2 : x2;
    const double mainDistance = std::fabs(mainTo - mainFrom);
    size_t moves = 0;
    double stride = 1.0;
    if (mainDistance > 1.0) {
        if (mainDistance - 1.0 <= static_cast<double>(kMaxSwipeMoves)) {
            moves = static_cast<size_t>(std::ceil(mainDistance)) - 1;
        } else {
            moves = kMaxSwipeMoves;
            stride = mainDistance / static_cast<double>(kMaxSwipeMoves + 1);
        }
    }
    const double mainSign = mainTo >= mainFrom ? 1.0 : -1.0;
    for (size_t i = 1; i <= moves; ++i) {
        const double along = stride * static_cast<double>(i);
        const double main = mainFrom + mainSign * along;
        const double other = otherFrom + (otherTo - otherFrom) * (along / mainDistance);
        const float mx = static_cast<float>(alongX ? main : other);
        const float my = static_cast<float>(alongX ? other : main);
        performInMainThread([id, mx, my] { injectTouch(TouchPhase::Moved, id, mx, my); });
    }
    runOnMainThread(fd, [id, x2, y2](int) { injectTouch(TouchPhase::Ended, id, x2, y2); });
}

// --- upload -------------------------------------------------------------------

void Console::commandUpload(int fd)
{
    // The name: up to the first space.
    std::string name;
    char delimiter = 0;
    static const char kBadNameBytes[] = ":/\\?%*<>\"|\r\n\t ";
    ReadEnd end = readUntil(fd, &name, kMaxUploadNameBytes, kBadNameBytes, &delimiter);
    if (end == ReadEnd::EndOfStream || end == ReadEnd::Error)
        return;  // the peer is gone; parseCommand notices at the next read
    if (end != ReadEnd::Delimiter || delimiter != ' ' || !isSafeUploadName(name)) {
        if (!(end == ReadEnd::Delimiter && delimiter == '\n'))
            discardLine(fd);
        printfText(fd, "upload: invalid file name!\n");
        return;
    }

    // Uploads go to their own folder below the writable one, are written to a
    // temporary file first and never replace an existing file.
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string folder = (fileUtils ? fileUtils->getWritablePath() : std::string()) + UPLOAD_FOLDER;
    struct stat info {};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        discardLine(fd);
        printfText(fd, "can't create file!\n");
        return;
    }
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        discardLine(fd);
        printfText(fd, "can't create file!\n");
        return;
    }
    const std::string path = folder + name;
    if (::lstat(path.c_str(), &info) == 0) {
        discardLine(fd);
        printfText(fd, "upload: file exists!\n");
        return;
    }
    std::string tempPath = folder + ".upload-XXXXXX";
    const int out = ::mkstemp(&tempPath[0]);
    if (out < 0) {
        discardLine(fd);
        printfText(fd, "can't create file!\n");
        return;
    }
    auto abandon = [&](const char* answer, bool discard) {
        ::close(out);
        ::unlink(tempPath.c_str());
        if (discard)
            discardLine(fd);
        if (answer)
            printfText(fd, "%s", answer);
    };

    // The data: base64 in groups of four characters up to the end of the line.
    size_t written = 0;
    bool finished = false;  // a padded group ended the data
    for (;;) {
        std::string group;
        end = readUntil(fd, &group, 4, "\n");
        if (end == ReadEnd::EndOfStream || end == ReadEnd::Error) {
            abandon(nullptr, false);  // cut off: keep nothing
            return;
        }
        const bool lastGroup = end == ReadEnd::Delimiter;
        if (lastGroup)
            trimRight(&group);
        if (group.empty()) {
            if (lastGroup)
                break;
            continue;
        }
        std::string bytes;
        bool padded = false;
        if (finished || (!lastGroup && group.size() != 4) || !decodeGroup(group, &bytes, &padded)) {
            abandon("upload: invalid data!\n", !lastGroup);
            return;
        }
        finished = padded;
        written += bytes.size();
        if (written > _uploadSizeLimit) {
            abandon("upload: file too large!\n", !lastGroup);
            return;
        }
        if (!writeAll(out, bytes)) {
            abandon("can't create file!\n", !lastGroup);
            return;
        }
        if (lastGroup)
            break;
    }

    if (::fsync(out) != 0 || ::close(out) != 0) {
        ::unlink(tempPath.c_str());
        printfText(fd, "can't create file!\n");
        return;
    }
    // link() fails when the name exists by now: nothing is replaced.
    const int linked = ::link(tempPath.c_str(), path.c_str());
    const int linkError = errno;
    ::unlink(tempPath.c_str());
    if (linked != 0)
        printfText(fd, "%s", linkError == EEXIST ? "upload: file exists!\n" : "can't create file!\n");
}

}  // namespace gx
