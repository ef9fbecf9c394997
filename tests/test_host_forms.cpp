// SPDX-License-Identifier: MIT
// Published properties and form files at the level of the platform layer: a probe component of
// every property kind is written (only what differs from its default), read back through its
// writers before Loaded, and malformed form text is refused with a message naming the line.
#include "host/Classes.h"
#include "host/Graphics.h"
#include "host/TypInfo.h"
#include "tests/support/HostTest.h"
#include "tests/support/RaisedMessage.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace quindle::host;

namespace {

// The ordinals serve as indexes into the EnumNames list given for Kind in ProbeProperties, so both
// must keep the same order: pkTwo is 2 and is stored as the third name, "pkTwo".
enum TProbeKind : uint8_t { pkNone, pkOne, pkTwo };

// A component with one published property of each kind; its writers and Loaded log their calls.
class TFormProbe : public TComponent {
  HOST_CLASS(TFormProbe)
 public:
  explicit TFormProbe(TComponent* owner = nullptr) : TComponent(owner) {}

  // The starting values here repeat the defaults declared in ProbeProperties. If the two drift
  // apart, a fresh probe no longer counts as unchanged and the first expected text in the writer
  // test gains extra lines.
  int64_t Count = 3;
  bool Active = true;
  TProbeKind Kind = pkNone;
  int64_t Flags = 1;  // bit i for element i
  std::string Caption;
  int64_t Tag = 0;
  TFont Font;
  // Calls made through the property writers land here in order. Tests that assign the fields
  // directly leave no entry, so an entry proves that the reader went through a writer.
  std::vector<std::string> Calls;

