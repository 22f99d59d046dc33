// Ctrl-C (SIGINT) and SIGTERM end the show the way Esc does: the frame loop
// sees a request, finishes its frame and runs the whole shutdown. A second
// signal ends the program at once, for a shutdown that hangs. A start-up
// error box is taken down by the first signal, and none is shown after it.
#pragma once

namespace programs {

// Installs the handlers. Called before the window system starts, which leaves
// handlers it finds in place.
void InstallStopSignals();
// True once SIGINT or SIGTERM has come.
bool StopSignalled();

}  // namespace programs
