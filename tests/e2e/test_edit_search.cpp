// SPDX-License-Identifier: MIT
// quindle-edit's search from the outside: Find Next and Find Previous step from hit to hit and go
// on from the other end when they run out, a hit is the selection of its bytes with rows below it
// in view, no message box comes up, and the Find dialog remembers the last search.
#include "EditorSession.h"

namespace {

// 64 rows of zeros with the hex pattern 7C EF 01 at 0x278, 0x280 and 0x288.
std::string ThreeHits() {
  std::string bytes(0x400, '\0');
  for (int at : {0x278, 0x280, 0x288}) bytes.replace(at, 3, "\x7c\xef\x01");
  return bytes;
}

std::string With(std::string bytes, int at, char value) {
  bytes[at] = value;
  return bytes;
}

// The Find dialog: hex bytes as the kind, the pattern, the caret choice, then Find. A check box
// is ticked with the space bar once it has the focus (five steps on from the pattern): its
// mnemonic would tick it only a moment later, after Return may have closed the dialog.
std::vector<TStep> FindHex(const std::string& pattern, bool fromCaret = false) {
  return {Keys("ctrl+f"), DialogOpens("^Find$"), Keys("alt+k Down alt+f"), Text(pattern),
          Keys(fromCaret ? "Tab Tab Tab Tab Tab space Return" : "Return"), DialogCloses()};
}

struct TStepCase {
  const char* Name;
  std::vector<TStep> Steps;  // after the file is open
  int Changed;               // the offset at which "aa" is typed at the end
};

void PrintTo(const TStepCase& c, std::ostream* os) { *os << c.Name; }

class EditorSearchSteps : public EditorOnX, public testing::WithParamInterface<TStepCase> {};

TEST_P(EditorSearchSteps, LandsOnTheHitTheKeysLeadTo) {
  const TStepCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(ThreeHits()));
  ASSERT_NO_FATAL_FAILURE(Do(c.Steps));
  // A search that found nothing more opened no message box: the typed digits reach the data.
  EXPECT_TRUE(X.Windows(Editor->Pid(), MessageTitle).empty());
  X.Type("aa");
  ExpectSavedAs(With(ThreeHits(), c.Changed, '\xaa'));
}

std::vector<TStep> Then(std::vector<TStep> steps, const std::vector<TStep>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSearchSteps,
    testing::Values(TStepCase{"FindGoesToTheFirstHit", FindHex("7C EF 01"), 0x278},
                    TStepCase{"F3StepsToTheNextHit", Then(FindHex("7C EF 01"), {Keys("F3")}), 0x280},
                    TStepCase{"F3StepsToEachNextHit", Then(FindHex("7C EF 01"), {Keys("F3 F3")}), 0x288},
                    TStepCase{"F3StepsOnAlsoFromTheCaretOn", Then(FindHex("7C EF 01", true), {Keys("F3 F3")}), 0x288},
                    TStepCase{"F3PastTheLastHitGoesOnFromTheStartWithoutAMessageBox", Then(FindHex("7C EF 01"), {Keys("F3 F3 F3")}), 0x278},
                    TStepCase{"ShiftF3StepsBackToThePreviousHit", Then(FindHex("7C EF 01"), {Keys("F3 F3 shift+F3")}), 0x280},
                    TStepCase{"ShiftF3BeforeTheFirstHitGoesOnFromTheEnd", Then(FindHex("7C EF 01"), {Keys("shift+F3")}), 0x288},
                    TStepCase{"FromTheCaretOnStartsAtTheCaret",
                              Then({Keys("ctrl+g"), DialogOpens("^Go to Offset$"), Keys("ctrl+a"), Text("0x279"), Keys("Return"),
                                    DialogCloses()},
                                   FindHex("7C EF 01", true)),
                              0x280},
                    TStepCase{"TheDialogOpensWithTheLastPatternAndKind",
                              Then(FindHex("7C EF 01"), {Keys("F3 ctrl+f"), DialogOpens("^Find$"), Keys("Return"), DialogCloses()}),
                              0x278}),
    [](const testing::TestParamInfo<TStepCase>& info) { return std::string(info.param.Name); });

TEST_F(EditorOnX, AHitIsTheSelectionOfItsBytes) {
  ASSERT_NO_FATAL_FAILURE(Open(ThreeHits()));
  ASSERT_NO_FATAL_FAILURE(Do(FindHex("EF 01")));
  X.Keys({"ctrl+c"});
  ExpectClipboard(PrivateFormat, "\xef\x01");
}

TEST_F(EditorOnX, AHitFarBelowTheViewComesIntoViewWithTwoRowsBelowIt) {
  ASSERT_NO_FATAL_FAILURE(Open(ThreeHits()));
  TRowLayout rows;
  ASSERT_NO_FATAL_FAILURE(MeasureRows(Scratch, DataFile, rows));
  ASSERT_LT(rows.VisibleRows(), 0x278 / 16) << "the first hit must lie below the first view";
  ASSERT_NO_FATAL_FAILURE(Do(FindHex("7C EF 01")));
  // The last whole row on the screen is the second one below the hit's row (0x27).
  PointAt(rows.DigitX(0), rows.RowY(rows.VisibleRows() - 1));
  X.Xdotool({"click", "1"});
  X.Type("b");
  ExpectSavedAs(With(ThreeHits(), 0x290, '\xb0'));
}

}  // namespace
