// SPDX-License-Identifier: MIT
// Design-time integration: registration of the control on its palette page, the property-editor
// registry, the font property editor with its dialog, and the package's resources.
#include "QuindleReg/QuindleReg.h"
#include "host/DesignIntf.h"
#include "host/Dialogs.h"
#include "host/Resources.h"
#include "host/TypInfo.h"
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// SetUp adds both fonts to the backend and they differ there only in the flag passed to AddFont:
// true for this one, false for the next. The edit tests expect the control to accept the first and
// to refuse the second.
constexpr const char* MonoFont = "Design Test Mono";
constexpr const char* SansFont = "Design Test Sans";

// A descendant of TQuindle, as a form may hold one, that reports its font changes and the repaint
// requests made from outside (those the control makes itself while it handles a font change are
// its own business), each with the font the control has at that moment.
class TWatchedQuindle : public TQuindle {
  HOST_CLASS(TWatchedQuindle)
 public:
  // The recorder is held by reference, so it must outlive the control. TearDown keeps to that by
  // destroying the control before the base fixture is torn down.
  TWatchedQuindle(TComponent* owner, TEventRecorder& events) : TQuindle(owner), FEvents(events) {}

  // The event is recorded before the message is passed on, so in the log it comes ahead of
  // whatever the base class does in response. The flag is set just around the inherited call,
  // which is how Invalidate tells the control's own repaint requests from those of the property
  // editor.
  void WndProc(TMessage& message) override {
    if (message.Msg != CM_FONTCHANGED) return TQuindle::WndProc(message);
    FEvents.Add("font changed to " + Font()->Name());
    FInFontChange = true;
    TQuindle::WndProc(message);
    FInFontChange = false;
  }

  void Invalidate() override {
    // Only the recording is conditional. The inherited call runs either way, so watching the
    // control does not change its behaviour.
    if (!FInFontChange) FEvents.Add("invalidate with " + Font()->Name());
    TQuindle::Invalidate();
  }

  // Runs the form reader's last step, which gives the control its default font.
  void FinishLoading() { Loaded(); }

 private:
  TEventRecorder& FEvents;
  bool FInFontChange = false;
};

const TClassInfo& TWatchedQuindle::StaticClass() {
  // The second member links the class to its parent. That link lets a lookup for this class find
  // an editor registered for TQuindle. The local static gives the class one address for the whole
  // run, and the tests compare classes by address.
  static const TClassInfo info{"TWatchedQuindle", &TQuindle::StaticClass()};
  return info;
}

// What a font dialog was run with.
struct TDialogRun {
  TFontDialogOptions Options = 0;
  // This is a copy made while the dialog runs, because the dialog and its own font are gone when
  // the test looks at the record.
  std::unique_ptr<TFont> Font;
  TComponent* Owner = nullptr;
  // The count is taken inside the runner, so it includes the dialog being run: a single dialog
  // gives dialogsBefore + 1.
  int LiveDialogs = 0;
};

