// SPDX-License-Identifier: MIT
// Child processes, the private X server and the X tools of the end-to-end tests.
#include "XSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs the programs the tests need and talks to them through pipes, exit codes and the X display.
// A single spawn routine merges the environment and redirects the standard streams; a
// run-to-the-end call and an owned background process are built on it. The X server is such a
// background process, and its constructor blocks until the display number has come through a pipe,
// because the X tools need that number in their environment. Each X tool call is a short program
// run of its own, and waits for a changing state repeat such calls through PollUntil.
extern char** environ;

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The process's environment with the given entries added or replacing those of the same name;
// an entry "-NAME" removes NAME.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  // Reduces both forms of an entry to the bare name: "DISPLAY=:5" and "-DISPLAY" both give
  // "DISPLAY", so a removal matches the inherited entry just as a replacement does.
  const auto nameOf = [](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    return !name.empty() && name[0] == '-' ? name.substr(1) : name;
  };
  std::vector<std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || nameOf(x) == nameOf(entry);
    if (!replaced) merged.push_back(entry);
  }
  // The extras are not compared with one another: a name given twice stays in the result twice, in
  // the given order.
  for (const std::string& x : extra)
    if (x.empty() || x[0] != '-') merged.push_back(x);
  return merged;
}

// The pointers lead into the strings' own buffers, so the vector must outlive the result and stay
// unchanged meanwhile. The closing null is what ends an argv or environment array.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts argv[0] (looked up on PATH). Each of the three descriptors, when not -1, becomes the
// child's stdin, stdout or stderr; keepOpenFd stays open in the child under its own number.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in, int out, int err,
            int keepOpenFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // The child carries these out in order, so a number from 0 to 2 passed for a later stream means
  // what an earlier step has put there. Passing 2 as err still reaches the parent's stderr, since
  // nothing has replaced it by then.
  posix_spawn_file_actions_adddup2(&actions, in != -1 ? in : devNull, 0);
  posix_spawn_file_actions_adddup2(&actions, out != -1 ? out : devNull, 1);
  posix_spawn_file_actions_adddup2(&actions, err != -1 ? err : devNull, 2);
  if (keepOpenFd != -1) {
    // dup2 onto itself would keep close-on-exec; going through a spare number clears it.
    posix_spawn_file_actions_adddup2(&actions, keepOpenFd, 100);
    posix_spawn_file_actions_adddup2(&actions, 100, keepOpenFd);
    posix_spawn_file_actions_addclose(&actions, 100);
  }
  // posix_spawnp takes pointers to non-const characters, hence the copies; they have to live until
  // the call returns.
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = MergedEnvironment(env);
  std::vector<char*> cargs = CStrings(args);
  std::vector<char*> cenv = CStrings(envs);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  close(devNull);
  // posix_spawnp returns the error number instead of setting errno, so rc is what gets translated.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// An exit code lies between 0 and 255, so -1 for a child ended by a signal cannot be mistaken for
// one.
int DecodeStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Ends a child that is still running: politely first, then for certain.
void EndChild(pid_t pid) {
  // The pid must not have been reaped before: the system may have given the number to another
  // process, which would then get the signals. A child that has already ended is just reaped here.
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  kill(pid, SIGTERM);
  const auto until = Clock::now() + 10s;
  while (Clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait needs no limit.
  waitpid(pid, &status, 0);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Blank lines are dropped: "12\n\n15\n" gives "12" and "15".
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool PollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  for (;;) {
    // Asked before the clock is looked at, so ready runs at least once even with a limit of zero,
    // and once more after the last sleep.
    if (ready()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
}

TRunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      std::chrono::milliseconds limit, int stdinFd) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = Spawn(argv, env, stdinFd, out[1], err[1]);
  // The parent's copies of the write ends have to go, or the reads below would never see the end
  // of the output.
  close(out[1]);
  close(err[1]);
  TRunResult result;
  // Both pipes are watched together: reading one to its end first could leave the child stuck on a
  // full other pipe.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int openPipes = 2;
  const auto until = Clock::now() + limit;
  while (openPipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // poll skips a negative descriptor and clears its revents, so a finished pipe can keep its
      // slot. A hang-up also sets revents, and the read then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.Out : result.Err).append(buffer, static_cast<size_t>(n));
        continue;
      }
      close(fds[i].fd);
      fds[i].fd = -1;
      --openPipes;
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  if (openPipes == 0 && waitpid(pid, &status, 0) == pid) {
    result.ExitCode = DecodeStatus(status);
    return result;
  }
  EndChild(pid);
  // The output collected up to this point stays in the result, which helps a failure message.
  result.ExitCode = -1;
  return result;
}

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool showErrors,
                             int keepOpenFd, int stdinFd, int stderrFd) {
  FPid = Spawn(argv, env, stdinFd, -1, stderrFd != -1 ? stderrFd : (showErrors ? 2 : -1), keepOpenFd);
}

TChildProcess::~TChildProcess() {
  // A known exit code means the child is already reaped and its pid no longer belongs to this
  // object.
  if (!FExit) EndChild(FPid);
}

