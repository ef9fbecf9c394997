// SPDX-License-Identifier: MIT
// What the end-to-end tests drive quindle-edit with: child processes, a private X server on a
// free display, the editor running in it, and the X tools (xdotool for keys and windows, xclip
// for the clipboard). Every wait polls for a result with a generous limit; nothing sleeps for a
// fixed time hoping that something has happened.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How long any one thing may take before a test gives up on it: long enough for a loaded
// two-core machine and a sanitizer build.
inline constexpr std::chrono::seconds PatienceLimit{60};

// Calls ready every few milliseconds until it answers true or the limit passes; true when ready.
bool PollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = PatienceLimit);

struct TRunResult {
  int ExitCode = -1;  // -1 when the program did not end on its own in time or could not start
  std::string Out;
  std::string Err;
};

// Runs a program to its end with extra environment entries ("NAME=value", or "-NAME" to remove
// one) and collects its output; a program still running at the limit is killed. Its standard
// input is stdinFd, or /dev/null.
TRunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                      std::chrono::milliseconds limit = PatienceLimit, int stdinFd = -1);

// A program running in the background; it is ended (and reaped) when the object goes.
class TChildProcess {
 public:
  // The program's error output goes to stderrFd when given, else to the test's own when
  // showErrors is set, else nowhere; its standard input is stdinFd, or /dev/null.
  TChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, bool showErrors = true,
                int keepOpenFd = -1, int stdinFd = -1, int stderrFd = -1);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  // The exit code once the program has ended on its own (-1 for a signal); empty while it runs.
  std::optional<int> ExitCode();
  // Waits for the program to end on its own; its exit code, or empty at the limit.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = PatienceLimit);

 private:
  pid_t FPid = -1;
  std::optional<int> FExit;
};

// A directory of its own under the system's temporary directory, removed with its content.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// An Xvfb server on the first free display, started for one test and ended after it.
class TXServer {
 public:
  TXServer();
  const std::string& Display() const { return FDisplay; }
  // The environment entries that point a program at this server.
  std::vector<std::string> Environment() const;

 private:
  std::optional<TChildProcess> FProcess;
  std::string FDisplay;
};

// One run of the X tools against the server; fails the test when the tool fails.
class TXTools {
 public:
  explicit TXTools(const TXServer& server) : FServer(server) {}

  // xdotool with the given arguments; its output.
  std::string Xdotool(const std::vector<std::string>& args) const;
  // The visible windows of a process whose title matches the pattern (a regular expression).
  std::vector<std::string> Windows(pid_t pid, const std::string& titlePattern) const;
  std::string WindowTitle(const std::string& window) const;
  // Key presses in xdotool's names ("ctrl+s", "Tab", "shift+Right"), one after the other.
  void Keys(const std::vector<std::string>& keys) const;
  // Types the text as the keyboard would.
  void Type(const std::string& text) const;

  // The clipboard's content under a target (a MIME type or an X target name); empty when the
  // clipboard has no owner or no such target.
  std::optional<std::string> Clipboard(const std::string& target) const;
  std::vector<std::string> ClipboardTargets() const;
  // Another program that owns the clipboard and offers the bytes under one target, for as long
  // as the returned process runs.
  std::unique_ptr<TChildProcess> OfferOnClipboard(const std::string& target, const std::string& bytes,
                                                  const std::string& scratchFile) const;

 private:
  const TXServer& FServer;
};