// Three sources write to the one recorder: the watched control, the dialog runner and the
// designer's OnModified. Because they share a list, a test can check the order between them and
// not just that each event happened.
class DesignTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    // The design registry is reached through free functions and shared by the tests in a process.
    // Clearing it here and again in TearDown lets tests expect exact counts, such as one page and
    // one editor after Register.
    ClearDesignRegistry();
    backend().AddFont({MonoFont, true});
    backend().AddFont({SansFont, false});
    // The handler reads the font through watched, so a test whose edit reaches Modified must call
    // MakeWatched first.
    designer.OnModified = [this] { events.Add("modified with " + watched->Font()->Name()); };
    // Baselines are taken here instead of assuming zero, so dialogs or components that exist
    // before the test do not disturb the comparison in ExpectDialogFreed.
    dialogsBefore = TFontDialog::LiveCount();
    ownedByApplicationBefore = Application()->ComponentCount();
  }

  void TearDown() override {
    // The installed runner captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    SetFontDialogRunner(nullptr);
    ClearDesignRegistry();
    watched.reset();
    QuindleTest::TearDown();
  }

  // Brings the control to the state it has on a loaded form: bounds, then a window handle, then
  // the loading step that sets the default font, which the dialog test sees as Fixedsys. Tests
  // that compare cell heights or fonts rely on that starting point.
  void MakeWatched() {
    watched = std::make_unique<TWatchedQuindle>(nullptr, events);
    watched->SetBounds(0, 0, 640, 80);
    watched->HandleNeeded();
    watched->FinishLoading();
    // Drops the font change and repaint events caused by the steps above, so a test's log begins
    // with its own actions.
    events.Clear();
  }

  // Installs a dialog runner that records what it was run with and answers with the given font
  // (nullopt: the user cancels, after changing the dialog's font to show that this is not kept).
  void AnswerDialogWith(std::optional<std::string> fontName) {
    // The font name is captured by value because the runner is called long after this method has
    // returned. Installing a runner replaces the one before it, so a test may call this method
    // several times.
    SetFontDialogRunner([this, fontName](const TFontDialog& dialog, TFont& chosen) {
      TDialogRun run;
      run.Options = dialog.Options();
      run.Font = std::make_unique<TFont>();
      run.Font->Assign(*dialog.Font());
      run.Owner = dialog.Owner();
      run.LiveDialogs = TFontDialog::LiveCount();
      runs.push_back(std::move(run));
      events.Add("dialog");
      // On a cancel the runner still writes the proportional font and height -20 into chosen, then
      // returns false. Code that kept chosen regardless of the result would therefore end up with
      // Design Test Sans, which the cancel tests would notice.
      chosen.SetName(fontName.value_or(SansFont));
      chosen.SetHeight(-20);
      return fontName.has_value();
    });
  }

  // Builds the editor directly, without going through the registry, so the tests of its behaviour
  // do not need Register. The list is not limited to TQuindle, which lets tests pass a nil or a
  // component of another class.
  TQuindleFontProperty FontEditorFor(std::vector<TPersistent*> components) {
    return TQuindleFontProperty(designer, std::move(components), "Font", &TFont::StaticClass());
  }

  // The editor's dialog is owned by Application, so one that was left behind would raise both
  // counts. Tests call this after a choice, a cancel and an exception alike, since the dialog has
  // to go on each of those ways out.
  void ExpectDialogFreed() {
    EXPECT_EQ(TFontDialog::LiveCount(), dialogsBefore);
    EXPECT_EQ(Application()->ComponentCount(), ownedByApplicationBefore);
  }

  TDesigner designer;
  std::unique_ptr<TWatchedQuindle> watched;
  std::vector<TDialogRun> runs;
  int dialogsBefore = 0;
  int ownedByApplicationBefore = 0;
};

// Comparing names makes a failed expectation print something readable. The pointers are
// dereferenced, so the list must hold no nil class.
std::vector<std::string> ClassNames(const std::vector<TClass>& classes) {
  std::vector<std::string> names;
  for (TClass c : classes) names.push_back(c->Name);
  return names;
}

// ---- registration ----------------------------------------------------------------------------

TEST_F(DesignTest, RegisterPutsTQuindleOnTheOrvantaPageAndMakesItReadable) {
  Register();

  const std::vector<TPalettePage> pages = PalettePages();
  // This has to be an ASSERT: the lines after it index the first page, which would be invalid on
  // an empty list.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].Name, "Orvanta");
  EXPECT_EQ(ClassNames(pages[0].Classes), std::vector<std::string>{"TQuindle"});
  EXPECT_EQ(pages[0].Classes[0], &TQuindle::StaticClass());
  EXPECT_EQ(FindClass("TQuindle"), &TQuindle::StaticClass());
}

TEST_F(DesignTest, RegisterInstallsTheFontEditorForTheFontOfTQuindle) {
  Register();

  const std::vector<TPropertyEditorRegistration> editors = RegisteredPropertyEditors();
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_EQ(editors[0].PropertyType, &TFont::StaticClass());
  EXPECT_EQ(editors[0].ComponentClass, &TQuindle::StaticClass());
  EXPECT_EQ(editors[0].PropertyName, "Font");
  EXPECT_EQ(editors[0].EditorClass.Class, &TQuindleFontProperty::StaticClass());
}

TEST_F(DesignTest, RegisteringAgainAddsNoSecondEntry) {
  Register();
  // The repeat must leave one page, one class on that page and one editor, so both kinds of
  // registration have to recognise an entry they already hold.
  Register();

  ASSERT_EQ(PalettePages().size(), 1u);
  EXPECT_EQ(PalettePages()[0].Classes.size(), 1u);
  EXPECT_EQ(RegisteredPropertyEditors().size(), 1u);
}

