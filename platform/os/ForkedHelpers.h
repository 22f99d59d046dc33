// Some library calls fork a helper process and wait for it: SDL shows its
// message box from a child process, or runs a dialog program in one. Such a
// helper inherits the program's stop handlers, which only set a flag there,
// and would stay on the screen after the program is gone. A helper forked
// while a HelperWatch is open instead takes the default stop actions, ends
// when the program does (however it ends), and can be ended from a stop
// handler. Elsewhere than Linux no such helper is forked and both do nothing.
#pragma once

namespace platform::os {

// Open around the one blocking call whose helper it watches, on the thread
// that makes the call. Watches do not nest.
class HelperWatch {
 public:
  HelperWatch();
  ~HelperWatch();
  HelperWatch(const HelperWatch&) = delete;
  HelperWatch& operator=(const HelperWatch&) = delete;
};

// For a program that is stopping: ends the watched helper if one runs, and
// any helper forked later ends at once. Safe inside a signal handler.
void EndForkedHelpers();

}  // namespace platform::os
