// SPDX-License-Identifier: MIT
// Every allocation of a scenario fails once: for each call of a scenario of edits, typing, undo,
// redo, copy, cut, paste, load, search and export, and for every k, the k-th allocation made
// inside the call fails (the program's own allocations, the memory streams' growth and shrink,
// GlobalAlloc). After the failure the control is exactly as before the call, or exactly as after
// the call made without a failure; the sanitizer build finds what leaks.
#include "tests/support/FailingAllocation.h"
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/Clipbrd.h"
#include "host/Faults.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace quindle;
using failing_allocation::AllocationFailed;
using failing_allocation::FailAllocation;

namespace fs = std::filesystem;

namespace {

// What can fail inside a call.
enum class TFamily { ProgramAllocation, StreamGrowth, StreamShrink, GlobalAlloc };

const char* NameOf(TFamily f) {
  switch (f) {
    case TFamily::ProgramAllocation: return "allocation";
    case TFamily::StreamGrowth: return "stream growth";
    case TFamily::StreamShrink: return "stream shrink";
    case TFamily::GlobalAlloc: return "GlobalAlloc";
  }
  return "";
}

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

// One call of the scenario, and what puts the control into the state for it (made without
// failures). A call marked with the number of a known fault that is being mended has its findings
// listed instead of failing the test, and fails it once it shows none, so that the mark goes.
struct TCall {
  const char* name;
  std::function<void(TCustomQuindle&)> run;
  std::function<void(TCustomQuindle&)> prepare = nullptr;
  int knownFault = 0;
};

class AllocationFaultTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    std::ofstream(FDir + "/large.bin", std::ios::binary) << Pattern(40000, 3);
  }
  void TearDown() override {
    FailAllocation(0);
    QuindleTest::TearDown();
  }

  // The scenario; each call runs on the state the calls before it left.
  std::vector<TCall> Scenario() const {
    const std::string file = FDir + "/large.bin";
    return {
        {"LoadFromBuffer", [](TCustomQuindle& q) { const std::string s = Pattern(200, 1); q.LoadFromBuffer(s.data(), 200); }},
        {"InsertData", [](TCustomQuindle& q) { q.InsertData(10, Pattern(40, 2).data(), 40, true); }},
        {"ModifyData over", [](TCustomQuindle& q) { q.ModifyData(5, "ABCDEFGH", 8, true); }},
        {"ModifyData growing", [](TCustomQuindle& q) { q.ModifyData(20, 10, Pattern(30, 4).data(), 30, true); }},
        {"ModifyData shrinking", [](TCustomQuindle& q) { q.ModifyData(0, 30, "12345", 5, true); }},
        {"DeleteData", [](TCustomQuindle& q) { q.DeleteData(50, 60, true); }},
        {"SetSelData", [](TCustomQuindle& q) { q.SetSelData(Pattern(20, 5)); },
         [](TCustomQuindle& q) { q.SetSelection(3, 12, true); }},
        {"typing a hex digit", [](TCustomQuindle& q) { DeliverChar(q, 'A'); }},
        {"typing a character", [](TCustomQuindle& q) { DeliverChar(q, 'z'); },
         [](TCustomQuindle& q) { DeliverKeyDown(q, VK_TAB, 0); }},
        {"CopyToClipboard", [](TCustomQuindle& q) { q.CopyToClipboard(); },
         [](TCustomQuindle& q) { q.SetSelection(8, 27, true); }},
        {"PasteFromClipboard", [](TCustomQuindle& q) { q.PasteFromClipboard(); },
         [](TCustomQuindle& q) { q.SetOffset(40); }},
        {"CutToClipboard", [](TCustomQuindle& q) { q.CutToClipboard(); },
         [](TCustomQuindle& q) { q.SetSelection(30, 39, true); }},
        {"DeleteSelection", [](TCustomQuindle& q) { q.DeleteSelection(true); },
         [](TCustomQuindle& q) { q.SetSelection(60, 64, true); }},
        {"Undo", [](TCustomQuindle& q) { q.Undo(); }},
        {"Undo again", [](TCustomQuindle& q) { q.Undo(); }},
        {"Redo", [](TCustomQuindle& q) { q.Redo(); }},
        {"SearchText", [](TCustomQuindle& q) { q.SearchText("ABC", false); },
         [](TCustomQuindle& q) { q.TextSearchOptions.WholeWord = false; }},
        {"SearchHex", [](TCustomQuindle& q) { q.SearchHex("4142", false); }},
        {"GetEditorText", [](TCustomQuindle& q) {
           TStringList lines;
           q.GetEditorText(&lines, true, false);
         }},
        {"LoadFromFile", [file](TCustomQuindle& q) { q.LoadFromFile(file); }},
        {"DeleteData shrinking the block", [](TCustomQuindle& q) { q.DeleteData(100, 30000, true); }},
        {"Undo of the large deletion", [](TCustomQuindle& q) { q.Undo(); }},
        {"SetDataSize", [](TCustomQuindle& q) { q.SetDataSize(50000); }},
    };
  }

  // A fresh control with the calls before index made and the call prepared, without failures.
  void Prepare(const std::vector<TCall>& calls, size_t index) {
    control.reset();
    Headless().Reset();
    HostFaults().Reset();
    MakeControl(320, 48);
    control->SetOptions(AllQuindleOptions);
    control->SetFocus();
    for (size_t i = 0; i <= index; ++i) {
      if (calls[i].prepare) calls[i].prepare(*control);
      if (i < index) calls[i].run(*control);
    }
    Headless().ProcessPaints();
  }

  // Everything of the control a call may change: the bytes, the caret and the view, the selection
  // and the records of both rings.
  std::string State() {
    TCustomQuindle& q = *control;
    const auto hash = [](const std::string& bytes) { return std::hash<std::string>()(bytes); };
    const std::string data(static_cast<const char*>(q.GetDataAddr()), static_cast<size_t>(q.GetDataSize()));
    std::ostringstream s;
    s << data.size() << " bytes #" << hash(data) << ", caret " << q.GetDLen() << (Q::InHexArea(q) ? " hex" : " chr")
      << ", top " << Q::TopRow(q) << ", rows " << Q::RowCount(q) << ", selection " << Q::Selected(q) << " "
      << Q::SelStart(q) << ".." << Q::SelEnd(q);
    TQuindleActsMgr& m = *Q::ActsMgr(q);
    // A ring's records from its tail: those before the head are undoable, the valid ones from
    // the head on redoable.
    const auto ring = [&](const TQuindleActs& slots, TQuindleAct* tail, TQuindleAct* head, const char* name) {
      s << ", " << name << ":";
      bool pastHead = false;
      const TQuindleAct* p = tail;
      for (size_t i = 0; i < slots.size(); ++i, p = p->Next) {
        if (p == head) {
          s << " |";
          pastHead = true;
        }
        if (pastHead && !p->Valid) break;
        s << " " << int(p->ActType) << "@" << p->Offset << "+" << p->Count << " caret " << p->CaretDLen << " #"
          << hash(p->Data);
      }
    };
    ring(Q::UndoActs(m), Q::UndoTail(m), Q::UndoHead(m), "undo");
    ring(Q::RedoActs(m), Q::RedoTail(m), Q::RedoHead(m), "redo");
    return s.str();
  }

  // The private block on the clipboard. A copy empties the clipboard at its first write, and one
  // that fails after writing the text form leaves that text alone there, as documented: after a
  // failure the private block is the old one or none, never a part of the new one.
  static std::string PrivateClipboard() {
    const auto contents = Headless().ClipboardContents();
    const auto found = contents.find(CF_QUINDLEDATA);
    return found == contents.end() ? "none" : found->second;
  }

  // Arms the k-th failure of a family; Disarm says whether it was reached.
  static void Arm(TFamily f, int k) {
    switch (f) {
      case TFamily::ProgramAllocation: FailAllocation(k); break;
      case TFamily::StreamGrowth: HostFaults().FailStreamGrowth = k; break;
      case TFamily::StreamShrink: HostFaults().FailStreamShrink = k; break;
      case TFamily::GlobalAlloc: HostFaults().FailGlobalAlloc = k; break;
    }
  }
  static bool Disarm(TFamily f) {
    bool reached = false;
    switch (f) {
      case TFamily::ProgramAllocation: reached = AllocationFailed(); FailAllocation(0); break;
      case TFamily::StreamGrowth: reached = HostFaults().FailStreamGrowth == 0; break;
      case TFamily::StreamShrink: reached = HostFaults().FailStreamShrink == 0; break;
      case TFamily::GlobalAlloc: reached = HostFaults().FailGlobalAlloc == 0; break;
    }
    HostFaults().Reset();
    return reached;
  }

  TTempDir FScratch{"quindle-alloc"};
  const std::string FDir = FScratch.Path().string();
};

