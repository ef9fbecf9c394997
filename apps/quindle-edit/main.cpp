// SPDX-License-Identifier: MIT
// quindle-edit: a hex editor on QuindleWidget. `quindle-edit [FILE|-] [--offset N]
// [--select START:LENGTH] [--read-only] [--screenshot OUT]`; with --screenshot the window is
// rendered without a display and written to OUT. The command line is read before Qt starts,
// so --help, --version and its errors need no display.
#include "EditorWindow.h"
#include "Environment.h"

#include "host/qt/QtBackend.h"
#include "QuindleQt/QuindleWidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>

#include <cstdint>
#include <cstdio>

using namespace quindle;

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "quindle-edit: %s\n", message.toLocal8Bit().constData());
  return 2;
}

int FailWithUsage(const QString& message) {
  std::fprintf(stderr, "quindle-edit: %s\nusage: quindle-edit [FILE|-] [OPTIONS]; see quindle-edit --help\n",
               message.toLocal8Bit().constData());
  return 2;
}

// The options as they were given; checked before anything is shown.
struct TArguments {
  QString File;
  bool HasFile = false;
  std::optional<int32_t> Offset;
  std::optional<std::pair<int32_t, int32_t>> Selection;  // first and last byte
  bool ReadOnly = false;
  QString Screenshot;
};

// START:LENGTH, each a number as the editor reads numbers; LENGTH at least 1.
bool ParseSelection(const QString& text, std::pair<int32_t, int32_t>& range) {
  const QStringList parts = text.split(':');
  int64_t start = 0, length = 0;
  if (parts.size() != 2 || !ParseInteger(parts[0], start) || !ParseInteger(parts[1], length) || start < 0 ||
      length <= 0 || start > INT32_MAX - (length - 1))
    return false;
  range = {static_cast<int32_t>(start), static_cast<int32_t>(start + length - 1)};
  return true;
}

// The words of the command line without Qt's own options (-style fusion, -platform xcb,
// -stylesheet FILE, ...), which QApplication takes from the same command line itself.
QStringList WithoutQtOptions(int argc, char** argv) {
  static const QStringList withValue{"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
                                     "style", "stylesheet", "session", "display", "geometry", "title", "name",
                                     "qwindowgeometry", "qwindowicon", "qwindowtitle", "dialogs", "fontengine"};
  static const QStringList flags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
  QStringList words;
  for (int i = 0; i < argc; ++i) {
    const QString word = QString::fromLocal8Bit(argv[i]);
    if (i == 0 || !word.startsWith('-') || word == "-" || word == "--") {
      words << word;
      continue;
    }
    // Qt takes its options with one dash or two; none of them is named as one of the editor's.
    const QString name = word.mid(word.startsWith("--") ? 2 : 1).section('=', 0, 0);
    if (flags.contains(name)) continue;
    if (!withValue.contains(name)) {
      words << word;
      continue;
    }
    if (!word.contains('=')) ++i;  // the value is the next word
  }
  return words;
}

