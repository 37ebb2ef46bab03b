#include "host/EndSignals.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace host {

namespace {

// Lock-free, so that the handler may count on any thread.
std::atomic<int> g_waiting{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler counts on it");

// Two signals already waiting that nobody took: the run no longer listens
// (stuck in its teardown, or in a frame), so a third does what it does by
// default and the process ends.
void noteEndSignal(int signal) {
    if (g_waiting.fetch_add(1) >= 2) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(signal, &byDefault, nullptr);
        ::raise(signal);
    }
}

}  // namespace

void catchEndSignals() {
    // SDL would turn them into a quit event of its own, once its events start.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_waiting.store(0);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = noteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

bool takeEndSignal() {
    int waiting = g_waiting.load();
    while (waiting > 0) {
        if (g_waiting.compare_exchange_weak(waiting, waiting - 1)) return true;
    }
    return false;
}

}  // namespace host
