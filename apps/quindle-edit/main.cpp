// quindle-edit: a hex editor on QuindleWidget. `quindle-edit [FILE] [--offset N]
// [--select START,LENGTH] [--screenshot OUT.png]`; with --screenshot the window is rendered
// without a display and written to OUT.png.
#include "EditorWindow.h"

#include "host/qt/QtBackend.h"
#include "QuindleQt/QuindleWidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace quindle;

namespace {

bool WantsScreenshot(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0) return true;
  return false;
}

int Fail(const QString& message) {
  std::fprintf(stderr, "quindle-edit: %s\n", message.toLocal8Bit().constData());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform needs no display; it must be chosen before the application exists.
  if (WantsScreenshot(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("quindle-edit");

  QCommandLineParser parser;
  parser.setApplicationDescription("A hex editor.");
  parser.addHelpOption();
  parser.addPositionalArgument("file", "The file to open.", "[FILE]");
  const QCommandLineOption offsetOption("offset", "Put the caret on byte N.", "N");
  const QCommandLineOption selectOption("select", "Select LENGTH bytes from START.", "START,LENGTH");
  const QCommandLineOption shotOption("screenshot", "Render the window into OUT.png and exit.", "OUT.png");
  parser.addOption(offsetOption);
  parser.addOption(selectOption);
  parser.addOption(shotOption);
  parser.process(app);

  TQtBackend backend;
  // Installed for as long as the window lives, whichever way main returns.
  struct TInstalled {
    explicit TInstalled(TQtBackend& b) { SetBackend(&b); }
    ~TInstalled() { SetBackend(nullptr); }
  } installed(backend);
  {
    TEditorWindow window;
    backend.OnException = [&window](const std::exception& e) { window.ShowErrorLater(QString::fromLocal8Bit(e.what())); };
    const QStringList files = parser.positionalArguments();
    const bool shot = parser.isSet(shotOption);
    // Without a display nobody could answer a message box; the error goes to stderr instead.
    QString error;
    if (!files.isEmpty() && !window.OpenFile(files.first(), shot ? &error : nullptr) && shot) return Fail(error);
    TCustomQuindle& control = window.Control();
    if (parser.isSet(offsetOption)) {
      int64_t offset = 0;
      if (!ParseInteger(parser.value(offsetOption), offset) || offset < 0 || offset > INT32_MAX)
        return Fail("bad --offset " + parser.value(offsetOption));
      control.SetOffset(static_cast<int32_t>(offset));
    }
    if (parser.isSet(selectOption)) {
      const QStringList parts = parser.value(selectOption).split(',');
      int64_t start = 0, length = 0;
      if (parts.size() != 2 || !ParseInteger(parts[0], start) || !ParseInteger(parts[1], length) || start < 0 ||
          length <= 0 || start > INT32_MAX - (length - 1))
        return Fail("bad --select " + parser.value(selectOption));
      control.SetSelection(static_cast<int32_t>(start), static_cast<int32_t>(start + length - 1), true);
    }
    window.resize(window.sizeHint());
    window.show();
    window.FocusEditor();
    if (shot) {
      // The caret is drawn in its shown phase; the window is painted once and written out.
      backend.SetCaretBlinking(false);
      QApplication::processEvents();
      const QPixmap pixmap = window.grab();
      if (!pixmap.save(parser.value(shotOption), "PNG")) return Fail("cannot write " + parser.value(shotOption));
      return 0;
    }
    return QApplication::exec();
  }
}