// Matching runs from the component's class up through its ancestors. An editor registered for
// TQuindle therefore covers TWatchedQuindle below it but not TCustomQuindle above it. The last two
// cases each change one other part of the key, the name or the property type, and must find
// nothing.
TEST_F(DesignTest, FontEditorIsFoundForTQuindleAndItsDescendantsOnly) {
  Register();
  struct Case {
    const char* name;
    TClass component;
    TClass propertyType;
    const char* property;
    bool found;
  } cases[] = {
      {"the registered class", &TQuindle::StaticClass(), &TFont::StaticClass(), "Font", true},
      {"a descendant class", &TWatchedQuindle::StaticClass(), &TFont::StaticClass(), "Font", true},
      {"the ancestor class", &TCustomQuindle::StaticClass(), &TFont::StaticClass(), "Font", false},
      {"another property name", &TQuindle::StaticClass(), &TFont::StaticClass(), "Colors", false},
      {"another property type", &TQuindle::StaticClass(), &TQuindleColors::StaticClass(), "Font", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPropertyEditorClass* editor = FindPropertyEditor(c.propertyType, c.component, c.property);
    ASSERT_EQ(editor != nullptr, c.found);
    // The ASSERT above also passes when nothing was expected and nothing was found, so the pointer
    // may be null here.
    if (editor) {
      EXPECT_EQ(editor->Class, &TQuindleFontProperty::StaticClass());
    }
  }
}

TEST_F(DesignTest, DesignerCreatesTheFontEditorForADescendantControl) {
  Register();
  MakeWatched();

  // Unlike FontEditorFor, this goes through the registry, so it depends on the Register call
  // above. The control is a descendant of the registered class, so the lookup has to climb one
  // level to find the editor.
  std::unique_ptr<TPropertyEditor> editor =
      CreatePropertyEditor(designer, {watched.get()}, "Font", &TFont::StaticClass());

  ASSERT_NE(editor, nullptr);
  EXPECT_STREQ(editor->ClassName(), "TQuindleFontProperty");
  EXPECT_EQ(editor->GetComponent(0), watched.get());
  EXPECT_EQ(editor->GetAttributes(), Attributes({paDialog, paReadOnly}));
}

// ---- the property-editor registry ------------------------------------------------------------

// Editors of their own, to tell the registrations apart.
class TEditorA : public TPropertyEditor {
  HOST_CLASS(TEditorA)
 public:
  using TPropertyEditor::TPropertyEditor;
};
class TEditorB : public TPropertyEditor {
  HOST_CLASS(TEditorB)
 public:
  using TPropertyEditor::TPropertyEditor;
};

const TClassInfo& TEditorA::StaticClass() {
  // The name is what tells the two editors apart: the precedence test compares it with the
  // expected string of each case.
  static const TClassInfo info{"TEditorA", &TPropertyEditor::StaticClass()};
  return info;
}
const TClassInfo& TEditorB::StaticClass() {
  static const TClassInfo info{"TEditorB", &TPropertyEditor::StaticClass()};
  return info;
}

// In each case both registrations match the lookup, so the result shows only which one takes
// precedence. In the first case TCustomControl and TQuindle are both ancestors of the looked-up
// class; TQuindle is nearer, so TEditorB wins. The second case swaps the order of registration and
// TEditorA wins, which rules out a plain "last one wins".
TEST_F(DesignTest, TheMostSpecificRegistrationWinsWhateverTheOrder) {
  const TClass font = &TFont::StaticClass();
  const TClass persistent = &TPersistent::StaticClass();
  const TClass control = &TCustomControl::StaticClass();
  const TClass quindle = &TQuindle::StaticClass();
  struct Registration {
    TClass type;
    // In the cases below nullptr means every component class, and an empty name means every
    // property.
    TClass component;
    const char* name;
  };
  struct Case {
    const char* name;
    Registration a, b;  // a is registered with TEditorA, b with TEditorB, in this order
    const char* expected;
  } cases[] = {
      {"closer component class beats an earlier farther one", {font, control, "Font"}, {font, quindle, "Font"}, "TEditorB"},
      {"closer component class beats a later farther one", {font, quindle, "Font"}, {font, control, "Font"}, "TEditorA"},
      {"a named property beats every name", {font, quindle, "Font"}, {font, quindle, ""}, "TEditorA"},
      {"a component class beats every class", {font, quindle, ""}, {font, nullptr, "Font"}, "TEditorA"},
      {"a closer property type beats an ancestor type", {font, quindle, "Font"}, {persistent, quindle, "Font"}, "TEditorA"},
      {"of equal ones the later wins", {font, quindle, "Font"}, {font, quindle, "Font"}, "TEditorB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, registrations from earlier cases would also match the lookup and could win
    // over the two under test.
    ClearDesignRegistry();
    RegisterPropertyEditor(c.a.type, c.a.component, c.a.name, PropertyEditorClass<TEditorA>());
    RegisterPropertyEditor(c.b.type, c.b.component, c.b.name, PropertyEditorClass<TEditorB>());
    // The lookup uses a descendant of TQuindle, so no registration names the component class
    // exactly and the distance to each ancestor has to be weighed.
    const TPropertyEditorClass* editor = FindPropertyEditor(font, &TWatchedQuindle::StaticClass(), "Font");
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->Class->Name, c.expected);
  }
}

TEST_F(DesignTest, InvalidRegistrationsAreRefusedWithoutRegisteringAnything) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"empty page name", [] { RegisterComponents("", {&TQuindle::StaticClass()}); }, "Palette page name is empty"},
      {"nil class among others", [] { RegisterComponents("Orvanta", {&TQuindle::StaticClass(), nullptr}); },
       "Cannot register a nil class on palette page Orvanta"},
      {"nil property type",
       [] { RegisterPropertyEditor(nullptr, &TQuindle::StaticClass(), "Font", PropertyEditorClass<TEditorA>()); },
       "Cannot register a property editor for a nil property type"},
      {"nil editor class",
       [] { RegisterPropertyEditor(&TFont::StaticClass(), &TQuindle::StaticClass(), "Font", TPropertyEditorClass{}); },
       "Cannot register a nil property editor class for TFont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage<EArgumentError>([&] { c.call(); }), c.message);
    // The case with a nil class lists the valid TQuindle before it. An empty palette therefore
    // means that the whole list is checked before any class is added. The registry is not cleared
    // between cases, so anything left by one would also show in the next.
    EXPECT_TRUE(PalettePages().empty());
    EXPECT_TRUE(RegisteredPropertyEditors().empty());
  }
}

