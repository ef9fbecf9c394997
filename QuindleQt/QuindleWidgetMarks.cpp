// SPDX-License-Identifier: MIT
// QuindleWidget's bookmarks and change marks: the control's ten bookmarks by number, with the
// offsets in Qt's types and refusals that say why, and the marks of the bytes changed since the
// last load, save or clearChangeMarks().
#include "QuindleQt/QuindleWidgetPrivate.h"

using namespace quindle;
using namespace quindle::widget;

bool QuindleWidget::setBookmark(int index, qint64 offset) {
  if (!d->CheckBookmark("setBookmark", index)) return false;
  TQuindle& c = *d->Control;
  if (offset == -1) {
    c.SetBookmark(index);
  } else {
    if (!d->CheckOffset("setBookmark", offset, d->Size() - 1)) return false;
    c.SetBookmarkAt(index, static_cast<int32_t>(offset));
  }
  reportChanges();
  return d->Succeed();
}

bool QuindleWidget::gotoBookmark(int index) {
  if (!d->CheckBookmark("gotoBookmark", index)) return false;
  if (!d->Control->BookmarkExists(index)) return d->Fail(QStringLiteral("gotoBookmark: bookmark %1 is not set").arg(index));
  d->Control->GotoBookmark(index);
  reportChanges();
  return d->Succeed();
}

bool QuindleWidget::clearBookmark(int index) {
  if (!d->CheckBookmark("clearBookmark", index)) return false;
  d->Control->ClearBookmark(index);
  reportChanges();
  return d->Succeed();
}

qint64 QuindleWidget::bookmarkOffset(int index) const { return d->Control->BookmarkOffset(index); }

QMap<int, qint64> QuindleWidget::bookmarks() const {
  QMap<int, qint64> set;
  for (int i = 0; i < 10; ++i)
    if (const qint64 offset = bookmarkOffset(i); offset >= 0) set.insert(i, offset);
  return set;
}

void QuindleWidget::clearChangeMarks() { d->Control->ClearChangeMarks(); }

bool QuindleWidget::isChanged(qint64 offset) const {
  return offset >= 0 && offset < d->Size() && d->Control->IsByteChanged(static_cast<int32_t>(offset));
}