TEST_F(AllocationFaultTest, EveryFailedAllocationLeavesTheControlAsBeforeTheCallOrAsAfterIt) {
  const std::vector<TCall> calls = Scenario();
  int failuresTried = 0;
  std::map<std::string, std::vector<int>> findings;
  for (size_t index = 0; index < calls.size(); ++index) {
    Prepare(calls, index);
    const std::string before = State();
    const std::string clipBefore = PrivateClipboard();
    calls[index].run(*control);
    Headless().ProcessPaints();
    const std::string after = State();
    const std::string clipAfter = PrivateClipboard();

    for (TFamily family : {TFamily::ProgramAllocation, TFamily::StreamGrowth, TFamily::StreamShrink, TFamily::GlobalAlloc}) {
      for (int k = 1;; ++k) {
        Prepare(calls, index);
        std::string raised;
        Arm(family, k);
        try {
          calls[index].run(*control);
        } catch (const std::exception& e) {
          raised = e.what();
        }
        const bool reached = Disarm(family);
        if (!reached) break;
        ++failuresTried;
        Headless().ProcessPaints();
        const std::string state = State();
        const std::string where = (calls[index].knownFault ? "known fault " + std::to_string(calls[index].knownFault) + ": " : std::string()) +
                                  calls[index].name + ", " + NameOf(family);
        const std::string clip = PrivateClipboard();
        if (raised.empty() && (state != after || clip != clipAfter))
          findings[where + ": went through, not as without the failure"].push_back(k);
        if (!raised.empty() && state != before)
          findings[where + ": raised \"" + raised + "\" after changing the control"].push_back(k);
        if (!raised.empty() && clip != clipBefore && clip != "none")
          findings[where + ": raised \"" + raised + "\" after changing the private clipboard block"].push_back(k);
      }
    }
  }
  // Every finding, with the k that show it; those of marked calls only listed.
  std::ostringstream report, known;
  for (const auto& [what, ks] : findings) {
    std::ostringstream& out = what.rfind("known fault", 0) == 0 ? known : report;
    out << "\n  " << what << ", k =";
    for (size_t i = 0; i < ks.size() && i < 12; ++i) out << " " << ks[i];
    if (ks.size() > 12) out << " ... (" << ks.size() << " in all)";
  }
  if (!known.str().empty()) std::printf("Findings of known faults being mended:%s\n", known.str().c_str());
  EXPECT_TRUE(report.str().empty()) << report.str();
  for (const TCall& call : calls) {
    if (call.knownFault == 0) continue;
    const std::string prefix = "known fault " + std::to_string(call.knownFault) + ": " + call.name + ",";
    const bool shows = std::any_of(findings.begin(), findings.end(), [&](const auto& f) { return f.first.rfind(prefix, 0) == 0; });
    EXPECT_TRUE(shows) << call.name << " is marked with fault " << call.knownFault << " but shows no finding: remove the mark";
  }
  EXPECT_GT(failuresTried, 100);
}

}  // namespace