TEST_F(DesignTest, PropertyEditorRefusesANilComponentAndAnIndexOutsideItsComponents) {
  // The error comes from constructing the editor; no method of it is called.
  EXPECT_EQ(RaisedMessage<EArgumentError>([&] { FontEditorFor({nullptr}); }), "Property editor for Font was given a nil component");

  TComponent component(nullptr);
  // A plain component is accepted here although it is no TQuindle. Its class matters only once
  // Edit casts it, as a later test shows.
  TQuindleFontProperty editor = FontEditorFor({&component});
  // With one component the only valid index is 0, so -1 and 1 are the nearest invalid values on
  // either side. The index appears in the message, for example "List index out of bounds (-1)".
  for (int index : {-1, 1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(RaisedMessage<EArgumentError>([&] { editor.GetComponent(index); }), "List index out of bounds (" + std::to_string(index) + ")");
  }
}

// ---- the font property editor ----------------------------------------------------------------

TEST_F(DesignTest, FontEditorAttributesAreExactlyDialogAndReadOnly) {
  MakeWatched();
  TQuindleFontProperty editor = FontEditorFor({watched.get()});

  EXPECT_EQ(editor.GetAttributes(), Attributes({paDialog, paReadOnly}));
  EXPECT_EQ(PropertyAttributesText(editor.GetAttributes()), "[paDialog, paReadOnly]");
  // The class-property base it replaces would expand the font and allow several components.
  EXPECT_EQ(PropertyAttributesText(editor.TClassProperty::GetAttributes()),
            "[paSubProperties, paMultiSelect, paReadOnly]");
}

TEST_F(DesignTest, FontValueShowsAsItsClassName) {
  MakeWatched();
  TQuindleFontProperty editor = FontEditorFor({watched.get()});

  EXPECT_EQ(editor.GetValue(), "(TFont)");
}

TEST_F(DesignTest, CancellingTheDialogChangesNeitherTheFontNorTheForm) {
  struct Case {
    const char* name;
    bool runnerInstalled;
  } cases[] = {
      {"the user cancels", true},
      {"no dialog can be shown", false},
  };
  MakeWatched();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the runner left by the previous case; otherwise the second case would still have a
    // dialog to show. With no runner Edit must behave as if the user had cancelled.
    SetFontDialogRunner(nullptr);
    if (c.runnerInstalled) AnswerDialogWith(std::nullopt);
    TFont before;
    // Font() gives the control's live font, so a copy is needed to have something to compare with
    // after the edit.
    before.Assign(*watched->Font());
    events.Clear();

    TQuindleFontProperty editor = FontEditorFor({watched.get()});
    editor.Edit();

    EXPECT_TRUE(watched->Font()->SameAs(before));
    EXPECT_EQ(designer.ModifiedCount(), 0);
    // The "dialog" event is written by the runner, so without a runner the log stays empty.
    // Comparing the full list also shows that no font change and no repaint request took place.
    EXPECT_EQ(events.Take(), c.runnerInstalled ? std::vector<std::string>{"dialog"} : std::vector<std::string>{});
    ExpectDialogFreed();
  }
}