  // The base class finishes its own part first; the entry then marks the point after which no
  // further writer may appear in the log.
  void Loaded() override {
    TComponent::Loaded();
    Calls.push_back("Loaded");
  }
};

// The cast is unchecked. It holds because the property list below is attached to the class
// information of TFormProbe alone, so its accessors are handed a probe.
TFormProbe& ProbeOf(TPersistent& o) { return static_cast<TFormProbe&>(o); }

// Builds a property over an int64_t field from a pointer to member, which both lambdas keep by
// value. Active and Kind have other field types and therefore get their accessors written out in
// ProbeProperties.
TPropInfo Ordinal(std::string name, TPropKind kind, std::vector<std::string> names, bool hasDefault, int64_t def,
                  int64_t TFormProbe::*field) {
  TPropInfo info;
  // The name is copied and not moved, because the Set lambda further down still captures it for
  // its log entries.
  info.Name = name;
  info.TypeName = name;
  info.Kind = kind;
  info.EnumNames = std::move(names);
  info.HasDefault = hasDefault;
  info.Default = def;
  info.Get = [field](TPersistent& o) { return ProbeOf(o).*field; };
  info.Set = [name, field](TPersistent& o, int64_t v) {
    ProbeOf(o).*field = v;
    ProbeOf(o).Calls.push_back(name + "=" + std::to_string(v));
  };
  return info;
}

// The list is built on the first call and lives until the program ends, so the returned pointer
// stays valid. The texts expected from the writer have the properties in the order in which they
// are pushed here; moving an entry changes those texts.
const std::vector<TPropInfo>* ProbeProperties() {
  static const std::vector<TPropInfo> properties = [] {
    std::vector<TPropInfo> list;
    list.push_back(Ordinal("Count", TPropKind::Integer, {}, true, 3, &TFormProbe::Count));
    TPropInfo active;
    active.Name = "Active";
    active.Kind = TPropKind::Boolean;
    active.HasDefault = true;
    active.Default = 1;
    active.Get = [](TPersistent& o) -> int64_t { return ProbeOf(o).Active; };
    active.Set = [](TPersistent& o, int64_t v) {
      ProbeOf(o).Active = v != 0;
      ProbeOf(o).Calls.push_back("Active=" + std::to_string(v));
    };
    list.push_back(active);
    TPropInfo kind;
    kind.Name = "Kind";
    kind.Kind = TPropKind::Enum;
    kind.EnumNames = {"pkNone", "pkOne", "pkTwo"};
    // Default is not assigned here. The fresh probe's text has no Kind line, which relies on that
    // member starting at 0, the ordinal of pkNone.
    kind.HasDefault = true;
    kind.Get = [](TPersistent& o) -> int64_t { return ProbeOf(o).Kind; };
    kind.Set = [](TPersistent& o, int64_t v) {
      // No range check is made here: a name outside EnumNames, such as pkThree, is refused while
      // the text is parsed and does not get this far.
      ProbeOf(o).Kind = static_cast<TProbeKind>(v);
      ProbeOf(o).Calls.push_back("Kind=" + std::to_string(v));
    };
    list.push_back(kind);
    // The default 1 has bit 0 set, which means [pfA]. An empty set is 0, differs from it and
    // therefore has to be stored as a line of its own.
    list.push_back(Ordinal("Flags", TPropKind::Set, {"pfA", "pfB", "pfC"}, true, 1, &TFormProbe::Flags));
    TPropInfo caption;
    caption.Name = "Caption";
    caption.Kind = TPropKind::String;
    caption.HasStringDefault = true;
    caption.GetString = [](TPersistent& o) { return ProbeOf(o).Caption; };
    caption.SetString = [](TPersistent& o, const std::string& v) {
      ProbeOf(o).Caption = v;
      ProbeOf(o).Calls.push_back("Caption");
    };
    list.push_back(caption);
    // Tag's writer refuses negative values, as writers with rules of their own do.
    TPropInfo tag = Ordinal("Tag", TPropKind::Integer, {}, false, 0, &TFormProbe::Tag);
    // The capture copies the plain writer before the assignment replaces it, so the new writer
    // wraps the old one. The check stands before the call, and a refused value changes neither the
    // field nor the log.
    tag.Set = [set = tag.Set](TPersistent& o, int64_t v) {
      if (v < 0) throw EArgumentError("Tag must not be negative");
      set(o, v);
    };
    list.push_back(std::move(tag));
    TPropInfo font;
    font.Name = "Font";
    font.Kind = TPropKind::Class;
    font.ObjectClass = &TFont::StaticClass();
    // Hands out the address of the font inside the probe, which keeps ownership. There is no
    // writer for the object itself: form text reaches it through lines such as Font.Name, and a
    // plain "Font = 1" is refused.
    font.GetObject = [](TPersistent& o) -> TPersistent* { return &ProbeOf(o).Font; };
    list.push_back(font);
    TPropInfo event;
    // An event has neither reader nor writer here. It is listed so that the tests can show that
    // form text naming it is answered as if the property did not exist.
    event.Name = "OnChange";
    event.Kind = TPropKind::Event;
    list.push_back(event);
    return list;
  }();
  return &properties;
}

// The caller receives a bare pointer. With a null owner nobody else frees the component, which is
// why the reading test puts the result into a unique_ptr.
TComponent* CreateProbe(TComponent* owner) { return new TFormProbe(owner); }

// A function-local static is built on first use, so the class information is ready whatever the
// order in which other statics start. It links the parent class, the creating function and the
// property list.
const TClassInfo& TFormProbe::StaticClass() {
  static const TClassInfo info{"TFormProbe", &TComponent::StaticClass(), &CreateProbe, &ProbeProperties};
  return info;
}

std::string Written(TComponent& component) {
  std::ostringstream out;
  WriteComponent(out, component);
  return out.str();
}

class FormsTest : public HostTest {};

// The font stores its name and height always: neither has a default.
constexpr const char* kDefaultFont = "  Font.Height = -11\n  Font.Name = 'MS Sans Serif'\n";

TEST_F(FormsTest, WriterStoresOnlyValuesThatDifferFromTheirDefaults) {
  TFormProbe probe;
  probe.SetName("Probe1");
  // Tag appears although it is 0, because it was declared without a default and so has nothing to
  // be equal to.
  EXPECT_EQ(Written(probe), std::string("object Probe1: TFormProbe\n  Tag = 0\n") + kDefaultFont + "end\n");

  probe.Count = 7;
  probe.Active = false;
  probe.Kind = pkTwo;
  // Bits 1 and 2 are set and bit 0 is clear, which gives [pfB, pfC].
  probe.Flags = 0b110;
  // Covers both escapes of a string value: the quote inside is doubled, and the line break leaves
  // the quotes as #10, so the value stays on one line of the form.
  probe.Caption = "it's\n";
  probe.Font.SetColor(clRed);
  EXPECT_EQ(Written(probe), std::string("object Probe1: TFormProbe\n"
                                        "  Count = 7\n"
                                        "  Active = False\n"
                                        "  Kind = pkTwo\n"
                                        "  Flags = [pfB, pfC]\n"
                                        "  Caption = 'it''s'#10\n"
                                        "  Tag = 0\n"
                                        "  Font.Color = 255\n") +
                                kDefaultFont + "end\n");
}

TEST_F(FormsTest, ReaderSetsEveryStoredValueThroughItsWriterInFileOrderThenCallsLoaded) {
  TFormProbe source;
  source.SetName("Probe1");
  // Active and Kind keep their defaults, so they are missing from the text and from the expected
  // calls as well. The font's change is missing from the log because the font has writers of its
  // own.
  source.Count = -5;
  source.Flags = 0;
  // The hex escape ends at y, which is not a hex digit. A letter from a to f in its place would be
  // taken into the character code.
  source.Caption = "x\x01y";
  source.Tag = 9;
  source.Font.SetName("Courier New");
  std::istringstream in(Written(source));
  TFormProbe probe;
  ReadComponent(in, probe);
  // The name was not set on this probe; it comes from the header line of the text.
  EXPECT_EQ(probe.Name(), "Probe1");
  EXPECT_EQ(probe.Calls, (std::vector<std::string>{"Count=-5", "Flags=0", "Caption", "Tag=9", "Loaded"}));
  EXPECT_EQ(probe.Count, -5);
  EXPECT_EQ(probe.Flags, 0) << "an empty set differs from the default and is read back as empty";
  EXPECT_EQ(probe.Caption, "x\x01y");
  EXPECT_EQ(probe.Font.Name(), "Courier New");
  EXPECT_EQ(probe.ComponentState() & (csLoading | csReading), 0u);
  EXPECT_EQ(Written(probe), Written(source));
}

TEST_F(FormsTest, ReaderCreatesOnlyRegisteredClasses) {
  std::istringstream in("object X: TNeverRegistered\nend\n");
  // An instance returned against expectation would be freed by the delete, so a failing check does
  // not leak as well.
  EXPECT_EQ(RaisedMessage<EReadError>([&] { delete ReadNewComponent(in, nullptr); }),
            "Line 1: Class TNeverRegistered not found");
  // From here on the class can be found by its name, and the same kind of header that was refused
  // above now creates a component.
  RegisterClass(TFormProbe::StaticClass());
  std::istringstream again("object X: TFormProbe\n  Count = 4\nend\n");
  std::unique_ptr<TComponent> read(ReadNewComponent(again, nullptr));
  EXPECT_EQ(static_cast<TFormProbe&>(*read).Count, 4);
}

TEST_F(FormsTest, MalformedFormTextIsRefusedWithTheLineAndTheReason) {
  const struct Case {
    const char* name;
    const char* body;  // the lines between the header and the end
    const char* message;
  } cases[] = {
      {"unknown property", "  Nope = 1\nend\n", "Line 2: Property Nope does not exist"},
      {"event", "  OnChange = 1\nend\n", "Line 2: Property OnChange does not exist"},
      {"integer with junk", "  Count = 1x\nend\n", "Line 2: Invalid integer value '1x'"},
      {"integer above 32 bits", "  Count = 2147483648\nend\n",
       "Line 2: Integer value '2147483648' out of range for property Count"},
      {"integer below 32 bits", "  Count = -2147483649\nend\n",
       "Line 2: Integer value '-2147483649' out of range for property Count"},
      {"unknown enumeration value", "  Kind = pkThree\nend\n", "Line 2: Invalid value 'pkThree' for property Kind"},
      {"Boolean other than True or False", "  Active = Yes\nend\n", "Line 2: Invalid value 'Yes' for property Active"},
      {"set without brackets", "  Flags = pfA\nend\n", "Line 2: Set expected"},
      {"unknown set element", "  Flags = [pfA, pfZ]\nend\n", "Line 2: Invalid value 'pfZ' for property Flags"},
      {"unterminated string", "  Caption = 'abc\nend\n", "Line 2: Unterminated string"},
      {"character code above 255", "  Caption = #300\nend\n", "Line 2: Invalid character code"},
      {"unquoted string", "  Caption = abc\nend\n", "Line 2: String expected"},
      {"line without '='", "  Count 5\nend\n", "Line 2: '=' expected"},
      {"sub-property of a plain value", "  Count.Name = 1\nend\n", "Line 2: Property Count.Name does not exist"},
      {"value for an object", "  Font = 1\nend\n", "Line 2: Property Font is an object"},
      {"missing end", "  Count = 5\n\n", "Line 3: 'end' expected"},
  };
  // The range cases sit one step outside 32 bits although the field holds 64, so the limit comes
  // from the reader and not from the storage. "missing end" contains a valid Count, yet Count
  // stays 3: values are held back until the whole text has been accepted.
  for (const Case& c : cases) {
    TFormProbe probe;
    std::istringstream in(std::string("object Probe1: TFormProbe\n") + c.body);
    EXPECT_EQ(RaisedMessage<EReadError>([&] { ReadComponent(in, probe); }), c.message) << c.name;
    EXPECT_EQ(probe.ComponentState() & (csLoading | csReading), 0u) << c.name;
    EXPECT_TRUE(probe.Calls.empty()) << c.name << ": every line is checked before any writer runs";
    EXPECT_EQ(probe.Count, 3) << c.name;
  }
}

TEST_F(FormsTest, AWriterThatRefusesItsValueStillEndsTheReadThroughLoaded) {
  TFormProbe probe;
  // The text is well formed and -1 is a valid integer, so parsing succeeds and the refusal comes
  // from Tag's own writer. By then Count is already set to 5 and stays so, Flags after it is
  // skipped, and Loaded still runs to end the loading state.
  std::istringstream in("object Probe1: TFormProbe\n  Count = 5\n  Tag = -1\n  Flags = []\nend\n");
  EXPECT_EQ(RaisedMessage<EArgumentError>([&] { ReadComponent(in, probe); }), "Tag must not be negative");
  EXPECT_EQ(probe.Calls, (std::vector<std::string>{"Count=5", "Loaded"}));
  EXPECT_EQ(probe.ComponentState() & (csLoading | csReading), 0u);
}

TEST_F(FormsTest, HeaderMustNameTheComponentsClass) {
  const struct Case {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"no object line", "  Count = 5\nend\n", "Line 1: Object expected"},
      {"empty text", "", "Line 1: Object expected"},
      {"another class", "object P: TOther\nend\n", "Line 1: Class TOther does not match TFormProbe"},
      {"no class name", "object P:\nend\n", "Line 1: Class name expected"},
  };
  for (const Case& c : cases) {
    TFormProbe probe;
    std::istringstream in(c.text);
    EXPECT_EQ(RaisedMessage<EReadError>([&] { ReadComponent(in, probe); }), c.message) << c.name;
  }
}

}  // namespace
