// SPDX-License-Identifier: MIT
// How assistive technology meets a QuindleWidget: an editable text whose characters are the
// bytes written in hex, two digits and a blank each ("41 FF 00"), with the caret, the selection
// and the byte at the caret as its value; and the events that keep a screen reader in step.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QAccessibleEvent;

class QuindleWidget;

namespace quindle {
class TCustomQuindle;
}

namespace QuindleAccessible {

/// Installs the factory that gives every QuindleWidget its accessible interface (once per process).
void InstallFactory();
/// The offset and the value of the byte at the caret in one number, to tell when the value changed.
quint64 ValueKey(const quindle::TCustomQuindle& control);
/// The accessible text's offset of a byte offset: three characters a byte.
int CharacterOf(qint64 offset);
/// The accessible text of the bytes: two hex digits each, a blank between two.
QString HexText(const QByteArray& bytes);

/// Whether assistive technology or an observer listens, so that an event is worth making.
bool Active();
/// Hears every event the widgets send, before the platform's bridge does (which exists only
/// where a platform offers assistive technology): for logging and for tests on any platform.
void SetEventObserver(std::function<void(QAccessibleEvent*)> observer);
/// The caret moved.
void CursorMoved(QuindleWidget* widget);
/// The selection changed.
void SelectionChanged(QuindleWidget* widget);
/// The byte at the caret, or the caret's offset, changed.
void ValueChanged(QuindleWidget* widget);
/// The bytes changed; where and how is not known.
void DataChanged(QuindleWidget* widget);
/// removed bytes at offset were replaced by inserted ones (either may be empty).
void TextChanged(QuindleWidget* widget, qint64 offset, const QByteArray& removed, const QByteArray& inserted);

}  // namespace QuindleAccessible