std::optional<int> TChildProcess::ExitCode() {
  if (FExit) return FExit;
  int status = 0;
  // waitpid hands out a child's status only once, so it is kept for later calls and for the
  // destructor.
  if (waitpid(FPid, &status, WNOHANG) == FPid) FExit = DecodeStatus(status);
  return FExit;
}

std::optional<int> TChildProcess::WaitForExit(std::chrono::milliseconds limit) {
  PollUntil([this] { return ExitCode().has_value(); }, limit);
  return FExit;
}

TScratchDir::TScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quindle-e2e-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so afterwards the pattern is the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  FPath = pattern;
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  // The overload with an error code is used so that a failed removal does not throw out of the
  // destructor.
  std::filesystem::remove_all(FPath, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, which lets callers poll for one that
  // does not exist yet.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this one check covers opening as well as
  // writing.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

TXServer::TXServer() {
  // Xvfb picks the first free display itself and writes its number into the pipe once it
  // accepts clients, so tests running side by side never share a server.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  FProcess.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                            "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                   std::vector<std::string>{}, false, ready[1]);
  // With this copy closed, an Xvfb that dies early ends the pipe and the loop stops at once
  // instead of waiting out the limit.
  close(ready[1]);
  std::string number;
  pollfd fd{ready[0], POLLIN, 0};
  const auto until = Clock::now() + PatienceLimit;
  // The number may come in pieces; only the newline shows it is whole, so that the "1" of "12\n"
  // is not taken for display 1.
  while (number.find('\n') == std::string::npos && Clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char c[16];
    const ssize_t n = read(ready[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<size_t>(n));
  }
  close(ready[0]);
  // FProcess is already constructed here, so throwing still ends the server through its
  // destructor.
  if (number.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
  FDisplay = ":" + number.substr(0, number.find('\n'));
}

std::vector<std::string> TXServer::Environment() const { return {"DISPLAY=" + FDisplay}; }

std::string TXTools::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const TRunResult r = RunProgram(argv, FServer.Environment());
  // A non-fatal expectation: the test is marked as failed but goes on, and the caller gets
  // whatever was printed.
  EXPECT_EQ(r.ExitCode, 0) << "xdotool " << args.front() << " failed: " << r.Err;
  return r.Out;
}

std::vector<std::string> TXTools::Windows(pid_t pid, const std::string& titlePattern) const {
  // An empty search answers 1; that is no failure here.
  const TRunResult r = RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", titlePattern},
                                  FServer.Environment());
  // The search also answers with windows whose title matched a moment ago (a window that has
  // just opened a dialog, say); each is checked against its title now.
  const std::regex pattern(titlePattern);
  std::vector<std::string> windows;
  for (const std::string& w : Lines(r.Out)) {
    // Run directly and not through Xdotool, because a window may close between the search and this
    // query; it is then left out without failing the test.
    const TRunResult name = RunProgram({"xdotool", "getwindowname", w}, FServer.Environment());
    // The pattern is read by xdotool and by std::regex, so it has to mean the same to both. The
    // anchors matter: "a - quindle-edit" matches "quindle-edit$" but not "^quindle-edit$".
    if (name.ExitCode == 0 && std::regex_search(Lines(name.Out).empty() ? std::string() : Lines(name.Out).front(), pattern))
      windows.push_back(w);
  }
  return windows;
}

std::string TXTools::WindowTitle(const std::string& window) const {
  std::vector<std::string> lines = Lines(Xdotool({"getwindowname", window}));
  return lines.empty() ? std::string() : lines.front();
}

void TXTools::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args{"key", "--clearmodifiers", "--delay", "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  Xdotool(args);
}

// "--" ends the options, so that text starting with a dash is typed too.
void TXTools::Type(const std::string& text) const { Xdotool({"type", "--clearmodifiers", "--delay", "30", "--", text}); }

std::optional<std::string> TXTools::Clipboard(const std::string& target) const {
  const TRunResult r = RunProgram({"xclip", "-selection", "clipboard", "-t", target, "-o"}, FServer.Environment());
  // No test failure is recorded, so this can be polled until an owner appears. Empty content from
  // a successful run is a value, distinct from no value.
  if (r.ExitCode != 0) return std::nullopt;
  return r.Out;
}

std::vector<std::string> TXTools::ClipboardTargets() const {
  const std::optional<std::string> targets = Clipboard("TARGETS");
  return targets ? Lines(*targets) : std::vector<std::string>{};
}

std::unique_ptr<TChildProcess> TXTools::OfferOnClipboard(const std::string& target, const std::string& bytes,
                                                         const std::string& scratchFile) const {
  WriteFileBytes(scratchFile, bytes);
  // -quiet keeps xclip in the foreground, serving the clipboard until it is ended.
  auto owner = std::make_unique<TChildProcess>(
      std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", scratchFile},
      FServer.Environment(), false);
  // Waits until the bytes can be read back, so that a paste right after this call does not get a
  // former owner's content. A missing value compares unequal to any bytes.
  const bool offered = PollUntil([&] { return Clipboard(target) == bytes; });
  EXPECT_TRUE(offered) << "xclip did not take the clipboard";
  return owner;
}
