// SPDX-License-Identifier: MIT
// Find All and Replace in the editor's window: the results list with its cap and its clicks,
// the walk over large data in slices with progress and Cancel, Replace and Replace All with its
// count and one Undo for all of it.
#include "EditorWindowTest.h"

#include "FindAllPanel.h"
#include "IntegerSearch.h"
#include "ReplaceDialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace quindle;

namespace {

using SearchWindowTest = EditorWindowTest;

// Loads known bytes into the editor's window, fills in the search and replace widgets found by
// object name, runs their commands directly and compares the bytes, selection and message labels
// that result. WalkHits, ReplacementBytes and IntegerHexPattern are also called without the
// widgets, to pin down slices, conversions and limits. A TSearchRequest carries the pattern to
// search for and, apart from it, the text shown in messages. FindAll and ReplaceAll return when
// their walk has ended, so a test that cancels one starts its timer first.
TSearchRequest TextRequest(const std::string& pattern) {
  TSearchRequest r;
  r.Kind = TSearchKind::Text;
  r.Pattern = pattern;
  r.Shown = QString::fromStdString(pattern);
  return r;
}

TEST_F(SearchWindowTest, FindAllListsEveryHitAndAClickSelectsIt) {
  ASSERT_NO_FATAL_FAILURE(Open("ab xab ab abab"));
  // Hits inside words count as well: whole words alone would leave offsets 0 and 7 and drop those
  // in "xab" and "abab".
  window->Control().TextSearchOptions.WholeWord = false;
  auto* panel = Feature<TFindAllPanel>("findResultsDock");
  ASSERT_NE(panel, nullptr);
  panel->FindAll(TextRequest("ab"));
  Settle();
  auto* list = Part<QTreeWidget>("findResults");
  ASSERT_EQ(list->topLevelItemCount(), 5);
  const char* offsets[] = {"0x00000000", "0x00000004", "0x00000007", "0x0000000A", "0x0000000C"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->topLevelItem(i)->text(0).toStdString(), offsets[i]);
  // Up to four bytes stand on either side of the bracketed hit: for offset 4 these are bytes 0 to
  // 3 and 6 to 9.
  EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "61 62 20 78 [61 62] 20 61 62 20");
  EXPECT_EQ(Part<QLabel>("findSummary")->text().toStdString(), "5 hit(s) of \"ab\".");
  // Emits the list's signal itself, so the test needs no mouse position.
  emit list->itemClicked(list->topLevelItem(2), 0);
  EXPECT_EQ(window->Control().GetOffset(), 7);
  EXPECT_EQ(window->Control().GetSelStart(), 7);
  EXPECT_EQ(window->Control().GetSelLength(), 2);

  // Down in the list walks the hits, the keys staying in the list.
  list->setFocus();
  // Starts from the hit at 7, so Down has to reach the next one, at 10.
  list->setCurrentItem(list->topLevelItem(2));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(list, &down);
  EXPECT_EQ(window->Control().GetSelStart(), 10);
  EXPECT_TRUE(list->hasFocus());

  // A change of the data leaves no hit that names other bytes.
  window->Editor()->insert(0, "zz");
  // Two bytes put in at the front move the hit at 7 to 9, so the old offsets are dropped rather
  // than kept.
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_EQ(Part<QLabel>("findSummary")->text().toStdString(), "The data changed: Find All again for its hits.");
}

TEST_F(SearchWindowTest, FindAllShowsTheFirstHitsOnlyAndSaysSo) {
  // Five more hits than the list takes, and 7A is the byte of 'z', so every position matches. The
  // summary can then say no more than that there are over 1000.
  ASSERT_NO_FATAL_FAILURE(Open(std::string(TFindAllPanel::Cap + 5, 'z')));
  auto* panel = Feature<TFindAllPanel>("findResultsDock");
  TSearchRequest r;
  r.Kind = TSearchKind::Hex;
  r.Pattern = "7A";
  r.Shown = "7A";
  panel->FindAll(r);
  EXPECT_EQ(Part<QTreeWidget>("findResults")->topLevelItemCount(), static_cast<int>(TFindAllPanel::Cap));
  EXPECT_EQ(Part<QLabel>("findSummary")->text().toStdString(), "More than 1000 hits of \"7A\": the first 1000 shown.");
}