TEST_F(DesignTest, ChoosingAFixedPitchFontSetsItThenRepaintsThenMarksTheForm) {
  MakeWatched();
  AnswerDialogWith(MonoFont);
  // Measured in the default font, before the edit, so that the later comparison can show that the
  // cell size followed the new font.
  const int cellHeightBefore = Q::CharHeight(*watched);
  TQuindleFontProperty editor = FontEditorFor({watched.get()});

  editor.Edit();

  // The order matters: the repaint has to be requested with the new font in place, and the form is
  // marked only after the change has succeeded. Each entry carries the font name of its moment, so
  // marking the form too early would show as "modified with Fixedsys".
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"dialog", std::string("font changed to ") + MonoFont,
                                                     std::string("invalidate with ") + MonoFont,
                                                     std::string("modified with ") + MonoFont}));
  EXPECT_EQ(watched->Font()->Name(), MonoFont);
  EXPECT_EQ(watched->Font()->Height(), -20);
  // The cell was measured anew in the new font.
  EXPECT_NE(Q::CharHeight(*watched), cellHeightBefore);
  EXPECT_EQ(Q::CharHeight(*watched), watched->Canvas()->TextHeight("H"));
  EXPECT_EQ(designer.ModifiedCount(), 1);
  ExpectDialogFreed();
}

TEST_F(DesignTest, ChoosingAProportionalFontIsRefusedAndChangesNothing) {
  MakeWatched();
  AnswerDialogWith(SansFont);
  TFont before;
  before.Assign(*watched->Font());
  TQuindleFontProperty editor = FontEditorFor({watched.get()});

  // The runner answers with OK here, so the refusal happens after the dialog has closed and
  // reaches the caller as an exception from Edit.
  EXPECT_EQ(RaisedMessage<EQuindle>([&] { editor.Edit(); }), "Font must have the same width");

  EXPECT_TRUE(watched->Font()->SameAs(before));
  // The log also has no font change entry, so the control was never told of the refused font; it
  // was not set and then put back.
  EXPECT_EQ(events.Take(), std::vector<std::string>{"dialog"});  // no repaint request
  EXPECT_EQ(designer.ModifiedCount(), 0);
  ExpectDialogFreed();
}

TEST_F(DesignTest, DialogStartsFromTheControlsFontWithFixedPitchOnlyAddedToItsOptions) {
  MakeWatched();
  // The dialog is cancelled so that the control keeps its font and the recorded dialog font can
  // still be compared with it afterwards.
  AnswerDialogWith(std::nullopt);
  // The defaults are read from a fresh dialog instead of being written out here. The temporary is
  // destroyed at the end of this statement, so it does not add to the live dialog count checked
  // below.
  const TFontDialogOptions defaults = TFontDialog(nullptr).Options();
  // The dialog's own options are not empty, so replacing them would show.
  ASSERT_NE(defaults, 0u);
  // If the bit were already among the defaults, the comparison of options below would hold even if
  // the editor added nothing.
  ASSERT_EQ(defaults & FontDialogOptionBit(fdFixedPitchOnly), 0u);
  TQuindleFontProperty editor = FontEditorFor({watched.get()});

  editor.Edit();

  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Options, defaults | FontDialogOptionBit(fdFixedPitchOnly));
  EXPECT_TRUE(runs[0].Font->SameAs(*watched->Font()));
  EXPECT_EQ(runs[0].Font->Name(), "Fixedsys");
  EXPECT_EQ(runs[0].Owner, Application());
  EXPECT_EQ(runs[0].LiveDialogs, dialogsBefore + 1);
  ExpectDialogFreed();
}

