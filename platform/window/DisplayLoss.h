#pragma once
// A lost X display: when the X server goes away under a running game, Xlib calls
// its I/O error handler and would end the process with its own message. Ours
// reports the loss in the game's words and ends the process with status 1 at
// once; nothing of X or SDL is called after the connection broke.

namespace platform {

/// Installs the handler when SDL's video runs on the x11 driver (SdlSession does so
/// once the video subsystem has started); nothing for other drivers.
void watchDisplayLoss();
/// Where the loss is reported (nullptr: a line on standard error). The report must not
/// call X or SDL; the process ends with status 1 after it.
void setDisplayLossReport(void (*report)(const char* text));

}  // namespace platform
