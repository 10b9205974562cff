// Runs a command and writes its peak resident memory in KiB to descriptor 3, then exits with the
// command's exit code. The kernel counts into a child's maximum resident set the memory of the
// parent it was started from (the child shares or copies it until it runs the command), so a
// benchmark that holds a large list would lend its own figure to every program it starts. Started
// from this small program, the command's figure is its own.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 127;
  ::fcntl(3, F_SETFD, FD_CLOEXEC);  // the report is this program's, not the command's
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    ::execvp(argv[1], argv + 1);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 127;
  }
  ::dprintf(3, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
