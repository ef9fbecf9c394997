// SPDX-License-Identifier: MIT
// The export formats and their File menu entries.
#include "ExportFormats.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"
#include "host/Clipbrd.h"
#include "host/FileReplace.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QStatusBar>


using namespace quindle;

namespace {

// Converts the selection, or all the data when nothing is selected, and delivers the result to a
// file or the clipboard. ExportedBytes picks the bytes, ExportAs has the widget's converter format
// them, and the two ExportTo functions turn a std::exception on that path into an error text and a
// false result. InstallExportFormats builds the submenu whose actions run them, with failures
// shown through ShowErrorLater and successes in the status bar.
const char* FormatName(TExportFormat format) {
  switch (format) {
    case TExportFormat::CArray: return "C Array";
    case TExportFormat::PythonBytes: return "Python Bytes";
    case TExportFormat::Base64: return "Base64";
    case TExportFormat::Raw: return "Raw Binary";
  }
  return "";
}

}  // namespace

std::string ExportAs(TExportFormat format, const std::string& bytes) {
  // The explicit size keeps zero bytes in the data from ending the copy early.
  const QByteArray in(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const auto widgetFormat = [format] {
    switch (format) {
      case TExportFormat::CArray: return QuindleExportFormat::CArray;
      case TExportFormat::PythonBytes: return QuindleExportFormat::PythonBytes;
      case TExportFormat::Base64: return QuindleExportFormat::Base64;
      // Raw leaves the switch for the return below it, which also covers a value outside the
      // enumeration.
      case TExportFormat::Raw: break;
    }
    return QuindleExportFormat::Raw;
  }();
  return QuindleWidget::exportBytes(widgetFormat, in).toStdString();
}

std::string ExportedBytes(const TEditorWindow& window) {
  const TCustomQuindle& c = window.Control();
  // Leaving early here means the data address is only used when there is data behind it.
  if (c.IsEmpty()) return {};
  const auto* data = static_cast<const char*>(c.GetDataAddr());
  // A selection starting at 16 with length 4 gives the bytes 16 to 19.
  if (c.GetSelLength() > 0) return std::string(data + c.GetSelStart(), static_cast<size_t>(c.GetSelLength()));
  return std::string(data, static_cast<size_t>(c.GetDataSize()));
}

bool ExportToFile(const TEditorWindow& window, TExportFormat format, const QString& fileName, QString& error) {
  try {
    const std::string text = ExportAs(format, ExportedBytes(window));
    // Through a temporary file: a failed export leaves an existing file as it was.
    ReplaceFileContent(QFile::encodeName(fileName).toStdString(), text.data(), text.size());
  } catch (const std::exception& e) {
    error = QObject::tr("Cannot export to %1:\n%2").arg(fileName, QString::fromLocal8Bit(e.what()));
    return false;
  }
  return true;
}

bool ExportToClipboard(const TEditorWindow& window, TExportFormat format, QString& error) {
  try {
    Clipboard().SetAsText(ExportAs(format, ExportedBytes(window)));
  } catch (const std::exception& e) {
    error = QObject::tr("Cannot export to the clipboard:\n%1").arg(QString::fromLocal8Bit(e.what()));
    return false;
  }
  return true;
}

void InstallExportFormats(TEditorWindow& window) {
  QMenu* file = MenuTitled(window, QObject::tr("File"));
  auto* exportMenu = new QMenu(QObject::tr("Export Se&lection As"), file);
  exportMenu->setObjectName("exportFormatsMenu");
  // Beside the hex dump export, before the separator that precedes Exit.
  const QList<QAction*> actions = file->actions();
  // The last two entries are taken to be the separator and Exit: with 8 actions, index 6 is the
  // separator and the submenu goes above it. With fewer than two, the null position makes Qt
  // append the submenu.
  file->insertMenu(actions.size() >= 2 ? actions.at(actions.size() - 2) : nullptr, exportMenu);
  for (TExportFormat format : {TExportFormat::CArray, TExportFormat::PythonBytes, TExportFormat::Base64, TExportFormat::Raw}) {
    const QString name = QObject::tr(FormatName(format));
    // The format and its name are captured by value because they are loop variables that are gone
    // when the action fires.
    exportMenu->addAction(QObject::tr("%1 to &File...").arg(name), &window, [&window, format, name] {
      const QString target = QFileDialog::getSaveFileName(&window, QObject::tr("Export as %1").arg(name));
      // An empty name means the user cancelled the dialog, so nothing is written or reported.
      if (target.isEmpty()) return;
      QString error;
      if (!ExportToFile(window, format, target, error)) return window.ShowErrorLater(error);
      window.statusBar()->showMessage(QObject::tr("Exported as %1 to %2.").arg(name, target), 5000);
    });
    // Raw bytes go to the clipboard by Copy.
    if (format == TExportFormat::Raw) continue;
    exportMenu->addAction(QObject::tr("%1 to &Clipboard").arg(name), &window, [&window, format, name] {
      QString error;
      if (!ExportToClipboard(window, format, error)) return window.ShowErrorLater(error);
      window.statusBar()->showMessage(QObject::tr("Exported as %1 to the clipboard.").arg(name), 5000);
    });
    // Separates one format's pair of entries from the next; Raw, the last, has skipped this, so
    // the menu does not end in a separator.
    exportMenu->addSeparator();
  }
}
