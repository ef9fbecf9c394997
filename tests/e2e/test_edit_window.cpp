// SPDX-License-Identifier: MIT
// quindle-edit's window on Qt's offscreen platform, for what the X tools cannot read: the status
// bar's words for an empty document and a read-only file, the actions a read-only file leaves,
// and the View menu's UTF-8 character style.
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"
#include "tests/qt/QtTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>

#include <map>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// Each test gets a fresh TEditorWindow whose settings and test files sit in one temporary
// directory, so nothing from the user's own setup leaks in. A test usually writes a small file
// with chosen permissions, opens it, and then compares the title, the status bar's label texts and
// the actions with the exact words expected. The shortcut test opens no file and walks the actions
// the window builds at the start. Order matters in both directions: settings path before window
// when starting, window before directory when ending.
class EditorWindowTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    // Settings of their own: no recent files or window geometry from elsewhere.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((directory / "config").string()));
    // QSettings::setPath affects only QSettings objects created after it, so the window has to be
    // built last.
    window = std::make_unique<TEditorWindow>();
  }
  void TearDown() override {
    // The window goes first, while its settings path and the opened file still exist.
    window.reset();
    // remove_all does not fail on a missing path, so a test that never called File needs no
    // special case.
    std::filesystem::remove_all(directory);
    QtBackendTest::TearDown();
  }
  QString File(const std::string& name, const std::string& bytes, std::filesystem::perms perms) {
    std::filesystem::create_directories(directory);
    const std::filesystem::path path = directory / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are written before
    // the permissions below can take the write right away.
    std::ofstream(path, std::ios::binary) << bytes;
    std::filesystem::permissions(path, perms);
    return QString::fromStdString(path.string());
  }
  // The texts of the status bar's labels, in order.
  QStringList StatusLabels() const {
    QStringList texts;
    // Visibility is not asked: a hidden label with text counts, an empty one does not. The tests
    // that compare the whole list therefore fail on one extra text.
    for (const QLabel* label : window->statusBar()->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    return texts;
  }
  // The match is on the raw text with its mnemonic mark, so "&Save" is found and "Save" is not;
  // the result is null when nothing matches.
  QAction* Action(const QString& text) const {
    for (QAction* a : window->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }

  // The process id keeps test programs running side by side apart. Tests within one process share
  // the path, which is why TearDown empties it.
  std::filesystem::path directory = std::filesystem::temp_directory_path() / ("quindle-window-" + std::to_string(getpid()));
  std::unique_ptr<TEditorWindow> window;
};

// Every key has one meaning: no two actions share a shortcut, and none takes a key the control
// answers itself (a shortcut would take it first, and the control's command would be lost).
TEST_F(EditorWindowTest, NoShortcutOfAnActionClashesWithAnotherOrWithTheControlsKeys) {
  std::map<QKeySequence, std::string> taken;
  // emplace leaves an existing entry alone, so on a clash `at` still points to the first holder
  // and the message can name both. The check does not stop the test, so one run lists every clash.
  const auto take = [&](const QKeySequence& key, const std::string& what) {
    const auto [at, fresh] = taken.emplace(key, what);
    EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << what << " and " << at->second;
  };
  // The control's own keys are entered before the actions', so an action that takes one is
  // reported against it. Qt numbers Key_0 to Key_9 consecutively, hence the sum.
  for (int digit = 0; digit <= 9; ++digit) {
    take(QKeySequence(Qt::CTRL | (Qt::Key_0 + digit)), "go to bookmark " + std::to_string(digit));
    take(QKeySequence(Qt::CTRL | Qt::SHIFT | (Qt::Key_0 + digit)), "set bookmark " + std::to_string(digit));
  }
  for (const auto& [key, what] : std::vector<std::pair<QKeySequence, std::string>>{
           {QKeySequence(Qt::CTRL | Qt::Key_K), "the block and bookmark prefix"},
           {QKeySequence(Qt::CTRL | Qt::Key_Q), "the bookmark jump prefix"},
           {QKeySequence(Qt::CTRL | Qt::Key_J), "the next character style"},
           {QKeySequence(Qt::CTRL | Qt::Key_Home), "the first byte"},
           {QKeySequence(Qt::CTRL | Qt::Key_End), "the last byte"},
           {QKeySequence(Qt::CTRL | Qt::Key_PageUp), "the first byte"},
           {QKeySequence(Qt::CTRL | Qt::Key_PageDown), "the last byte"},
           {QKeySequence(Qt::CTRL | Qt::Key_Left), "a byte back"},
           {QKeySequence(Qt::CTRL | Qt::Key_Right), "a byte on"},
           {QKeySequence(Qt::CTRL | Qt::Key_Up), "a row up"},
           {QKeySequence(Qt::CTRL | Qt::Key_Down), "a row down"},
       })
    take(key, what);
  // Without this count the test would also pass when the window had no actions at all.
  int shortcuts = 0;
  for (const QAction* action : window->findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts()) {
      take(key, "the action " + action->text().remove('&').toStdString());
      ++shortcuts;
    }
  EXPECT_GT(shortcuts, 10) << "the menus are built";
}

TEST_F(EditorWindowTest, AnEmptyFileIsAnEmptyDocumentOfZeroBytes) {
  ASSERT_TRUE(window->OpenFile(File("empty.bin", "", std::filesystem::perms(0644))));
  EXPECT_TRUE(window->IsEmptyDocument());
  EXPECT_FALSE(window->IsModified());
  EXPECT_EQ(window->Editor()->dataSize(), 0) << "no phantom byte";
  EXPECT_EQ(StatusLabels(), (QStringList{"Empty", "0 bytes", "OVR"}));
}

TEST_F(EditorWindowTest, AOneByteFileIsNoEmptyDocument) {
  // Built by count, because a "\0" literal would convert to an empty string and give an empty
  // file.
  ASSERT_TRUE(window->OpenFile(File("one.bin", std::string(1, '\0'), std::filesystem::perms(0644))));
  EXPECT_FALSE(window->IsEmptyDocument());
  EXPECT_TRUE(StatusLabels().contains("1 byte"));
}

TEST_F(EditorWindowTest, AReadOnlyFileSaysSoAndLeavesOnlySaveAs) {
  ASSERT_TRUE(window->OpenFile(File("ro.bin", "abcd", std::filesystem::perms(0444))));
  // windowTitle() returns the text as it was set, with Qt's [*] placeholder for the modified mark
  // still in it.
  EXPECT_EQ(window->windowTitle(), "ro.bin[*] (read-only) - quindle-edit");
  EXPECT_TRUE(StatusLabels().contains("Read-only: Save As writes a copy"));
  EXPECT_EQ(window->Control().GetOptions() & quindle::OptionBit(quindle::hoEditing), 0);
  // Save stays there to say why it does not write the file (see the view tests).
  ASSERT_NE(Action("&Save"), nullptr);
  EXPECT_TRUE(Action("Save &As...")->isEnabled());
  EXPECT_TRUE(Action("Read-Onl&y")->isChecked());
}

TEST_F(EditorWindowTest, AWritableFileOpensForEditing) {
  ASSERT_TRUE(window->OpenFile(File("rw.bin", "abcd", std::filesystem::perms(0644))));
  EXPECT_EQ(window->windowTitle(), "rw.bin[*] - quindle-edit");
  EXPECT_NE(window->Control().GetOptions() & quindle::OptionBit(quindle::hoEditing), 0);
  EXPECT_TRUE(Action("&Save")->isEnabled());
  EXPECT_EQ(StatusLabels(), (QStringList{"Offset 0x00000000 (0)", "No selection", "4 bytes", "OVR"}));
}

TEST_F(EditorWindowTest, TheViewMenusUtf8EntryShowsTheBytesAsUtf8AndIsCheckedThen) {
  ASSERT_TRUE(window->OpenFile(File("text.bin", "caf\xC3\xA9", std::filesystem::perms(0644))));
  QAction* utf8 = Action("&UTF-8");
  ASSERT_NE(utf8, nullptr);
  utf8->trigger();
  EXPECT_EQ(window->Control().GetDrawCharStyle(), quindle::dcUtf8);
  // Five bytes give five cells: three letters, then C3 A9 decoded to U+00E9 in the cell of its
  // first byte and the continuation mark in the cell of its second.
  EXPECT_EQ(window->Control().GetUtf8AreaStr(0).substr(0, 5), (std::u32string{'c', 'a', 'f', 0xE9, quindle::Utf8ContinuationMark}));
  QMenu* view = nullptr;
  for (QMenu* menu : window->findChildren<QMenu*>())
    if (menu->title() == "&View") view = menu;
  ASSERT_NE(view, nullptr);
  // Emitting the signal stands in for opening the menu, so the check marks are read in the state a
  // user would see.
  emit view->aboutToShow();
  EXPECT_TRUE(utf8->isChecked());
  EXPECT_FALSE(Action("Double-&Byte Characters")->isChecked());
}

}  // namespace
