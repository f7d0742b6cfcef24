#pragma once
// SIGINT and SIGTERM as a request the main loop polls, so the program ends the
// way its own quit does (saving what that saves) instead of mid-frame. A signal
// within a second of the first is the same request and changes nothing (a
// `timeout` signals the process and its group at once); a later one, while the
// first has not ended the program, takes the signal's default action and ends
// the process at once, for a run that no longer reaches its loop.

namespace platform {

/// Installs the handlers; call before SDL starts, which then leaves them alone.
void installStopSignals();
/// Whether a stop signal arrived since the last clearStopRequest.
bool stopRequested();
/// Forgets an arrived signal (a later one within a second of the first still changes nothing,
/// and one after that still ends the process).
void clearStopRequest();

}  // namespace platform