// Reads the command line; an exit code when the program is done already (help, version, error).
std::optional<int> ReadArguments(int argc, char** argv, TArguments& args) {
  const QStringList words = WithoutQtOptions(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("A hex editor. FILE may be - for standard input; a pipe or a FIFO is read to its end.");
  const QCommandLineOption helpOption({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption versionOption("version", "Show the version and exit.");
  const QCommandLineOption offsetOption("offset", "Put the caret on byte N.", "N");
  const QCommandLineOption selectOption("select", "Select LENGTH bytes from START.", "START:LENGTH");
  const QCommandLineOption readOnlyOption("read-only", "Open the file read-only.");
  const QCommandLineOption shotOption("screenshot",
                                      "Render the window into OUT without a display and exit: a PNG, or the image "
                                      "format that OUT's suffix names (bmp, ppm, jpg).",
                                      "OUT");
  parser.addPositionalArgument("file", "The file to open, or - for standard input.", "[FILE|-]");
  for (const QCommandLineOption& o : {helpOption, versionOption, offsetOption, selectOption, readOnlyOption, shotOption})
    parser.addOption(o);
  if (!parser.parse(words)) return FailWithUsage(parser.errorText());
  if (parser.isSet(helpOption)) {
    // Without an application the parser does not know the program's name.
    std::fputs(parser.helpText().replace("<executable_name>", "quindle-edit").toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(versionOption)) {
    std::printf("quindle-edit %s (%s licence)\n", QUINDLE_VERSION, QUINDLE_LICENSE);
    return 0;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return FailWithUsage("one file at a time: " + files.join(' '));
  args.HasFile = !files.isEmpty();
  if (args.HasFile) args.File = files.first();
  if (parser.isSet(offsetOption)) {
    int64_t offset = 0;
    if (!ParseInteger(parser.value(offsetOption), offset) || offset < 0 || offset > INT32_MAX)
      return Fail("bad --offset " + parser.value(offsetOption));
    args.Offset = static_cast<int32_t>(offset);
  }
  if (parser.isSet(selectOption)) {
    std::pair<int32_t, int32_t> range;
    if (!ParseSelection(parser.value(selectOption), range))
      return Fail("bad --select " + parser.value(selectOption) + " (START:LENGTH)");
    args.Selection = range;
  }
  args.ReadOnly = parser.isSet(readOnlyOption);
  args.Screenshot = parser.value(shotOption);
  return std::nullopt;
}

bool HasDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

// Writes what reached the screen, as the platform holds it, so that the window is not drawn a
// second time: as a PNG, or in the format that the name's suffix names when Qt writes it (a
// BMP takes a few milliseconds where a PNG packs for far longer).
bool WriteScreenshot(QWidget& window, const QString& fileName) {
  QPixmap shown = window.screen()->grabWindow(window.winId());
  if (shown.isNull()) shown = window.grab();
  const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
  const QByteArray format = QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray("png");
  QImageWriter writer(fileName, format);
  if (format != "png") return writer.write(shown.toImage());
  // Compression 20 of Qt's 0 to 100 is zlib's fastest level: a screen of text packs as well as at
  // the default, in two thirds of the time. The window is opaque, so three bytes a pixel lose
  // nothing and leave a quarter less to pack.
  writer.setCompression(20);
  return writer.write(shown.toImage().convertToFormat(QImage::Format_RGB888));
}

}  // namespace

int main(int argc, char** argv) {
  TArguments args;
  if (const std::optional<int> done = ReadArguments(argc, argv, args)) return *done;
  const bool shot = !args.Screenshot.isEmpty();
  // The offscreen platform needs no display; it must be chosen before the application exists.
  if (shot) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!shot && !HasDisplay()) return Fail("no display to open a window on (DISPLAY is not set); --screenshot renders without one");
  // A large file starts to come in now, while the application and the window are built.
  TEditorWindow::TOpenAhead opening;
  if (args.HasFile) opening = TEditorWindow::StartOpen(args.File);
  PrepareRuntimeDirectory();
  InstallMessageFilter();
  QApplication app(argc, argv);
  QApplication::setApplicationName("quindle-edit");
  QApplication::setApplicationVersion(QUINDLE_VERSION);

  TQtBackend backend;
  // Installed for as long as the window lives, whichever way main returns.
  struct TInstalled {
    explicit TInstalled(TQtBackend& b) { SetBackend(&b); }
    ~TInstalled() { SetBackend(nullptr); }
  } installed(backend);
  {
    TEditorWindow window;
    backend.OnException = [&window](const std::exception& e) { window.ShowErrorLater(QString::fromLocal8Bit(e.what())); };
    {
      // The file, the caret, the selection and the window's size are painted once, at the end.
      TQuindleUpdateLock oneRepaint(window.Control());
      if (args.HasFile) {
        // Without a display nobody could answer a message box, and a stream cannot be read again:
        // then the error goes to stderr instead and the program ends.
        const bool stream = IsStreamSource(SourceFileName(args.File));
        QString error;
        if (!window.OpenFile(std::move(opening), (shot || stream) ? &error : nullptr, args.ReadOnly) && (shot || stream))
          return Fail(error.replace('\n', ' '));
      }
      TCustomQuindle& control = window.Control();
      if (args.Offset) control.SetOffset(*args.Offset);
      if (args.Selection) control.SetSelection(args.Selection->first, args.Selection->second, true);
      // A window shown for a large file's read already has its size; it does not jump now.
      if (!window.isVisible()) window.resize(window.sizeHint());
    }
    window.show();
    window.FocusEditor();
    if (shot) {
      // The caret is drawn in its shown phase; the window is painted once and written out.
      backend.SetCaretBlinking(false);
      QApplication::processEvents();
      if (!WriteScreenshot(window, args.Screenshot)) return Fail("cannot write " + args.Screenshot);
      return 0;
    }
    return QApplication::exec();
  }
}
