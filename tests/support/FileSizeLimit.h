#pragma once
// Runs code in a child process under a file size limit, so the limit touches
// nothing else of the test (and holds for root too).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

enum class OverLimit {
  Fails,  // a write past the limit fails
  Kills,  // a write past the limit kills the child (SIGXFSZ, no core file)
};

// The child's wait status goes into `status`; the child exits with what
// `body` returns.
template <class Body>
void RunUnderFileSizeLimit(rlim_t limit, OverLimit over, int& status, Body body) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (over == OverLimit::Fails) ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    if (over == OverLimit::Kills) {
      struct rlimit none = {0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
    }
    ::_exit(body());
  }
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

}  // namespace testenv
