// SPDX-License-Identifier: MIT
// The harness of quindle-edit's end-to-end tests: the editor's environment, its window's pixels
// and row layout, the steps a user takes, and the fixture that runs the editor on a private X
// server on a file in a scratch directory.
#pragma once

#include "XSession.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>


inline const std::string PrivateFormat = "application/x-qt-windows-mime;value=\"Quindle Clipboard Format\"";
inline const std::string TextFormat = "UTF8_STRING";
inline const std::string MainTitle = "quindle-edit$";
inline const std::string MessageTitle = "^quindle-edit$";

inline std::string HexOf(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", b);
    out += pair;
  }
  return out.empty() ? "(nothing)" : out;
}

// The environment quindle-edit runs in: the given display, the X platform plugin, a private
// runtime and settings directory and the leak report limited to Quindle's own memory.
inline std::vector<std::string> EditorEnvironment(const TScratchDir& scratch, const std::string& display) {
  const std::string runtime = scratch.File("runtime");
  mkdir(runtime.c_str(), 0700);
  std::vector<std::string> env{display};
  env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + scratch.File("config"),
                         "QT_ACCESSIBILITY=0", "NO_AT_BRIDGE=1",
                         std::string("LSAN_OPTIONS=suppressions=") + QUINDLE_E2E_LEAK_SUPPRESSIONS + ":print_suppressions=0"});
  return env;
}

struct TShot {
  QImage Image;
  // The bounding box of the pixels of exactly this colour, within the given columns.
  QRect Box(QRgb colour, int fromX, int toX) const {
    QRect box;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = std::max(0, fromX); x < std::min(toX, Image.width()); ++x)
        if ((Image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    return box;
  }
  // The share of the cell's pixels that have exactly this colour.
  double Share(QRgb colour, const QRect& cell) const {
    int hits = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) hits += (Image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return static_cast<double>(hits) / (cell.width() * cell.height());
  }
};

// Where the rows lie in the editor's window, in window pixels. The window rendered without a
// display has the size and layout of the one on an X server, so it is measured there.
struct TRowLayout {
  int Width = 0;  // the window's
  int HexLeft = 0, CharLeft = 0, Top = 0, CellWidth = 0, CellHeight = 0;
  int Bottom = 0;  // of the client area, where the horizontal bar starts
  int RowsRight() const { return CharLeft + 16 * CellWidth; }
  int VisibleRows() const { return (Bottom - Top) / CellHeight; }
  int BarLeft = 0, BarRight = 0;  // the vertical bar's columns, right of the rows
  // The middle of the vertical bar's width.
  int BarX() const { return (BarLeft + BarRight) / 2; }
  // The middle of the first digit of the byte in a column of a visible row.
  int DigitX(int column) const { return HexLeft + 3 * column * CellWidth + CellWidth / 2; }
  int RowY(int row) const { return Top + row * CellHeight + CellHeight / 2; }
};

// quindle-edit run without a display with the arguments (a file, --screenshot OUT.png, ...).
inline TRunResult RenderEditor(const TScratchDir& scratch, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{QUINDLE_EDIT_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, EditorEnvironment(scratch, "DISPLAY="));
}

// The caret starts on byte 0; its cell in the character area is drawn white on blue and gives
// the rows' top, the cell's size and the left edges of both areas. The address text is blue
// too, so only the right two thirds are searched.
inline void MeasureRows(const TScratchDir& scratch, const std::string& file, TRowLayout& layout) {
  const std::string png = scratch.File("layout.png");
  const TRunResult run = RenderEditor(scratch, {file, "--screenshot", png});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const TShot shot{QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32)};
  ASSERT_FALSE(shot.Image.isNull());
  const QRect caretChar = shot.Box(qRgb(0, 0, 255), shot.Image.width() / 3, shot.Image.width());
  ASSERT_GT(caretChar.width(), 3) << "no cell in the caret colours";
  layout.Width = shot.Image.width();
  layout.CellWidth = caretChar.width();
  layout.CellHeight = caretChar.height();
  layout.Top = caretChar.top();
  layout.CharLeft = caretChar.left();
  layout.HexLeft = caretChar.left() - 48 * caretChar.width();
  // The gap before the character area is blank down to the client area's bottom edge, also on a
  // row cut off there. The sunken edge's inner bottom line is as white as the rows, so the client
  // area ends one line above the first pixel that is not white.
  const int gapX = layout.CharLeft - layout.CellWidth / 2;
  int y = layout.Top;
  while (y < shot.Image.height() && (shot.Image.pixel(gapX, y) & 0xFFFFFF) == 0xFFFFFF) ++y;
  layout.Bottom = y - 1;
  // The vertical bar is the first column right of the rows that is not white, up to the white of
  // the sunken edge's inner line behind it (a dock may stand further right).
  const auto white = [&](int x) { return (shot.Image.pixel(x, layout.Top) & 0xFFFFFF) == 0xFFFFFF; };
  int x = layout.RowsRight();
  while (x < layout.Width && white(x)) ++x;
  layout.BarLeft = x;
  while (x < layout.Width && !white(x)) ++x;
  layout.BarRight = x;
  ASSERT_GT(layout.BarRight - layout.BarLeft, 3) << "no vertical bar right of the rows";
  ASSERT_GT(layout.VisibleRows(), 2);
}