// Hits on both sides of the slices' seams, one of them across a seam, over 10 MiB.
TEST_F(SearchWindowTest, TheWalkGoesInSlicesWithProgressFindsHitsAcrossTheSeamsAndStopsOnCancel) {
  const int32_t size = 10 << 20;
  std::string bytes(static_cast<size_t>(size), '\0');
  const int32_t seam = 4 << 20;
  // The places at seam - 2 and seam - 1 overlap, and the later write wins; the last place ends
  // exactly at the end of the data, where a walk that stops short would miss it.
  const int32_t at[] = {0, seam - 2, seam - 1, 2 * seam + 5, size - 3};
  for (int32_t a : at) bytes.replace(static_cast<size_t>(a), 3, "XYZ");
  window->Control().LoadFromBuffer(bytes.data(), size);
  window->Control().TextSearchOptions.WholeWord = false;
  window->Control().TextSearchOptions.MatchCase = true;

  std::vector<double> reported;
  TWalkResult all = WalkHits(window->Control(), TextRequest("XYZ"), 100, false, [&](double done) {
    reported.push_back(done);
    // Returning true lets the walk go on; the second walk below returns false to stop it.
    return true;
  });
  std::vector<int32_t> found;
  for (const TSearchHit& h : all.Hits) found.push_back(h.Offset);
  // The second "XYZ" written over the first leaves "XXYZ" at seam - 2: one hit, across the seam.
  EXPECT_EQ(found, (std::vector<int32_t>{0, seam - 1, 2 * seam + 5, size - 3}));
  EXPECT_FALSE(all.Cancelled);
  // 10 MiB in slices of 4 MiB makes three, of 4, 4 and 2 MiB, with one report for each.
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_LT(reported[0], reported[1]);
  EXPECT_DOUBLE_EQ(reported.back(), 1.0);

  // The first report already answers false, so the walk ends after one slice but keeps what that
  // slice found.
  const TWalkResult stopped = WalkHits(window->Control(), TextRequest("XYZ"), 100, false, [](double) { return false; });
  EXPECT_TRUE(stopped.Cancelled);
  ASSERT_EQ(stopped.Hits.size(), 2u);  // the first slice's, the one reaching over its end included
  EXPECT_EQ(stopped.Hits.back().Offset, seam - 1);
}

TEST_F(SearchWindowTest, ReplaceAllReplacesEveryHitInOneChangeThatOneUndoTakesBack) {
  ASSERT_NO_FATAL_FAILURE(Open("aXa aa a"));
  auto* dialog = Feature<TReplaceDialog>("replaceDialog");
  ASSERT_NE(dialog, nullptr);
  Part<QLineEdit>("replacePattern")->setText("a");
  Part<QLineEdit>("replaceWith")->setText("626263");
  Part<QComboBox>("replaceWithKind")->setCurrentIndex(1);  // hex
  dialog->ReplaceAll();
  // Five hits grow by two bytes each, from 8 bytes to 18. Replacement bytes are not searched
  // again, and the two neighbours in "aa" are both replaced.
  EXPECT_EQ(Bytes(), "bbcXbbc bbcbbc bbc");
  EXPECT_EQ(Part<QLabel>("replaceResult")->text().toStdString(), "Replaced 5 hit(s) of \"a\".");
  window->Control().Undo();
  EXPECT_EQ(Bytes(), "aXa aa a");
  // One undo has emptied the history, so the five replacements were a single step.
  EXPECT_FALSE(window->Control().CanUndo());
}

TEST_F(SearchWindowTest, AReadOnlyDocumentTakesNoReplacementAndNoUndo) {
  ASSERT_NO_FATAL_FAILURE(Open("aXa aa a"));
  auto* dialog = Feature<TReplaceDialog>("replaceDialog");
  Part<QLineEdit>("replacePattern")->setText("a");
  Part<QLineEdit>("replaceWith")->setText("b");
  dialog->ReplaceOne();  // an edit made while writable, for undo to find
  window->Editor()->setReadOnly(true);
  // std::function gives the two lambdas one common type, which the braced list needs for both
  // commands to go through the same checks.
  for (const auto& replace : {std::function<void()>([&] { dialog->ReplaceOne(); }), std::function<void()>([&] { dialog->ReplaceAll(); })}) {
    const std::string before = Bytes();
    replace();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Part<QLabel>("replaceResult")->text().toStdString(), "The document is read-only: nothing was replaced.");
  }
  const std::string before = Bytes();
  Trigger("Undo");
  EXPECT_EQ(Bytes(), before);
}

