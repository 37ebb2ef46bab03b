// The console's peers and the answers they wait for: each command of a peer
// has one slot in its queue, and the answers leave in the order of the
// commands, whichever is ready first.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Console.h"

namespace gx {
namespace detail {

// Sends length bytes in chunks of at most 512; the number sent, or -1 when
// a send fails.
ssize_t sendChunks(int fd, const char* bytes, size_t length);

// The answer to one command. It is complete once its handler has returned
// and, when the handler deferred it, once the later part came; it goes out
// after the answers to the peer's earlier commands.
struct ConsoleAnswer {
    explicit ConsoleAnswer(int peer) : fd(peer) {}

    bool isComplete() const { return handlerDone && (!later || laterDone); }

    const int fd;
    std::string handlerText;  // what the handler sent
    std::string laterText;    // the later part, prompt included
    bool handlerDone = false;
    bool later = false;
    bool laterDone = false;
    bool closesPeer = false;  // the peer is closed once it is out
    bool dropped = false;     // the peer or the console went first: never sent
};

struct ConsolePeers {
    struct Peer {
        int fd;
        bool reading;
        std::deque<std::shared_ptr<ConsoleAnswer>> answers;
        std::function<void()> onClosed;
    };

    std::vector<Peer>::iterator find(int fd)
    {
        return std::find_if(list.begin(), list.end(), [fd](const Peer& peer) { return peer.fd == fd; });
    }
    std::vector<Peer>::const_iterator find(int fd) const
    {
        return std::find_if(list.begin(), list.end(), [fd](const Peer& peer) { return peer.fd == fd; });
    }

    void add(int fd, std::function<void()> onClosed)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (open && find(fd) == list.end())
            list.push_back({fd, true, {}, std::move(onClosed)});
    }

    bool isReading(int fd) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto peer = find(fd);
        return peer != list.end() && peer->reading;
    }

    bool isOpen() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return open;
    }

    // No more lines of the peer are read; it is closed after its answers.
    void stopReading(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto peer = find(fd);
        if (peer != list.end())
            peer->reading = false;
    }

    // A new answer after the peer's others; null for no such peer.
    std::shared_ptr<ConsoleAnswer> openAnswer(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto peer = find(fd);
        if (peer == list.end())
            return nullptr;
        peer->answers.push_back(std::make_shared<ConsoleAnswer>(fd));
        return peer->answers.back();
    }

    bool isWaiting(const ConsoleAnswer& answer) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !answer.dropped;
    }

    void deferAnswer(ConsoleAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer.later = true;
    }

    // The handler returned having sent `text`; the prompt follows unless a
    // later part or the peer's closing does.
    void finishHandler(const std::shared_ptr<ConsoleAnswer>& answer, std::string text, bool closesPeer)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            answer->handlerText = std::move(text);
            answer->closesPeer = closesPeer;
            if (!answer->later && !closesPeer)
                answer->handlerText += Console::PROMPT;
            answer->handlerDone = true;
        }
        flush(answer->fd);
    }

    // The later part: the first one given counts.
    void finishLater(const std::shared_ptr<ConsoleAnswer>& answer, const std::string& text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (answer->dropped || answer->laterDone)
                return;
            answer->laterText = text + Console::PROMPT;
            answer->laterDone = true;
        }
        flush(answer->fd);
    }

    // Sends the complete answers at the head of the peer's queue, in order,
    // and closes the peer after the one that closes it.
    void flush(int fd)
    {
        std::function<void()> onClosed;
        {
            std::lock_guard<std::mutex> sending(sendMutex);
            for (;;) {
                std::shared_ptr<ConsoleAnswer> next;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    auto peer = find(fd);
                    if (peer == list.end() || peer->answers.empty() || !peer->answers.front()->isComplete())
                        break;
                    next = std::move(peer->answers.front());
                    peer->answers.pop_front();
                    if (next->closesPeer)
                        onClosed = forget(peer);
                }
                const std::string text = next->handlerText + next->laterText;
                sendChunks(fd, text.data(), text.size());
                if (next->closesPeer) {
                    ::close(fd);
                    break;
                }
            }
        }
        if (onClosed)
            onClosed();
    }

    // Closes the peer now; its answers are never sent.
    void drop(int fd)
    {
        std::function<void()> onClosed;
        {
            std::lock_guard<std::mutex> sending(sendMutex);
            std::lock_guard<std::mutex> lock(mutex);
            auto peer = find(fd);
            if (peer == list.end())
                return;
            onClosed = forget(peer);
            ::close(fd);
        }
        if (onClosed)
            onClosed();
    }

    // The console goes: every peer is closed, no answer is sent any more.
    void closeAll()
    {
        std::vector<std::function<void()>> closed;
        {
            std::lock_guard<std::mutex> sending(sendMutex);
            std::lock_guard<std::mutex> lock(mutex);
            open = false;
            while (!list.empty()) {
                const int fd = list.back().fd;
                closed.push_back(forget(list.end() - 1));
                ::close(fd);
            }
        }
        for (auto& onClosed : closed) {
            if (onClosed)
                onClosed();
        }
    }

    // Text for every peer, after the answers queued so far.
    void queueForAll(const std::string& text)
    {
        std::vector<int> fds;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (Peer& peer : list) {
                auto entry = std::make_shared<ConsoleAnswer>(peer.fd);
                entry->handlerText = text;
                entry->handlerDone = true;
                peer.answers.push_back(std::move(entry));
                fds.push_back(peer.fd);
            }
        }
        for (int fd : fds)
            flush(fd);
    }

    // Whoever sends or closes takes this first, then `mutex`: a peer's
    // answers leave whole and in their order.
    std::mutex sendMutex;
    mutable std::mutex mutex;
    std::vector<Peer> list;
    bool open = true;

private:
    // Under `mutex`: the peer is no more, its answers are never sent.
    // Returns what is to be called once its descriptor is closed.
    std::function<void()> forget(std::vector<Peer>::iterator peer)
    {
        for (auto& answer : peer->answers)
            answer->dropped = true;
        std::function<void()> onClosed = std::move(peer->onClosed);
        list.erase(peer);
        return onClosed;
    }
};

}  // namespace detail
}  // namespace gx
