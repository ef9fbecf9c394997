// SPDX-License-Identifier: MIT
// QuindleWidget's row layout: bytes per line (set or fitting the width), the address shown for
// the first byte and its digits, and which columns are shown; and its editing rules. Each a
// property that says when it changed, with refusals that say why.
#include "QuindleQt/QuindleWidgetPrivate.h"

using namespace quindle;
using namespace quindle::widget;

int QuindleWidget::bytesPerLine() const { return d->Control->GetBytesPerRow(); }

bool QuindleWidget::setBytesPerLine(int count) {
  if (count < TCustomQuindle::MinBytesPerRow || count > TCustomQuindle::MaxBytesPerRow)
    return d->Fail(QStringLiteral("setBytesPerLine: %1 is outside %2 to %3")
                       .arg(count).arg(TCustomQuindle::MinBytesPerRow).arg(TCustomQuindle::MaxBytesPerRow));
  if (!d->Guard([&] { d->Control->SetBytesPerRow(count); })) return false;
  reportChanges();
  return true;
}

bool QuindleWidget::fitBytesPerLine() const { return d->Control->GetFitBytesPerRow(); }

void QuindleWidget::setFitBytesPerLine(bool fit) {
  if (fit == fitBytesPerLine()) return;
  d->Control->SetFitBytesPerRow(fit);
  emit fitBytesPerLineChanged(fit);
  reportChanges();
}

quint64 QuindleWidget::addressOffset() const { return d->Control->GetAddressOffset(); }

void QuindleWidget::setAddressOffset(quint64 offset) {
  if (offset == addressOffset()) return;
  d->Control->SetAddressOffset(offset);
  emit addressOffsetChanged(offset);
  reportChanges();  // more digits may leave fewer bytes on a fitted row
}

int QuindleWidget::addressWidth() const { return d->Control->GetAddressWidth(); }

bool QuindleWidget::setAddressWidth(int digits) {
  if (digits < 0 || digits > TCustomQuindle::MaxAddressWidth)
    return d->Fail(QStringLiteral("setAddressWidth: %1 is outside 0 to %2").arg(digits).arg(TCustomQuindle::MaxAddressWidth));
  d->Succeed();
  if (digits == addressWidth()) return true;
  d->Control->SetAddressWidth(digits);
  emit addressWidthChanged(digits);
  reportChanges();
  return true;
}

bool QuindleWidget::showAddress() const { return d->Control->GetShowAddress(); }

void QuindleWidget::setShowAddress(bool show) {
  if (show == showAddress()) return;
  d->Control->SetShowAddress(show);
  emit showAddressChanged(show);
  reportChanges();
}

bool QuindleWidget::showCharacters() const { return d->Control->GetShowCharacters(); }

void QuindleWidget::setShowCharacters(bool show) {
  if (show == showCharacters()) return;
  d->Control->SetShowCharacters(show);
  emit showCharactersChanged(show);
  reportChanges();
}

// Each editing rule: its reader and its writer, which says when it changed.
#define QUINDLE_EDITING_RULE(name, Name)                                 \
  bool QuindleWidget::name() const { return d->Control->Get##Name(); } \
  void QuindleWidget::set##Name(bool on) {                             \
    if (on == name()) return;                                          \
    d->Control->Set##Name(on);                                         \
    emit editingRulesChanged();                                        \
    reportChanges();                                                   \
  }

QUINDLE_EDITING_RULE(allowEmpty, AllowEmpty)
QUINDLE_EDITING_RULE(appendAtEnd, AppendAtEnd)
QUINDLE_EDITING_RULE(exclusiveSelection, ExclusiveSelection)
QUINDLE_EDITING_RULE(pasteOverwrites, PasteOverwrites)
QUINDLE_EDITING_RULE(doubleClickSelects, DoubleClickSelects)
QUINDLE_EDITING_RULE(arrowsStepBytes, ArrowsStepBytes)

#undef QUINDLE_EDITING_RULE