TEST_F(DesignTest, EditingAComponentOfAnotherClassRaisesTheCastError) {
  TComponent component(nullptr);
  TCustomQuindle ancestor(nullptr);
  TFont font;
  struct Case {
    const char* name;
    // TPersistent is the common base that lets the table hold components, a control and a font
    // alike.
    TPersistent* component;
  } cases[] = {
      {"a plain component", &component},
      {"the ancestor control class", &ancestor},
      {"a font", &font},
  };
  // The runner is installed although it must not be used: it would record a dialog if one were
  // run, so an empty runs list shows that the cast fails before that point.
  AnswerDialogWith(MonoFont);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQuindleFontProperty editor = FontEditorFor({c.component});
    EXPECT_EQ(RaisedMessage<EInvalidCast>([&] { editor.Edit(); }), "Invalid class typecast");
  }
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(designer.ModifiedCount(), 0);
  ExpectDialogFreed();
}

TEST_F(DesignTest, FontDialogKeepsItsFontWhenCancelledAndTakesTheChoiceOnOk) {
  TFontDialog dialog(nullptr);
  dialog.Font()->SetName(MonoFont);

  AnswerDialogWith(std::nullopt);
  // The runner has already written another name and height into chosen by the time it returns
  // false, so Execute must keep those away from the dialog's own font until the answer is OK.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Font()->Name(), MonoFont);

  AnswerDialogWith(SansFont);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Font()->Name(), SansFont);
  EXPECT_EQ(dialog.Font()->Height(), -20);
}

// ---- the package's resources -----------------------------------------------------------------

uint32_t LittleEndian(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  // Reads from the highest byte down, so each step moves the earlier bytes up by eight bits. The
  // two bytes 18 00 in hex give 0 first and then 0x18, which is 24. The cast to uint8_t keeps a
  // char of 0x80 or more from being sign-extended, and at() throws if the field lies outside the
  // data. The result holds at most four bytes.
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

TEST_F(DesignTest, PaletteBitmapResourceIs24By24With16Colours) {
  RegisterPackageResources();

  const TResource* resource = FindResource("TQUINDLE");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->Type, rtBitmap);
  const std::string& bmp = resource->Bytes;
  // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together. The
  // ASSERT stops the test before the fields below are read from a shorter string.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(LittleEndian(bmp, 2, 4), bmp.size());
  EXPECT_EQ(LittleEndian(bmp, 18, 4), 24u);  // width
  EXPECT_EQ(LittleEndian(bmp, 22, 4), 24u);  // height
  EXPECT_EQ(LittleEndian(bmp, 28, 2), 4u);   // bits per pixel
  EXPECT_EQ(LittleEndian(bmp, 30, 4), 0u);   // uncompressed
  EXPECT_EQ(LittleEndian(bmp, 46, 4), 16u);  // colours used

  const TPaletteBitmap bitmap = DecodePaletteBitmap(bmp);
  EXPECT_EQ(bitmap.Width, 24);
  EXPECT_EQ(bitmap.Height, 24);
  EXPECT_EQ(bitmap.Colors.size(), 16u);
  // The palette shows the bottom-left colour as transparent: it is the silver around the frame.
  EXPECT_EQ(bitmap.Colors[bitmap.PixelAt(0, 23)], 0xC0C0C0u);
  // PixelAt gives an index into the colour table, not a colour, so each pixel check needs this
  // second lookup. Rows count from the top: row 23 above is the bottom one.
  EXPECT_EQ(bitmap.Colors[bitmap.PixelAt(1, 1)], 0x000000u);
}