TEST_F(SearchWindowTest, ReplaceAllOfMoreHitsThanTheUndoLimitIsStillOneStep) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string(500, 'q')));
  auto* dialog = Feature<TReplaceDialog>("replaceDialog");
  // 71 is the byte of 'q'; the kind set on the next line makes the field be read as hex digits,
  // not as the text "71".
  Part<QLineEdit>("replacePattern")->setText("71");
  Part<QComboBox>("replacePatternKind")->setCurrentIndex(1);
  // An empty replacement is valid and deletes the hits.
  Part<QLineEdit>("replaceWith")->setText("");
  dialog->ReplaceAll();
  // Every byte replaced with nothing leaves an empty document, which one undo fills again.
  EXPECT_EQ(Part<QLabel>("replaceResult")->text().toStdString(), "Replaced 500 hit(s) of \"71\".");
  EXPECT_EQ(Bytes(), "");
  window->Control().Undo();
  EXPECT_EQ(Bytes(), std::string(500, 'q'));
  Part<QLineEdit>("replaceWith")->setText("R");
  // Index 0 takes the field as text; "R" would be no valid pair of hex digits.
  Part<QComboBox>("replaceWithKind")->setCurrentIndex(0);
  dialog->ReplaceAll();
  // The second run covers replacements of the same length as the hits, where the size of the data
  // does not change.
  EXPECT_EQ(Bytes(), std::string(500, 'R'));
  window->Control().Undo();
  EXPECT_EQ(Bytes(), std::string(500, 'q'));
}

TEST_F(SearchWindowTest, ReplaceFindsFirstThenReplacesTheSelectedHitAndSelectsTheNext) {
  ASSERT_NO_FATAL_FAILURE(Open("one two one"));
  auto* dialog = Feature<TReplaceDialog>("replaceDialog");
  Part<QLineEdit>("replacePattern")->setText("one");
  Part<QLineEdit>("replaceWith")->setText("1");
  // Nothing is selected yet, so this call just selects the hit at 0; the replacing starts with the
  // next call.
  dialog->ReplaceOne();  // finds
  EXPECT_EQ(Bytes(), "one two one");
  EXPECT_EQ(window->Control().GetSelLength(), 3);
  dialog->ReplaceOne();  // replaces and finds the next
  EXPECT_EQ(Bytes(), "1 two one");
  // The second "one" stood at 8 and moves to 6, because "one" became "1" before it. The search has
  // to go on in the changed data.
  EXPECT_EQ(window->Control().GetSelStart(), 6);
  dialog->ReplaceOne();
  EXPECT_EQ(Bytes(), "1 two 1");
  // With no hit left the last replacement is still made, and the message tells both facts.
  EXPECT_EQ(Part<QLabel>("replaceResult")->text().toStdString(), "Replaced; no further \"one\".");
}

TEST(ReplacementBytes, TakesTextInTheCodePageOrHexPairsAndRefusesTheRest) {
  AnsiString bytes;
  QString error;
  EXPECT_TRUE(ReplacementBytes("41 42", true, bytes, error));
  EXPECT_EQ(bytes, "AB");
  // Three digits leave one without a partner, so the text is refused rather than padded.
  EXPECT_FALSE(ReplacementBytes("414", true, bytes, error));
  EXPECT_EQ(error.toStdString(), "\"414\" is not hex bytes (two digits each).");
  EXPECT_FALSE(ReplacementBytes("4G", true, bytes, error));
  EXPECT_TRUE(ReplacementBytes(QString::fromUtf8("\u00e9"), false, bytes, error));
  EXPECT_EQ(bytes, "\xe9");
  // This character has no byte in the code page, so it is refused instead of being replaced by a
  // substitute.
  EXPECT_FALSE(ReplacementBytes(QString::fromUtf8("\u65e5"), false, bytes, error));
}

}  // namespace

