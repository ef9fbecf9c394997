// SPDX-License-Identifier: MIT
// The program runner: a child with three pipes, fed and drained with poll so that neither side
// waits on a full pipe.
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

// Starts the child on three pipes, then runs one poll loop that feeds its input and drains both
// outputs until all three are closed here. Only then does it reap the child with wait4, which
// yields the status and the resource usage together. FindOnPath is independent of this and just
// searches the PATH directories in order.
TProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<uint8_t>& input) {
  TProgramRun run;
  int in[2], out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends, while the dup2 copies stay open. Otherwise
  // the child would hold a writer of its own input and never see it end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  // execvp takes non-const pointers and a null-terminated array, so the strings are copied and
  // must outlive args.
  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Set after the fork, so the child does not inherit the ignored signal.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // the program may not read all of it
  size_t fed = 0;
  int feed = in[1];
  // A write takes what fits and returns, so that the loop goes back to draining the output.
  ::fcntl(feed, F_SETFL, ::fcntl(feed, F_GETFL) | O_NONBLOCK);
  // Closing at once gives the child end of input.
  if (input.empty()) {
    ::close(feed);
    feed = -1;
  }
  int open = 2;
  while (open > 0 || feed >= 0) {
    // poll skips negative descriptors and reports no events for them, so finished pipes keep their
    // slots.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {feed, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hangup can arrive with bytes still buffered, so the pipe is closed only when read
      // returns no more.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.Out : run.Err).append(buffer, static_cast<size_t>(n));
        continue;
      }
      ::close(fds[i].fd);
      (i == 0 ? out[0] : err[0]) = -1;
      --open;
    }
    if (feed >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(feed, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      // A full pipe or an interrupted write is retried on a later round; other errors, such as a
      // closed reader, end the feeding.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == input.size()) {
        ::close(feed);
        feed = -1;
      }
    }
  }
  std::signal(SIGPIPE, previous);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Linux reports ru_maxrss in KiB.
  run.MaxRssKiB = usage.ru_maxrss;
  return run;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // A PATH like /usr/bin::/bin yields an empty middle entry, which is skipped.
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}
