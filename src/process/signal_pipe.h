#pragma once
// The process's self-pipe for signals: a routed signal's handler only notes
// the signal and writes a byte to the pipe, so that a wait sees the signal
// as a readable descriptor beside its others (poll) and nothing else runs
// in the handler. The terminal's resizes and the ending signals use it.

#include <csignal>
#include <initializer_list>
#include <vector>

namespace pk::process {

class SignalPipe {
 public:
  SignalPipe() = default;
  // The routed signals get their previous actions back; the pipe closes.
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // From now on the signals come here, each blocked while the handler runs
  // for another; without SA_RESTART (a blocking call returns with EINTR)
  // unless restart is given (a signal that only asks for a redraw must not
  // cut a read short). The pipe is made the first time; false, with errno,
  // when it cannot be (the signals are still noted).
  bool route(std::initializer_list<int> signals, bool restart = false);
  // The routed signals get the actions (and the pipes) they had before.
  void unroute();

  // Readable from the first routed signal on until drained; -1 before the
  // first route, or when the pipe could not be made.
  int fd() const { return pipe_[0]; }
  // The first routed signal that arrived, or 0.
  int first_received() const { return first_; }
  // Reads the pipe empty: the next wait waits for the next signal.
  void drain() const;

  // The handler's part: notes the signal and writes the byte.
  void note(int sig) noexcept;

 private:
  int pipe_[2] = {-1, -1};
  volatile std::sig_atomic_t first_ = 0;
  // What a routed signal had before it came here.
  struct Before {
    int signal;
    struct sigaction action;
    SignalPipe* pipe;
  };
  std::vector<Before> before_;
};

}  // namespace pk::process