// One thing a user does: keys, typed text, or turning to a window that opens or closes.
struct TStep {
  enum TKind { Press, Write, Dialog, Back } Kind;
  std::string Value;
};
inline TStep Keys(std::string keys) { return {TStep::Press, std::move(keys)}; }
inline TStep Text(std::string text) { return {TStep::Write, std::move(text)}; }
inline TStep DialogOpens(std::string title) { return {TStep::Dialog, std::move(title)}; }
inline TStep DialogCloses() { return {TStep::Back, {}}; }

inline std::vector<std::string> Split(const std::string& keys) {
  std::vector<std::string> out;
  std::istringstream in(keys);
  for (std::string k; in >> k;) out.push_back(k);
  return out;
}

// The editor on a private X server, on a file in a scratch directory.
class EditorOnX : public testing::Test {
 protected:
  TScratchDir Scratch;
  TXServer Server;
  TXTools X{Server};
  std::string DataFile = Scratch.File("data.bin");
  std::unique_ptr<TChildProcess> Editor;
  std::string Window;
  std::string OpenDialog;

  // Starts the editor on a file holding the bytes and gives its window the keyboard.
  void Open(const std::string& bytes, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(DataFile).parent_path());
    WriteFileBytes(DataFile, bytes);
    chmod(DataFile.c_str(), mode);
    Start({DataFile});
  }

  // Starts the editor with the arguments and waits for its main window; its standard input and
  // error are the descriptors when given.
  void Start(const std::vector<std::string>& arguments, int stdinFd = -1, int stderrFd = -1,
             std::vector<std::string> env = {}) {
    std::vector<std::string> argv{QUINDLE_EDIT_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = EditorEnvironment(Scratch, "DISPLAY=" + Server.Display());
    environment.insert(environment.end(), env.begin(), env.end());
    Editor = std::make_unique<TChildProcess>(argv, environment, true, -1, stdinFd, stderrFd);
    std::vector<std::string> windows;
    ASSERT_TRUE(PollUntil([&] {
      windows = X.Windows(Editor->Pid(), MainTitle);
      return !windows.empty() || Editor->ExitCode().has_value();
    }));
    ASSERT_FALSE(windows.empty()) << "quindle-edit ended without showing its window";
    Window = windows.front();
    Focus(Window);
  }

  void Focus(const std::string& window) { X.Xdotool({"windowfocus", "--sync", window}); }

  void Do(const TStep& step) {
    switch (step.Kind) {
      case TStep::Press: return X.Keys(Split(step.Value));
      case TStep::Write: return X.Type(step.Value);
      case TStep::Dialog: {
        std::vector<std::string> found;
        ASSERT_TRUE(PollUntil([&] { return !(found = X.Windows(Editor->Pid(), step.Value)).empty(); }))
            << "no window titled " << step.Value << " opened";
        OpenDialog = step.Value;
        return Focus(found.front());
      }
      case TStep::Back:
        ASSERT_TRUE(PollUntil([&] { return X.Windows(Editor->Pid(), OpenDialog).empty(); }))
            << "the window titled " << OpenDialog << " stayed open";
        return Focus(Window);
    }
  }
  void Do(const std::vector<TStep>& steps) {
    for (const TStep& step : steps) {
      Do(step);
      if (HasFatalFailure()) return;
    }
  }

  // Saves with Ctrl+S and waits for the file to hold the expected bytes.
  void ExpectSavedAs(const std::string& expected) {
    X.Keys({"ctrl+s"});
    std::string saved;
    const bool arrived = PollUntil([&] { return (saved = ReadFileBytes(DataFile)) == expected; });
    EXPECT_TRUE(arrived) << "saved " << HexOf(saved) << "instead of " << HexOf(expected);
  }

  // Saves As into a new file of the scratch directory; the bytes saved there.
  std::string SaveAsNew(const std::string& name) {
    const std::string target = Scratch.File(name);
    Do({Keys("ctrl+shift+s"), DialogOpens("^Save As$"), Text(target), Keys("Return"), DialogCloses()});
    std::string saved;
    PollUntil([&] { return std::filesystem::exists(target) && !(saved = ReadFileBytes(target)).empty(); });
    return saved;
  }

  // Waits for the clipboard to hold the expected bytes under the target.
  void ExpectClipboard(const std::string& target, const std::string& expected) {
    std::optional<std::string> held;
    const bool arrived = PollUntil([&] { return (held = X.Clipboard(target)) == expected; });
    EXPECT_TRUE(arrived) << target << " holds " << (held ? HexOf(*held) : "nothing") << "instead of "
                         << HexOf(expected);
  }

  // Moves the pointer to a point of the editor's window.
  void PointAt(int x, int y) { X.Xdotool({"mousemove", "--window", Window, std::to_string(x), std::to_string(y)}); }

  // Ctrl+K B on byte first and Ctrl+K K on byte last, from the caret on byte 0's first digit.
  std::vector<TStep> SelectBytes(int first, int last) {
    std::string toFirst, toLast;
    for (int i = 0; i < 2 * first; ++i) toFirst += "Right ";
    for (int i = 0; i < 2 * (last - first); ++i) toLast += "Right ";
    return {Keys(toFirst + "ctrl+k"), Text("b"), Keys(toLast + "ctrl+k"), Text("k")};
  }
};

inline const std::string FourBytes("\x00\x11\x22\x33", 4);
