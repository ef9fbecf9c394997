// SPDX-License-Identifier: MIT
// The editor's analysis tools in the real window: the checksums dialog, the strings dock and the
// statistics dock, each on a small document whose digests, strings and counts are known.
#include "EditorWindowTest.h"

#include "ChecksumsDialog.h"
#include "StatisticsDock.h"
#include "StringsDock.h"
#include "analysis/Hashes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <map>

namespace {

using AnalysisTest = EditorWindowTest;

// The digest column of the checksums list by algorithm name.
std::map<std::string, std::string> Digests(QTreeWidget* list) {
  std::map<std::string, std::string> digests;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    digests[list->topLevelItem(i)->text(0).toStdString()] = list->topLevelItem(i)->text(1).toStdString();
  return digests;
}

std::vector<std::string> Rows(QTreeWidget* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    rows.push_back((item->text(0) + ' ' + item->text(1) + ' ' + item->text(2)).toStdString());
  }
  return rows;
}

TEST_F(AnalysisTest, ChecksumsListEveryAlgorithmForTheDocumentOrTheSelectionAndCopyOne) {
  ASSERT_NO_FATAL_FAILURE(Open("abc"));
  Trigger("Checksums...");
  auto* list = Part<QTreeWidget>("checksumsList");
  ASSERT_NE(list, nullptr);
  std::map<std::string, std::string> digests = Digests(list);
  ASSERT_EQ(digests.size(), quindle::analysis::HashNames().size());
  EXPECT_EQ(digests["crc32"], "352441c2");
  EXPECT_EQ(digests["md5"], "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(digests["sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digests["xxh64"], "44bc2cf5ad770999");
  EXPECT_FALSE(Part<QRadioButton>("checksumsSelection")->isEnabled());

  Part<QPushButton>("checksumsCopysha256")->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), digests["sha256"]);

  // A selection made while the dialog is open can be chosen there.
  ASSERT_TRUE(window->Editor()->setSelection(1, 1));
  Settle();
  auto* selection = Part<QRadioButton>("checksumsSelection");
  ASSERT_TRUE(selection->isEnabled());
  selection->setChecked(true);
  Settle();
  EXPECT_EQ(Digests(list)["sha256"], "3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d");
  EXPECT_EQ(Part<QLabel>("checksumsState")->text().toStdString(), "The selection: 1 byte from offset 1");

  // An edit leaves the digests of the bytes as they were, said to be so, until asked again.
  ASSERT_TRUE(window->Editor()->replace(1, QByteArray("c")));
  Settle();
  EXPECT_EQ(Part<QLabel>("checksumsState")->text().toStdString(), "The selection: 1 byte from offset 1 (the data has changed since)");
  EXPECT_EQ(Digests(list)["sha256"], "3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d");
  Part<QPushButton>("checksumsAgain")->click();
  EXPECT_EQ(Part<QLabel>("checksumsState")->text().toStdString(), "The selection: 1 byte from offset 1");
  EXPECT_EQ(Digests(list)["sha256"], "2e7d2c03a9507ae265ecf5b5356885a53393a2029d241394997265a1a25aefc6");
}

