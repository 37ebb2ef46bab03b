// SIGINT and SIGTERM, the signals that ask a run to end. The host catches
// them itself (SDL is told to leave them alone) and keeps each one that came
// until something takes it: the window's event pump takes one as a close,
// the console's end takes a further one as the word to stop waiting.
#pragma once

namespace host {

// Catches SIGINT and SIGTERM from now on, except a signal the process was
// started to ignore: that one stays ignored. Forgets the signals taken or
// kept so far. A signal that comes while two wait untaken ends the process
// as it does by default. At start-up, on the main thread, before the first
// surface.
void catchEndSignals();

// Takes one of the signals that came and were not taken yet; false when none
// waits. Any thread.
bool takeEndSignal();

}  // namespace host
