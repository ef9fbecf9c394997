// SPDX-License-Identifier: MIT
// The hex dump written to a sink in pieces: the pieces joined are the lines of the list export,
// each piece holds whole lines, and a sink that refuses a piece ends the export.
#include "tests/support/QuindleFixture.h"

#include <string>
#include <vector>

using namespace quindle;

namespace {

class ExportStreamTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
  }
  // The list export's lines, each followed by a line break.
  std::string ListText(bool withAddress, bool selectionOnly) {
    TStringList lines;
    control->GetEditorText(&lines, withAddress, selectionOnly);
    std::string text;
    for (int i = 0; i < lines.Count(); ++i) text += lines.Get(i) + "\n";
    return text;
  }
  std::vector<std::string> Pieces(bool withAddress, bool selectionOnly, size_t pieceBytes) {
    std::vector<std::string> pieces;
    EXPECT_TRUE(control->WriteEditorText([&](const char* text, size_t size) {
      pieces.emplace_back(text, size);
      return true;
    }, withAddress, selectionOnly, pieceBytes));
    return pieces;
  }
  void LoadSized(int size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
    LoadBytes(bytes);
  }
};

constexpr size_t kLine = 10 + 48 + 16 + 1;  // a default line with its address and its line break

TEST_F(ExportStreamTest, PiecesJoinedAreTheListExportAroundPieceBoundaries) {
  struct TCase {
    const char* Name;
    int Size;
    size_t PieceBytes;
    int Selection[2];  // first and length; length 0 for none
  };
  const TCase cases[] = {
      {"one line", 5, 4096, {0, 0}},
      {"piece smaller than a line", 50, 3, {0, 0}},
      {"piece of exactly one line", 48, kLine, {0, 0}},
      {"piece one short of two lines", 64, 2 * kLine - 1, {0, 0}},
      {"piece of two lines, rows fill it", 64, 2 * kLine, {0, 0}},
      {"piece of two lines, one row over", 65, 2 * kLine, {0, 0}},
      {"partial rows of a selection", 100, 2 * kLine, {7, 60}},
      {"selection inside one row", 100, kLine, {33, 2}},
  };
  for (const TCase& c : cases) {
    LoadSized(c.Size);
    if (c.Selection[1] > 0) {
      control->SetSelStart(c.Selection[0]);
      control->SetSelLength(c.Selection[1]);
    }
    const bool selectionOnly = c.Selection[1] > 0;
    for (bool withAddress : {true, false}) {
      const std::string expected = ListText(withAddress, selectionOnly);
      ASSERT_FALSE(expected.empty()) << c.Name;
      std::string joined;
      for (const std::string& piece : Pieces(withAddress, selectionOnly, c.PieceBytes)) {
        EXPECT_EQ(piece.back(), '\n') << c.Name << ": a piece ends inside a line";
        EXPECT_LE(piece.size(), std::max(c.PieceBytes, expected.find('\n') + 1)) << c.Name;
        joined += piece;
      }
      EXPECT_EQ(joined, expected) << c.Name << (withAddress ? ", with addresses" : ", without addresses");
    }
  }
}

TEST_F(ExportStreamTest, NothingToExportCallsNoSink) {
  LoadSized(40);
  EXPECT_TRUE(Pieces(true, true, 4096).empty()) << "selection only without a selection";
  MakeControl();
  EXPECT_TRUE(Pieces(true, false, 4096).empty()) << "a fresh control without data";
}

TEST_F(ExportStreamTest, RefusedPieceEndsTheExport) {
  LoadSized(16 * 10);
  int calls = 0;
  const bool written = control->WriteEditorText([&](const char*, size_t) { return ++calls < 2; }, true, false, kLine);
  EXPECT_FALSE(written);
  EXPECT_EQ(calls, 2);
}

}  // namespace