// Bytes over the threshold, all byte values in turn; the digest of a known tool over the same
// bytes is the engine's, fed in one piece.
std::string LargeDocument() {
  std::string bytes(static_cast<size_t>(TChecksumsDialog::BackgroundThreshold + TChecksumsDialog::SpanSize / 2 + 7), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST_F(AnalysisTest, ALargeDocumentIsHashedOnTheWorkerAndTheSameDigestsArrive) {
  const std::string bytes = LargeDocument();
  ASSERT_NO_FATAL_FAILURE(Open(bytes));
  Trigger("Checksums...");
  auto* dialog = Feature<TChecksumsDialog>("checksumsDialog");
  ASSERT_TRUE(dialog->Busy());
  EXPECT_TRUE(Part<QProgressBar>("checksumsProgress")->isVisible());
  EXPECT_EQ(Digests(Part<QTreeWidget>("checksumsList"))["sha256"], "");
  while (dialog->Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  std::map<std::string, std::string> digests = Digests(Part<QTreeWidget>("checksumsList"));
  for (std::string_view name : quindle::analysis::HashNames()) {
    auto hasher = quindle::analysis::MakeHasher(name);
    hasher->Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(digests[std::string(name)], hasher->Final()) << name;
  }
  EXPECT_FALSE(Part<QProgressBar>("checksumsProgress")->isVisible());
}

TEST_F(AnalysisTest, CancellingTheWorkerLeavesNoDigestAndTheWindowAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Open(LargeDocument()));
  Trigger("Checksums...");
  auto* dialog = Feature<TChecksumsDialog>("checksumsDialog");
  ASSERT_TRUE(dialog->Busy());
  Part<QPushButton>("checksumsCancel")->click();
  EXPECT_FALSE(dialog->Busy());
  // A result the worker sent before it saw the cancel is dropped.
  Settle();
  EXPECT_EQ(Part<QLabel>("checksumsState")->text().toStdString(), "Cancelled.");
  for (const auto& [name, digest] : Digests(Part<QTreeWidget>("checksumsList"))) EXPECT_EQ(digest, "") << name;
  // Closing the dialog while it hashes stops the worker with it.
  dialog->Compute();
  ASSERT_TRUE(dialog->Busy());
  dialog->close();
  Settle();
  EXPECT_EQ(window->findChild<QDialog*>("checksumsDialog"), nullptr);
}

// Strings in three encodings among control bytes:
//   1: "hello" (ascii)  8: "ab" (too short)  12: "world!!" (ascii)  20: "Test" in UTF-16LE.
const std::string StringsDocument = std::string("\x01hello\x00\x02" "ab\x00\x03world!!\x05", 20) + std::string("T\0e\0s\0t\0", 8);

TEST_F(AnalysisTest, TheStringsDockListsByLengthEncodingAndFilter) {
  ASSERT_NO_FATAL_FAILURE(Open(StringsDocument));
  Trigger("Strings");
  auto* list = Part<QTreeWidget>("stringsList");
  ASSERT_NE(list, nullptr);
  // Shown from the menu, the dock is a tab beside the inspector.
  EXPECT_TRUE(window->tabifiedDockWidgets(Part<QDockWidget>("inspectorDock")).contains(Part<QDockWidget>("stringsDock")));
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"0x00000001 ascii hello", "0x0000000C ascii world!!",
                                                   "0x00000014 utf16le Test"}));
  EXPECT_EQ(Part<QLabel>("stringsState")->text().toStdString(), "3 strings.");

  struct Case {
    const char* name;
    int minLength;
    QString encoding;
    QString filter;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"longer minimum", 6, "All", "", {"0x0000000C ascii world!!"}},
      {"shorter minimum", 2, "ascii", "", {"0x00000001 ascii hello", "0x00000008 ascii ab", "0x0000000C ascii world!!"}},
      {"one encoding", 4, "utf16le", "", {"0x00000014 utf16le Test"}},
      {"filter, any case", 4, "All", "WOR", {"0x0000000C ascii world!!"}},
      {"filter matching nothing", 4, "All", "zzz", {}},
  };
  for (const Case& c : cases) {
    Part<QSpinBox>("stringsMinLength")->setValue(c.minLength);
    auto* encoding = Part<QComboBox>("stringsEncoding");
    encoding->setCurrentIndex(encoding->findText(c.encoding));
    Part<QLineEdit>("stringsFilter")->setText(c.filter);
    Settle();
    EXPECT_EQ(Rows(list), c.rows) << c.name;
  }
  EXPECT_EQ(Part<QLabel>("stringsState")->text().toStdString(), "0 of 3 strings match.");
}

TEST_F(AnalysisTest, ClickingAStringSelectsItsBytesAndAnEditRescans) {
  ASSERT_NO_FATAL_FAILURE(Open(StringsDocument));
  Trigger("Strings");
  auto* list = Part<QTreeWidget>("stringsList");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  emit list->itemClicked(list->topLevelItem(2), 0);
  QuindleWidget* editor = window->Editor();
  EXPECT_EQ(editor->selectionStart(), 20);
  EXPECT_EQ(editor->selectionLength(), 8);
  EXPECT_EQ(editor->cursorPosition(), 20);

  // "hello" grows by the byte after it.
  ASSERT_TRUE(editor->replace(6, QByteArray("!")));
  Settle();
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"0x00000001 ascii hello!", "0x0000000C ascii world!!", "0x00000014 utf16le Test"}));
}

TEST_F(AnalysisTest, TheStatisticsFollowTheDataAndTheSelection) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\0\0AB\x01\xff", 6)));
  Trigger("Statistics");
  auto* dock = Feature<TStatisticsDock>("statisticsDock");
  ASSERT_NE(dock, nullptr);
  const auto figures = [this] {
    std::vector<std::string> texts;
    for (const char* name : {"statisticsBytes", "statisticsZero", "statisticsPrintable", "statisticsControl", "statisticsHigh",
                             "statisticsEntropy"})
      texts.push_back(Part<QLabel>(name)->text().toStdString());
    return texts;
  };
  EXPECT_EQ(figures(), (std::vector<std::string>{"6", "2 (33.3%)", "2 (33.3%)", "1 (16.7%)", "1 (16.7%)",
                                                 "2.2516 bits per byte"}));
  EXPECT_EQ(dock->Result().Histogram[0], 2u);
  EXPECT_EQ(dock->Result().Histogram[0xFF], 1u);

  // An edit is counted once the event loop comes round.
  ASSERT_TRUE(window->Editor()->replace(0, QByteArray("C")));
  Settle();
  EXPECT_EQ(figures()[1], "1 (16.7%)");
  EXPECT_EQ(figures()[2], "3 (50.0%)");

  // The selection "AB", chosen, and the document again once it is gone.
  auto* selection = Part<QRadioButton>("statisticsSelection");
  EXPECT_FALSE(selection->isEnabled());
  ASSERT_TRUE(window->Editor()->setSelection(2, 2));
  Settle();
  ASSERT_TRUE(selection->isEnabled());
  selection->setChecked(true);
  Settle();
  EXPECT_EQ(figures(), (std::vector<std::string>{"2 selected from offset 2", "0 (0.0%)", "2 (100.0%)", "0 (0.0%)", "0 (0.0%)",
                                                 "1.0000 bits per byte"}));
  ASSERT_TRUE(window->Editor()->setSelection(0, 0));
  Settle();
  EXPECT_EQ(figures()[0], "6");
}

}  // namespace
