// SIGINT and SIGTERM, the signals that ask a run to end. The host catches
// them itself (SDL is told to leave them alone) and keeps each one that came
// until something takes it: the window's event pump takes one as a close,
// the console's end takes a further one as the word to stop waiting.
#pragma once

namespace host {

// Catches SIGINT and SIGTERM from now on, except a signal the process was
// started to ignore: that one stays ignored. Forgets the signals taken or
// kept so far. The third signal from then on ends the process as it does by
// default, taken or not the two before it. At start-up, on the main thread,
// before the first surface.
//
// From the first signal on, standard output and standard error, where they
// are a terminal, no longer wait for it: what the terminal does not take at
// once (one whose output the user stopped, with Ctrl-S) is dropped, also
// what a thread was waiting to write when the signal came. Their own
// opening of the terminal, which the shell shares, is left as it was.
void catchEndSignals();

// Takes one of the signals that came and were not taken yet; false when none
// waits. Any thread.
bool takeEndSignal();

}  // namespace host
