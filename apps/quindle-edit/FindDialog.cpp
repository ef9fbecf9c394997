// SPDX-License-Identifier: MIT
// The search dialog: kind, pattern and options, checked before anything is searched.
#include "FindDialog.h"

#include "IntegerSearch.h"

#include "host/CodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace quindle;

namespace {

// Lets the user describe a search, checks it and leaves the outcome in two places: the
// TSearchRequest and the option records of the control. The constructor fills the pages from those
// records and, when given, from the last request. Accept parses the input, keeps the dialog open
// through Fail when something is wrong, and otherwise stores the options and closes. RunSearch
// then picks the control's search method by the request's kind, so a request belongs with the
// records stored alongside it.
AnsiString BytesOf(const QString& text) {
  return UnicodeToAnsi(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

// The reverse of BytesOf for a single byte, used to show a stored wildcard as a character.
QString TextOf(char c) {
  const std::u16string u = AnsiToUnicode(std::string(1, c));
  return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

// Shared by the text and hex pages. The three controls are handed back through the reference
// parameters so that Accept can read them; the row has no parent until the caller adds it to a
// layout.
QWidget* WildcardRow(QCheckBox*& use, QLineEdit*& chr, QSpinBox*& len, char wildcard, int32_t wildcardLen, bool on) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  use = new QCheckBox(QObject::tr("&Wildcard"));
  use->setChecked(on);
  chr = new QLineEdit(TextOf(wildcard));
  chr->setMaxLength(1);
  chr->setMaximumWidth(40);
  len = new QSpinBox;
  len->setRange(1, 1 << 20);
  len->setValue(std::max(1, wildcardLen));
  h->addWidget(use);
  h->addWidget(chr);
  h->addWidget(new QLabel(QObject::tr("matches bytes:")));
  h->addWidget(len);
  h->addStretch();
  return row;
}

}  // namespace

// Takes an optional sign and one mark of base 16, either 0x or $ in front or h at the end; without
// a mark the number is decimal. "-0x10" gives -16 and "1Fh" gives 31. On failure value is left as
// it was.
bool ParseInteger(const QString& input, int64_t& value) {
  QString t = input.trimmed();
  if (t.isEmpty()) return false;
  bool negative = false;
  if (t.startsWith('-') || t.startsWith('+')) {
    negative = t.startsWith('-');
    t = t.mid(1);
  }
  int base = 10;
  if (t.startsWith("0x", Qt::CaseInsensitive)) {
    base = 16;
    t = t.mid(2);
  } else if (t.startsWith('$')) {
    base = 16;
    t = t.mid(1);
  } else if (t.endsWith('h', Qt::CaseInsensitive)) {
    base = 16;
    t.chop(1);
  }
  // Only digits of the base may remain: no second sign, prefix or blank.
  if (t.isEmpty()) return false;
  // The check is needed because toULongLong accepts a prefix of its own in base 16, so "0x0x5"
  // would otherwise pass as 5.
  for (const QChar c : t) {
    const bool decimal = c >= u'0' && c <= u'9';
    const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!decimal && !(base == 16 && hex)) return false;
  }
  bool ok = false;
  const qulonglong magnitude = t.toULongLong(&ok, base);
  // Refuses magnitudes above 2^64 - 1.
  if (!ok) return false;
  // Unsigned values up to 2^64 - 1 travel as their 64-bit pattern, as the search reads them.
  if (negative) {
    // The limit is 2^63, one more than the largest positive value, so that the smallest int64_t
    // can be entered.
    if (magnitude > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()) + 1) return false;
    // Negating while still unsigned wraps instead of overflowing: 5 becomes 2^64 - 5, which
    // converts to -5, and 2^63 works as well.
    value = static_cast<int64_t>(0 - magnitude);
  } else {
    // 18446744073709551615 ends up as -1, the same value that "-1" gives; a caller that must tell
    // them apart needs the text too.
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

// Succeeds only if the whole trimmed text is one number; value is left alone otherwise.
bool ParseFloat(const QString& input, long double& value) {
  const QByteArray t = input.trimmed().toLatin1();
  if (t.isEmpty()) return false;
  char* end = nullptr;
  // strtold sets errno on a range error but does not reset it, so an older ERANGE would be
  // mistaken for one from this call.
  errno = 0;
  const long double v = std::strtold(t.constData(), &end);
  // The end pointer rejects trailing characters, as in "1.5x", and ERANGE rejects numbers too
  // large or too small for the type. Not-a-number is refused, while an infinity written as "inf"
  // passes.
  if (end != t.constData() + t.size() || errno == ERANGE || std::isnan(v)) return false;
  value = v;
  return true;
}

// The request carries only the pattern or number to look for; details such as match case, wildcard
// and number type are in the control's option records, which Accept has set.
TSearchHit RunSearch(const TCustomQuindle& control, const TSearchRequest& r, const TSearchRange& where) {
  switch (r.Kind) {
    case TSearchKind::Text: return control.FindText(r.Pattern, where);
    case TSearchKind::Hex: return control.FindHex(r.Pattern, where);
    case TSearchKind::Integer: return control.FindInt(r.Integer, where);
    case TSearchKind::Float: return control.FindFloat(r.Float, where);
  }
  return {};
}

TFindDialog::TFindDialog(TCustomQuindle& control, const TSearchRequest* last, QWidget* parent)
    : QDialog(parent), FControl(control) {
  setWindowTitle(tr("Find"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FKind = new QComboBox;
  // The index of an entry is cast to TSearchKind and also selects the page in FPages, so the
  // entries, the enumeration and the pages must keep the same order.
  FKind->addItems({tr("Text"), tr("Hex bytes"), tr("Integer"), tr("Floating point")});
  FPattern = new QLineEdit;
  form->addRow(tr("&Kind:"), FKind);
  form->addRow(tr("&Find:"), FPattern);
  layout->addLayout(form);

  FPages = new QStackedWidget;
  // The pages start from the control's current options; changes stay in the widgets until Accept
  // copies them back.
  const TTextSearchOptions& to = control.TextSearchOptions;
  auto* text = new QWidget;
  auto* tl = new QVBoxLayout(text);
  FMatchCase = new QCheckBox(tr("&Match case"));
  FMatchCase->setChecked(to.MatchCase);
  FWholeWord = new QCheckBox(tr("W&hole word"));
  FWholeWord->setChecked(to.WholeWord);
  FUnicode = new QCheckBox(tr("&Unicode (UTF-16)"));
  FUnicode->setChecked(to.Unicode);
  tl->addWidget(FMatchCase);
  tl->addWidget(FWholeWord);
  tl->addWidget(FUnicode);
  tl->addWidget(WildcardRow(FTextWildcard, FTextWildcardChar, FTextWildcardLen, to.Wildcard, to.WildcardLen, to.UseWildcard));
  FPages->addWidget(text);

  const THexSearchOptions& ho = control.HexSearchOptions;
  auto* hex = new QWidget;
  auto* hl = new QVBoxLayout(hex);
  hl->addWidget(WildcardRow(FHexWildcard, FHexWildcardChar, FHexWildcardLen, ho.Wildcard, ho.WildcardLen, ho.UseWildcard));
  hl->addWidget(new QLabel(tr("Blanks are ignored; the wildcard is written as its code (3F for ?).")));
  hl->addStretch();
  FPages->addWidget(hex);

  auto* integer = new QWidget;
  auto* il = new QFormLayout(integer);
  FIntType = new QComboBox;
  // The index doubles as the TIntegerType value, both here and in Accept. uint64 is the exception:
  // Accept recognises it by UInt64TypeIndex and searches for its bytes instead.
  FIntType->addItems({tr("int8 (1 byte, signed)"), tr("int16 (2 bytes, signed)"), tr("int32 (4 bytes, signed)"),
                      tr("int64 (8 bytes, signed)"), tr("uint8 (1 byte, unsigned)"), tr("uint16 (2 bytes, unsigned)"),
                      tr("uint32 (4 bytes, unsigned)"), tr("uint64 (8 bytes, unsigned)")});
  FIntType->setCurrentIndex(control.IntSearchOptions.IntType);
  il->addRow(tr("&Type:"), FIntType);
  FBigEndian = new QCheckBox(tr("&Big-endian"));
  il->addRow(QString(), FBigEndian);
  FPages->addWidget(integer);

  const TFloatSearchOptions& fo = control.FloatSearchOptions;
  auto* flt = new QWidget;
  auto* fl = new QFormLayout(flt);
  FFloatType = new QComboBox;
  // These entries must follow the order of TFloatType, as the index is cast to it.
  FFloatType->addItems({tr("Single (4 bytes)"), tr("Double (8 bytes)"), tr("Real48 (6 bytes)"), tr("Extended (10 bytes)")});
  FFloatType->setCurrentIndex(fo.FloatType);
  FUseTolerance = new QCheckBox(tr("Within &tolerance"));
  FUseTolerance->setChecked(fo.UseTolerance);
  // 17 significant digits let a double be read back unchanged; 0.1 therefore appears as
  // 0.10000000000000001.
  FTolerance = new QLineEdit(QString::number(static_cast<double>(fo.Tolerance), 'g', 17));
  fl->addRow(tr("&Type:"), FFloatType);
  // The check box takes the place of the row's label, beside the field it governs.
  fl->addRow(FUseTolerance, FTolerance);
  FPages->addWidget(flt);
  layout->addWidget(FPages);

  FInSelection = new QCheckBox(tr("In &selection only"));
  FFromCaret = new QCheckBox(tr("From the ca&ret on"));
  layout->addWidget(FInSelection);
  layout->addWidget(FFromCaret);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("Find"));
  // Enter in the pattern field finds: the dialog opens ready for typing.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  FPattern->setFocus(Qt::OtherFocusReason);
  layout->addWidget(buttons);

  // Each kind of search has its own InSelection option, so the one shared check box has to be set
  // again whenever the kind changes.
  auto syncSelection = [this] {
    const TFindDialog& d = *this;
    switch (static_cast<TSearchKind>(d.FKind->currentIndex())) {
      case TSearchKind::Text: FInSelection->setChecked(FControl.TextSearchOptions.InSelection); break;
      case TSearchKind::Hex: FInSelection->setChecked(FControl.HexSearchOptions.InSelection); break;
      case TSearchKind::Integer: FInSelection->setChecked(FControl.IntSearchOptions.InSelection); break;
      case TSearchKind::Float: FInSelection->setChecked(FControl.FloatSearchOptions.InSelection); break;
    }
  };
  // Must be connected before the last request is applied below, since setting the kind there
  // relies on this handler to switch the page.
  connect(FKind, &QComboBox::currentIndexChanged, this, [this, syncSelection](int i) {
    FPages->setCurrentIndex(i);
    syncSelection();
  });
  // The initial kind raises no change signal, so its option is fetched by hand.
  syncSelection();
  if (last != nullptr) {
    FKind->setCurrentIndex(static_cast<int>(last->Kind));
    FPattern->setText(last->Shown);
    FPattern->selectAll();
    FFromCaret->setChecked(last->FromCaret);
  }
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Tells the user what is wrong; as its callers return without calling accept(), the dialog stays
// open with the input intact.
bool TFindDialog::Fail(const QString& message) {
  QMessageBox::warning(this, windowTitle(), message);
  return false;
}

// Checks everything first; the control's option records change only for a search that runs.
void TFindDialog::Accept() {
  TSearchRequest r;
  r.Kind = static_cast<TSearchKind>(FKind->currentIndex());
  r.FromCaret = FFromCaret->isChecked();
  r.Shown = FPattern->text();
  const bool inSelection = FInSelection->isChecked();
  r.InSelection = inSelection;
  switch (r.Kind) {
    case TSearchKind::Text: {
      r.Pattern = BytesOf(FPattern->text());
      if (r.Pattern.empty()) return void(Fail(tr("Enter the text to find.")));
      // Comes before the first write to the option record, so a refused search changes no options.
      if (FTextWildcard->isChecked() && FTextWildcardChar->text().isEmpty())
        return void(Fail(tr("Enter the wildcard character.")));
      TTextSearchOptions& o = FControl.TextSearchOptions;
      o.MatchCase = FMatchCase->isChecked();
      o.WholeWord = FWholeWord->isChecked();
      o.Unicode = FUnicode->isChecked();
      o.InSelection = inSelection;
      o.UseWildcard = FTextWildcard->isChecked();
      // The field can only be empty here with the wildcard switched off, and the stored character
      // is then kept. The check also keeps front() from being called on an empty string.
      if (!FTextWildcardChar->text().isEmpty()) o.Wildcard = BytesOf(FTextWildcardChar->text()).front();
      o.WildcardLen = FTextWildcardLen->value();
      break;
    }
    case TSearchKind::Hex: {
      // "48 65" is searched as "4865"; only the pattern loses its blanks, while Shown keeps the
      // text as typed.
      r.Pattern = BytesOf(QString(FPattern->text()).remove(' '));
      if (r.Pattern.empty()) return void(Fail(tr("Enter the hex bytes to find.")));
      if (!IsHexString(r.Pattern)) return void(Fail(tr("\"%1\" is not a string of hex bytes.").arg(FPattern->text())));
      THexSearchOptions& o = FControl.HexSearchOptions;
      o.InSelection = inSelection;
      o.UseWildcard = FHexWildcard->isChecked();
      if (!FHexWildcardChar->text().isEmpty()) o.Wildcard = BytesOf(FHexWildcardChar->text()).front();
      o.WildcardLen = FHexWildcardLen->value();
      break;
    }
    case TSearchKind::Integer:
      // The number is parsed before the type is looked at; whether it fits is checked below only
      // for the types that become a byte search.
      if (!ParseInteger(FPattern->text(), r.Integer)) return void(Fail(tr("\"%1\" is not an integer.").arg(FPattern->text())));
      // The control's types read little-endian; the rest become a search for the bytes.
      if (FIntType->currentIndex() == UInt64TypeIndex || FBigEndian->isChecked()) {
        std::string digits;
        // The text goes along with the value because the value alone cannot tell -1 from 2^64 - 1.
        if (!IntegerHexPattern(FPattern->text(), r.Integer, FIntType->currentIndex(), FBigEndian->isChecked(), digits))
          return void(Fail(tr("%1 does not fit into %2.").arg(FPattern->text(), FIntType->currentText())));
        // From here on this is a hex search, so RunSearch calls FindHex. As a big-endian int16,
        // 258 is looked for as the bytes 01 02.
        r.Kind = TSearchKind::Hex;
        r.Pattern = digits;
        // A wildcard left on from an earlier hex search could match a byte of the number, such as
        // 3F for ?, against other bytes.
        FControl.HexSearchOptions.UseWildcard = false;
        FControl.HexSearchOptions.InSelection = inSelection;
        break;
      }
      FControl.IntSearchOptions.IntType = static_cast<TIntegerType>(FIntType->currentIndex());
      FControl.IntSearchOptions.InSelection = inSelection;
      break;
    case TSearchKind::Float: {
      // Starts as the stored tolerance, which is written back unchanged when the tolerance box is
      // not checked.
      long double tolerance = FControl.FloatSearchOptions.Tolerance;
      if (!ParseFloat(FPattern->text(), r.Float)) return void(Fail(tr("\"%1\" is not a number.").arg(FPattern->text())));
      // The tolerance field is parsed only when it is in use, so leftover text in it cannot block
      // a search without tolerance.
      if (FUseTolerance->isChecked() && (!ParseFloat(FTolerance->text(), tolerance) || tolerance < 0))
        return void(Fail(tr("\"%1\" is not a tolerance.").arg(FTolerance->text())));
      TFloatSearchOptions& o = FControl.FloatSearchOptions;
      o.FloatType = static_cast<TFloatType>(FFloatType->currentIndex());
      o.UseTolerance = FUseTolerance->isChecked();
      o.Tolerance = tolerance;
      o.InSelection = inSelection;
      break;
    }
  }
  // Stored before accept() ends the dialog, because the caller reads the request once exec() has
  // returned.
  FRequest = r;
  accept();
}