namespace {

// Text and value are passed together because the 64-bit value alone is ambiguous:
// 18446744073709551615 and -1 both arrive as -1, yet the first fits the unsigned type and the
// second does not.
TEST(IntegerHexPattern, GivesTheBytesOfEveryTypeInEitherOrderAndRefusesWhatDoesNotFit) {
  struct {
    const char* text;
    int64_t value;
    // An index that picks the type and so the width: -2 with index 1 gives the two bytes FFFE,
    // while index 6 gives four bytes.
    int type;
    // Sets the byte order of the digits: 0x11223344 gives 11223344 when true and 44332211 when
    // false.
    bool big;
    bool fits;
    const char* digits;
  } cases[] = {
      {"0x11223344", 0x11223344, 6, true, true, "11223344"},
      {"0x11223344", 0x11223344, 6, false, true, "44332211"},
      {"-2", -2, 1, true, true, "FFFE"},
      {"18446744073709551615", -1, UInt64TypeIndex, false, true, "FFFFFFFFFFFFFFFF"},
      {"0x0102030405060708", 0x0102030405060708, UInt64TypeIndex, true, true, "0102030405060708"},
      {"-1", -1, UInt64TypeIndex, false, false, ""},
      {"256", 256, 4, false, false, ""},
      {"-129", -129, 0, true, false, ""},
      {"9223372036854775808", INT64_MIN, 3, true, false, ""},  // above Int64 although its pattern is INT64_MIN
      {"-9223372036854775808", INT64_MIN, 3, true, true, "8000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string digits;
    EXPECT_EQ(IntegerHexPattern(c.text, c.value, c.type, c.big, digits), c.fits);
    // The digits are compared just for values that fit; after a refusal their content is left
    // open.
    if (c.fits) {
      EXPECT_EQ(digits, c.digits);
    }
  }
}

TEST_F(SearchWindowTest, FindAllOfAnUnsignedBigEndianIntegerGoesThroughItsBytes) {
  // The explicit length keeps the zero bytes of the literal, which would otherwise end the string
  // at once.
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\x00\xff\xff\xff\xff\xff\xff\xff\xfe\x00", 10)));
  std::string digits;
  // 2^64 - 2 is -2 as a signed value and FFFFFFFFFFFFFFFE as digits: seven FF and one FE, the
  // bytes from offset 1 on.
  ASSERT_TRUE(IntegerHexPattern("18446744073709551614", -2, UInt64TypeIndex, true, digits));
  TSearchRequest r;
  r.Kind = TSearchKind::Hex;
  r.Pattern = digits;
  r.Shown = "18446744073709551614";
  // An empty progress function is accepted, and the walk then runs to its end without reports.
  const TWalkResult walk = WalkHits(window->Control(), r, 10, false, {});
  ASSERT_EQ(walk.Hits.size(), 1u);
  EXPECT_EQ(walk.Hits[0].Offset, 1);
  EXPECT_EQ(walk.Hits[0].Length, 8);
}

}  // namespace

namespace {

// Cancels the first progress dialog that shows, from the event loop the walk keeps turning.
void CancelProgressWhenShown(QObject* context) {
  auto* timer = new QTimer(context);
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    // Looks through the application's top-level widgets, so it finds the dialog whatever its
    // parent is.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
        progress->cancel();
        // Without the stop, the timer would also cancel the later Replace All that is meant to
        // finish.
        timer->stop();
      }
  });
  timer->start(1);
}

TEST_F(SearchWindowTest, OnLargeDataFindAllAndReplaceAllShowProgressAndCancelKeepsTheData) {
  std::string bytes(static_cast<size_t>(48) << 20, '\0');
  // The sole hit is in the last two bytes of 48 MiB, so a walk cancelled on the way has found
  // nothing yet.
  bytes.replace(bytes.size() - 2, 2, "ab");
  window->Control().LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  auto* panel = Feature<TFindAllPanel>("findResultsDock");
  CancelProgressWhenShown(window.get());
  panel->FindAll(TextRequest("ab"));
  EXPECT_EQ(Part<QLabel>("findSummary")->text().toStdString(), "Cancelled: 0 hit(s) of \"ab\" found before.");

  auto* dialog = Feature<TReplaceDialog>("replaceDialog");
  Part<QLineEdit>("replacePattern")->setText("ab");
  Part<QLineEdit>("replaceWith")->setText("xyz");
  // The first timer stopped after its one cancel, so Replace All needs a new one.
  CancelProgressWhenShown(window.get());
  dialog->ReplaceAll();
  EXPECT_EQ(Part<QLabel>("replaceResult")->text().toStdString(), "Replace All cancelled; nothing was replaced.");
  EXPECT_EQ(window->Control().GetDataSize(), static_cast<int32_t>(bytes.size()));
  // The cancel comes while hits are still being looked for, so neither the data nor the history
  // may show a trace of it.
  EXPECT_FALSE(window->Control().CanUndo());
  // Uncancelled, the walk reaches the end.
  dialog->ReplaceAll();
  EXPECT_EQ(Part<QLabel>("replaceResult")->text().toStdString(), "Replaced 1 hit(s) of \"ab\".");
}

}  // namespace
