// SPDX-License-Identifier: MIT
// The Replace dialog and the one-change Replace All.
#include "ReplaceDialog.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"
#include "host/CodePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <limits>

using namespace quindle;

namespace {

// 16 MiB (16777216 bytes): from this data size on, ReplaceAll shows a progress dialog that can be
// cancelled.
constexpr int32_t ProgressFrom = 16 << 20;

// A button whose mnemonic clicks it at once: Qt's own shows the press for a moment first, and an
// Escape typed in that moment closes the dialog before the click, so a fast Alt+L, Escape would
// lose the Replace All.
class TInstantButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return QPushButton::event(event);
    click();
    return true;
  }
};

AnsiString CodePageBytes(const QString& text) {
  return UnicodeToAnsi(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

}  // namespace

// Request runs both the search pattern and the replacement through this, so the same rules hold
// for either field.
bool ReplacementBytes(const QString& text, bool hex, AnsiString& bytes, QString& error) {
  if (!hex) {
    bytes = CodePageBytes(text);
    // Converting back and comparing finds characters that were lost or substituted on the way to
    // the code page, which would otherwise be searched for or written as something else.
    if (AnsiToUnicode(bytes) != std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()))) {
      error = QObject::tr("\"%1\" has characters that the code page cannot hold.").arg(text);
      return false;
    }
    return true;
  }
  QString digits = text;
  // Blanks are dropped before the digits are counted: "0D 0A" becomes four digits and two bytes,
  // while "0D 0" leaves three and is refused.
  digits.remove(' ');
  if (digits.size() % 2 != 0 || !IsHexString(digits.toStdString())) {
    error = QObject::tr("\"%1\" is not hex bytes (two digits each).").arg(text);
    return false;
  }
  bytes = HexTextToBytes(digits.toStdString());
  return true;
}