TEST_F(DesignTest, PackageIconResourceIsOne16By16Icon) {
  RegisterPackageResources();

  const TResource* resource = FindResource("QuindlePackage");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->Type, rtIcon);
  const std::string& ico = resource->Bytes;
  // The icon directory takes 6 bytes and its single entry 16, so the image can start at 22; its
  // own header takes another 40.
  ASSERT_GE(ico.size(), 22u + 40u);
  EXPECT_EQ(LittleEndian(ico, 0, 2), 0u);
  EXPECT_EQ(LittleEndian(ico, 2, 2), 1u);  // an icon
  EXPECT_EQ(LittleEndian(ico, 4, 2), 1u);  // one image
  EXPECT_EQ(LittleEndian(ico, 6, 1), 16u);
  EXPECT_EQ(LittleEndian(ico, 7, 1), 16u);
  // The entry gives the image's size and position. The size expected at the end is 40 + 64 + 128 +
  // 64 = 296 bytes: header, 16 colours of 4 bytes, 16 colour rows, and 16 mask rows whose 2 bytes
  // of bits are padded to 4.
  const uint32_t size = LittleEndian(ico, 14, 4);
  const uint32_t offset = LittleEndian(ico, 18, 4);
  // The image must end exactly where the resource does, with no bytes missing or left over.
  EXPECT_EQ(offset + size, ico.size());
  EXPECT_EQ(LittleEndian(ico, offset + 8, 4), 32u);  // colour rows and mask rows
  // 16 colours, 8 bytes per colour row, 4 per mask row.
  EXPECT_EQ(size, 40u + 64u + 16u * 8u + 16u * 4u);
}

TEST_F(DesignTest, UnregisteringThePackageResourcesRemovesThem) {
  RegisterPackageResources();
  UnregisterPackageResources();

  EXPECT_EQ(FindResource("TQUINDLE"), nullptr);
  EXPECT_EQ(FindResource("QUINDLEPACKAGE"), nullptr);
}

TEST_F(DesignTest, BitmapReaderRefusesDamagedBitmaps) {
  const std::string good = QuindlePaletteBitmap();
  // Overwrites bytes in place and keeps the length, so each case differs from the good bitmap in
  // one field only. For example, with(28, two bytes) keeps bytes 0 to 27, replaces 28 and 29 and
  // goes on from 30.
  auto with = [&](size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
  struct Case {
    const char* name;
    // Replacements containing zero bytes are built with an explicit length, because a plain C
    // string would end at the first zero. The colour count case writes hex 11, which is 17, one
    // more than the 16 colours that 4 bits can index.
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "Bitmap has no BMP header"},
      {"another signature", with(0, "XY"), "Bitmap has no BMP header"},
      {"24 bits per pixel", with(28, std::string("\x18\x00", 2)), "Bitmap is not 1, 4 or 8 bits per pixel"},
      {"run-length compressed", with(30, std::string("\x02\x00\x00\x00", 4)), "Bitmap is compressed"},
      {"zero width", with(18, std::string(4, '\0')), "Bitmap size is invalid"},
      {"more colours than 4 bits hold", with(46, std::string("\x11\x00\x00\x00", 4)), "Bitmap colour table is too long"},
      {"last row cut off", good.substr(0, good.size() - 1), "Bitmap pixels are truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage<EInvalidGraphic>([&] { DecodePaletteBitmap(c.bytes); }), c.message);
  }
}

TEST_F(DesignTest, BitmapWriterAndReaderKeepEveryPixel) {
  TPaletteBitmap bitmap;
  // Five pixels of 4 bits need 20 bits, so a row takes 3 bytes and is padded to the 4-byte
  // boundary that BMP rows require.
  bitmap.Width = 5;  // an odd width leaves half a byte and padding in every row
  bitmap.Height = 3;
  // Only 4 of the 16 possible colours are given, so the table must come back with 4 entries and
  // not filled up to 16. Pure red and pure blue would change places if just one of the two
  // functions swapped the byte order.
  bitmap.Colors = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // The three rows differ from each other and none reads the same backwards, so a flipped or
  // mirrored result would not compare equal.
  bitmap.Pixels = {0, 1, 2, 3, 0, 3, 2, 1, 0, 3, 1, 1, 2, 2, 3};

  const TPaletteBitmap back = DecodePaletteBitmap(EncodePaletteBitmap4(bitmap));

  EXPECT_EQ(back.Width, 5);
  EXPECT_EQ(back.Height, 3);
  // The test never sets this on the bitmap it encodes; the reader has to take it from the header.
  EXPECT_EQ(back.BitsPerPixel, 4);
  EXPECT_EQ(back.Colors, bitmap.Colors);
  EXPECT_EQ(back.Pixels, bitmap.Pixels);
}

}  // namespace
