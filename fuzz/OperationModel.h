// SPDX-License-Identifier: MIT
// The operation model: a stream of choices decodes into calls of the control's programming
// interface and into user input (keys, characters, mouse, wheel, scroll bars, resizing), each
// applied to a control on a headless window and to a reference byte string with its own
// history; after every step the two are compared and the control's invariants checked. The
// libFuzzer harness feeds it the fuzzer's input, the seeded model run a random generator.
#pragma once

#include "Quindle/Quindle.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quindle::fuzz {

// Where the model's choices come from.
class TChoiceSource {
 public:
  virtual ~TChoiceSource() = default;
  // A value in 0 .. bound - 1 (bound >= 1).
  virtual uint32_t Next(uint32_t bound) = 0;
  // True once the source has nothing more to give (a generator never runs dry).
  virtual bool Exhausted() const = 0;

  int32_t Range(int32_t low, int32_t high);  // low .. high inclusive
  bool Coin() { return Next(2) != 0; }
  std::string Bytes(size_t count);
};

// The bytes of a fuzzer input, read from the front; zeros once they run out.
class TInputSource : public TChoiceSource {
 public:
  TInputSource(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  uint32_t Next(uint32_t bound) override;
  bool Exhausted() const override { return FPosition >= FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPosition = 0;
};

// A seeded pseudo-random generator.
class TRandomSource : public TChoiceSource {
 public:
  explicit TRandomSource(uint32_t seed) : FEngine(seed) {}
  uint32_t Next(uint32_t bound) override;
  bool Exhausted() const override { return false; }

 private:
  std::mt19937 FEngine;
};

struct TModelOptions {
  // Loads of up to 100 000 bytes now and then (slower; the views far past the data need them).
  bool LargeLoads = true;
  // How many operation descriptions to keep for a report (0: all).
  size_t TraceLength = 40;
  // Changes of the row layout among the operations (bytes per row, fitting, addresses, areas).
  bool Layouts = false;
  // Switches the editing rules for selections, arrow steps, double clicks and pastes now and
  // then. Off, the choices decode as they always did.
  bool EditRules = false;
};

// One recorded change as the reference sees it: the whole data before and after.
struct TModelStep {
  std::shared_ptr<const std::vector<uint8_t>> Before;
  std::shared_ptr<const std::vector<uint8_t>> After;
};

class TOperationModel {
 public:
  // Resets the headless backend and makes a fresh control on a fresh window.
  explicit TOperationModel(TModelOptions options = {});
  ~TOperationModel();
  TOperationModel(const TOperationModel&) = delete;
  TOperationModel& operator=(const TOperationModel&) = delete;

  // Decodes one operation, applies it to the control and the reference and checks the
  // invariants; false on the first divergence (Divergence() says what and after which steps).
  bool Step(TChoiceSource& source);
  // Undoes every recorded change and redoes them all, checking each step: the bytes at the
  // bottom of the history and again at the top must be the reference's.
  bool CheckHistoryRoundTrip();
  // The invariants alone.
  bool Check();

  const std::string& Divergence() const { return FDivergence; }
  uint64_t Steps() const { return FSteps; }
  TCustomQuindle& Control() { return *FControl; }

 private:
  using TBytes = std::vector<uint8_t>;

  void RunOperation(TChoiceSource& source);
  // The reference's side of a change made by the control: records it when record is set.
  void Changed(const TBytes& before, bool record);
  // Undo and Redo through the API (no call given) or through the given input.
  void ApplyUndo(const std::function<bool()>& call = {});
  void ApplyRedo(const std::function<bool()>& call = {});
  void ClearHistory();
  void ExpectRefusal(bool refused, const std::function<void()>& call);

  void OpLoad(TChoiceSource& source);
  void OpInsert(TChoiceSource& source);
  void OpDelete(TChoiceSource& source);
  void OpOverwrite(TChoiceSource& source);
  void OpReplace(TChoiceSource& source);
  void OpSetSelData(TChoiceSource& source);
  void OpDeleteSelection(TChoiceSource& source);
  void OpSetDataSize(TChoiceSource& source);
  void OpSelection(TChoiceSource& source);
  void OpCaret(TChoiceSource& source);
  void OpKey(TChoiceSource& source);
  void OpChar(TChoiceSource& source);
  void OpMouse(TChoiceSource& source);
  void OpWheel(TChoiceSource& source);
  void OpResize(TChoiceSource& source);
  void OpFont(TChoiceSource& source);
  void OpTopRow(TChoiceSource& source);
  void OpScroll(TChoiceSource& source);
  void OpUndoLimit(TChoiceSource& source);
  void OpClipboard(TChoiceSource& source);
  void OpSearch(TChoiceSource& source);
  void OpStyle(TChoiceSource& source);
  void OpExport(TChoiceSource& source);
  void OpFocus(TChoiceSource& source);
  void OpLayout(TChoiceSource& source);
  void OpRules(TChoiceSource& source);

  // What the clipboard's operations do to the reference.
  void RefCopy(const std::function<bool()>& call);
  void RefCut(const std::function<bool()>& call);
  void RefPaste(const std::function<bool()>& call);

  int32_t Size() const;
  int32_t PickOffset(TChoiceSource& source);
  void Note(const std::string& operation);
  void Diverge(const std::string& what);
  std::string ByteDiff() const;

  TModelOptions FOptions;
  std::unique_ptr<TQuindle> FControl;
  std::string FDivergence;
  uint64_t FSteps = 0;
  std::deque<std::string> FTrace;

  // The reference.
  TBytes FBytes;
  std::vector<TModelStep> FUndo;
  std::vector<TModelStep> FRedo;  // the most recently undone last
  int32_t FLimit = 0;
  // False after a change made without recording while records existed: the records then apply
  // to other bytes than they were made on, and only the control knows what they give.
  bool FHistoryKnown = true;
  std::string FClipboard;  // what a paste inserts
};

}  // namespace quindle::fuzz
