#pragma once
// SIGINT and SIGTERM as a request the main loop polls, so the program ends the
// way its own quit does (saving what that saves) instead of mid-frame. A second
// signal finds the default action again and ends the process at once, for a
// run that no longer reaches its loop.

namespace platform {

/// Installs the handlers; call before SDL starts, which then leaves them alone.
void installStopSignals();
/// Whether a stop signal arrived since the last clearStopRequest.
bool stopRequested();
/// Forgets an arrived signal (the handlers are not installed again).
void clearStopRequest();

}  // namespace platform
