// SPDX-License-Identifier: MIT
// The fixture of the editor-window tests: quindle-edit's main window built in the test process
// on Qt's offscreen platform with its own Qt backend, on a file in a scratch directory, and the
// helpers that find its parts by object name.
#pragma once

#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"
#include "host/CodePage.h"
#include "host/qt/QtBackend.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_unique<quindle::host::TQtBackend>();
    quindle::host::SetBackend(backend.get());
    quindle::host::SetSystemCodePage(quindle::host::CP_WINDOWS_1252);
    // Settings of its own for each test: no recent files or geometry from elsewhere.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("config"));
    // A message box would wait for an answer; each one is read and closed instead.
    closer = std::make_unique<QTimer>();
    QObject::connect(closer.get(), &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages.push_back(box->text().toStdString());
        box->reject();
      }
    });
    closer->start(10);
    window = std::make_unique<TEditorWindow>();
    window->resize(window->sizeHint());
    window->show();
    Settle();
  }
  void TearDown() override {
    // Nothing is left to ask about when the window goes.
    window->Control().ClearModified();
    window.reset();
    Settle();
    closer.reset();
    quindle::host::SetBackend(nullptr);
    backend.reset();
  }

  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Opens a file holding the bytes.
  void Open(const std::string& bytes) {
    const QString name = scratch.filePath("data.bin");
    std::ofstream(name.toStdString(), std::ios::binary) << bytes;
    QString error;
    ASSERT_TRUE(window->OpenFile(name, &error)) << error.toStdString();
    Wait();
  }
  // Lets the window's polls (every 200 ms, for what fires no event, as a load) catch up.
  static void Wait(int milliseconds = 300) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  std::string Bytes() const {
    quindle::TCustomQuindle& c = window->Control();
    return std::string(static_cast<const char*>(c.GetDataAddr()), static_cast<size_t>(c.GetDataSize()));
  }

  template <class T = QWidget>
  T* Part(const QString& name) const {
    T* part = window->findChild<T*>(name);
    EXPECT_NE(part, nullptr) << "no " << name.toStdString();
    return part;
  }
  // One of the editor's own parts by its object name; they carry no meta-object of their own, so
  // findChild could not tell them from the Qt class they derive from.
  template <class T>
  T* Feature(const QString& name) const {
    return static_cast<T*>(Part<QWidget>(name));
  }
  QString Text(const QString& lineEdit) const {
    auto* edit = Part<QLineEdit>(lineEdit);
    return edit ? edit->text() : QString();
  }
  // The menu action whose text, without '&' marks and shortcut text, is the given one.
  QAction* Action(const QString& text) const {
    for (QAction* action : window->findChildren<QAction*>())
      if (action->text().remove('&').section('\t', 0, 0) == text) return action;
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
  }
  void Trigger(const QString& text) {
    if (QAction* action = Action(text)) action->trigger();
    Settle();
  }

  // Waits for the event loop to have shown and closed a message box; its text, or empty.
  std::string NextMessage() {
    for (int i = 0; i < 200 && messages.empty(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (messages.empty()) return {};
    std::string first = messages.front();
    messages.erase(messages.begin());
    return first;
  }

  std::vector<std::string> messages;
  std::unique_ptr<QTimer> closer;
  QTemporaryDir scratch;
  std::unique_ptr<quindle::host::TQtBackend> backend;
  std::unique_ptr<TEditorWindow> window;
};