// Builds the new bytes for the whole stretch in span, then hands them over in a single ModifyData.
// With "abXcdXe", hits at 2 and 5 and "--" as the replacement, first is 2 and end is 6, and the
// four bytes "XcdX" become the six bytes "--cd--". Bytes before the first hit and after the last
// are not part of the change.
int ReplaceHits(TCustomQuindle& control, const std::vector<TSearchHit>& hits, const AnsiString& with) {
  if (hits.empty()) return 0;
  const auto* data = static_cast<const char*>(control.GetDataAddr());
  const int32_t first = hits.front().Offset;
  const int32_t end = hits.back().Offset + hits.back().Length;
  AnsiString span;
  int32_t at = first;
  for (const TSearchHit& hit : hits) {
    // Copies the untouched bytes between two hits. Hits out of order or overlapping would make
    // this length negative, and the cast would turn it into a huge one.
    span.append(data + at, static_cast<size_t>(hit.Offset - at));
    span += with;
    at = hit.Offset + hit.Length;
  }
  // Checked before the control is touched, so a throw leaves the data as it was. It also keeps the
  // int32_t cast below in range. Both callers catch the exception and show its text.
  if (span.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("The replaced data would exceed 2147483647 bytes");
  control.ModifyData(first, end - first, span.data(), static_cast<int32_t>(span.size()), true);
  return static_cast<int>(hits.size());
}

TReplaceDialog::TReplaceDialog(TEditorWindow& window) : QDialog(&window), FWindow(window) {
  setWindowTitle(tr("Replace"));
  setObjectName("replaceDialog");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FPattern = new QLineEdit;
  FPattern->setObjectName("replacePattern");
  FPatternKind = new QComboBox;
  FPatternKind->setObjectName("replacePatternKind");
  // The order matters here and in the replacement's list: Request takes index 1 to mean hex.
  FPatternKind->addItems({tr("Text"), tr("Hex bytes")});
  FReplacement = new QLineEdit;
  FReplacement->setObjectName("replaceWith");
  FReplacementKind = new QComboBox;
  FReplacementKind->setObjectName("replaceWithKind");
  FReplacementKind->addItems({tr("Text"), tr("Hex bytes")});
  form->addRow(tr("&Find:"), FPattern);
  form->addRow(tr("Find &as:"), FPatternKind);
  form->addRow(tr("Replace &with:"), FReplacement);
  form->addRow(tr("Replacement a&s:"), FReplacementKind);
  layout->addLayout(form);
  FMatchCase = new QCheckBox(tr("&Match case"));
  FWholeWord = new QCheckBox(tr("W&hole word"));
  layout->addWidget(FMatchCase);
  layout->addWidget(FWholeWord);
  FResult = new QLabel;
  FResult->setObjectName("replaceResult");
  layout->addWidget(FResult);
  auto* buttons = new QDialogButtonBox;
  auto* next = new TInstantButton(tr("Find &Next"));
  auto* one = new TInstantButton(tr("&Replace"));
  auto* all = new TInstantButton(tr("Replace A&ll"));
  // ActionRole keeps the dialog open after a click, so that searches and replacements can follow
  // one another.
  for (QPushButton* button : {next, one, all}) buttons->addButton(button, QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  next->setDefault(true);
  layout->addWidget(buttons);
  connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(one, &QPushButton::clicked, this, [this] { ReplaceOne(); });
  connect(all, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TReplaceDialog::Say(const QString& message) {
  FResult->setText(message);
  // The status bar drops the message after five seconds, while the label keeps it until the next
  // one.
  FWindow.statusBar()->showMessage(message, 5000);
}

// A read-only document takes no replacement; Find Next still works.
bool TReplaceDialog::Writable() {
  if (!FWindow.Editor()->isReadOnly()) return true;
  Say(tr("The document is read-only: nothing was replaced."));
  return false;
}

// Turns the fields into a search and the replacement's bytes, and sets the matching search options
// on the control. Only the pattern is refused for being empty. The replacement is converted for
// Find Next as well, so one that cannot be converted stops that too.
bool TReplaceDialog::Request(TSearchRequest& request, AnsiString& with) {
  QString error;
  const bool hexPattern = FPatternKind->currentIndex() == 1;
  AnsiString pattern;
  if (FPattern->text().isEmpty()) {
    Say(tr("Type what to find."));
    return false;
  }
  if (!ReplacementBytes(FPattern->text(), hexPattern, pattern, error) ||
      !ReplacementBytes(FReplacement->text(), FReplacementKind->currentIndex() == 1, with, error)) {
    Say(error);
    return false;
  }
  TCustomQuindle& c = FWindow.Control();
  // The replace dialog searches for plain bytes: no wildcards, not UTF-16, the whole data.
  request = TSearchRequest{};
  request.Shown = FPattern->text();
  if (hexPattern) {
    request.Kind = TSearchKind::Hex;
    // A hex search carries its pattern as digits, not as the converted bytes. The conversion above
    // has already checked them.
    request.Pattern = FPattern->text().remove(' ').toStdString();
    c.HexSearchOptions = THexSearchOptions{};
  } else {
    request.Kind = TSearchKind::Text;
    request.Pattern = pattern;
    TTextSearchOptions o;
    o.MatchCase = FMatchCase->isChecked();
    o.WholeWord = FWholeWord->isChecked();
    // The search reads its options from the control, not from the request, so they have to be set
    // before NextHit or WalkHits runs.
    c.TextSearchOptions = o;
  }
  return true;
}

void TReplaceDialog::FindNext() {
  TSearchRequest request;
  AnsiString with;
  if (!Request(request, with)) return;
  TCustomQuindle& c = FWindow.Control();
  // A selection is taken to be the last hit, so the search starts one byte after its start: from
  // 11 for a selection at 10. Without one it starts at the caret, and a hit right there is found.
  // The search does not wrap around to the beginning.
  const int32_t from = c.GetSelLength() > 0 ? c.GetSelStart() + 1 : c.GetOffset();
  const TSearchHit hit = NextHit(c, request, from);
  if (!hit.Found()) return Say(tr("No further \"%1\".").arg(request.Shown));
  c.SetOffset(hit.Offset);
  // The selection's end is inclusive: a hit of three bytes at 10 selects 10 to 12.
  c.SetSelection(hit.Offset, hit.Offset + hit.Length - 1, true);
  Say(tr("Found at %1.").arg(hit.Offset));
}

void TReplaceDialog::ReplaceOne() {
  if (!Writable()) return;
  TSearchRequest request;
  AnsiString with;
  if (!Request(request, with)) return;
  TCustomQuindle& c = FWindow.Control();
  const int32_t start = c.GetSelStart();
  // The selection is replaced when it is a hit; otherwise Replace first finds one.
  const TSearchHit selected = NextHit(c, request, start);
  // The selection counts as a hit only if a search from its start returns the same start and
  // length. Otherwise this press just selects the next hit, and the following one replaces it.
  if (c.GetSelLength() == 0 || selected.Offset != start || selected.Length != c.GetSelLength()) return FindNext();
  try {
    ReplaceHits(c, {selected}, with);
  } catch (const std::exception& e) {
    return Say(QString::fromLocal8Bit(e.what()));
  }
  c.CancelSelection(true);
  // A replacement at the very end would put the caret past the data, so it is held to the last
  // byte: with ten bytes, a caret due at 10 goes to 9.
  c.SetOffset(std::min(c.GetDataSize() - 1, start + static_cast<int32_t>(with.size())));
  // Searching on from behind the inserted bytes keeps the replacement from being matched itself,
  // as when "a" is replaced by "aa".
  const TSearchHit next = NextHit(c, request, start + static_cast<int32_t>(with.size()));
  if (!next.Found()) return Say(tr("Replaced; no further \"%1\".").arg(request.Shown));
  c.SetOffset(next.Offset);
  c.SetSelection(next.Offset, next.Offset + next.Length - 1, true);
  Say(tr("Replaced; next at %1.").arg(next.Offset));
}

void TReplaceDialog::ReplaceAll() {
  if (!Writable()) return;
  TSearchRequest request;
  AnsiString with;
  if (!Request(request, with)) return;
  TCustomQuindle& c = FWindow.Control();
  std::unique_ptr<QProgressDialog> progress;
  if (c.GetDataSize() >= ProgressFrom) {
    progress = std::make_unique<QProgressDialog>(tr("Finding every \"%1\"...").arg(request.Shown), tr("Cancel"), 0, 1000, this);
    // Modality keeps input from the editor window while the walk handles events, since an edit
    // then would shift the offsets already collected.
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
  }
  // No cap on the number of hits, and disjoint ones, as ReplaceHits needs: "aa" in "aaaa" gives
  // hits at 0 and 2, not at 0, 1 and 2.
  const TWalkResult walk = WalkHits(c, request, std::numeric_limits<size_t>::max(), true, [&progress](double done) {
    if (!progress) return true;
    progress->setValue(static_cast<int>(done * 1000));
    // The walk runs inside the click handler, so without this a click on Cancel would not be seen
    // until it ended.
    QApplication::processEvents();
    return !progress->wasCanceled();
  });
  progress.reset();
  // A cancelled walk replaces nothing: half a Replace All is no state the user asked for.
  if (walk.Cancelled) return Say(tr("Replace All cancelled; nothing was replaced."));
  int count = 0;
  try {
    // Without hits this returns 0 and changes nothing, and the message reports zero.
    count = ReplaceHits(c, walk.Hits, with);
  } catch (const std::exception& e) {
    return Say(QString::fromLocal8Bit(e.what()));
  }
  Say(tr("Replaced %n hit(s) of \"%1\".", nullptr, count).arg(request.Shown));
}

void InstallReplace(TEditorWindow& window) {
  // One dialog is made for the window and owned by it. Closing only hides it, so the fields keep
  // their contents for the next time.
  auto* dialog = new TReplaceDialog(window);
  QMenu* search = MenuTitled(window, QObject::tr("Search"));
  search->addAction(QObject::tr("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H), dialog, [dialog] {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  });
}
