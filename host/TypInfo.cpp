// SPDX-License-Identifier: MIT
// Published properties and form files: the property lists of the classes, the text form that
// stores the values that differ from their defaults, the reader that sets them back, and the
// registry of classes a form file may create.
#include "host/TypInfo.h"

#include "host/Classes.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

namespace quindle::host {

namespace {

// A function-local static is built on first use, so classes can be registered even while other
// statics are still being initialised.
std::map<std::string, const TClassInfo*>& Registry() {
  static std::map<std::string, const TClassInfo*> classes;
  return classes;
}

// Text as the form file shows it: printable runs quoted (quotes doubled), other bytes as #n.
std::string Quote(const std::string& text) {
  // Text without bytes would otherwise give nothing after the equals sign. For the rest, open
  // tells whether a quoted run is under way: it's followed by a line feed becomes 'it''s'#10, the
  // run being closed before the # code.
  if (text.empty()) return "''";
  std::string out;
  bool open = false;
  for (char ch : text) {
    // Through unsigned char, bytes from 128 up become #128 to #255 instead of negative numbers.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      if (!open) out += '\'';
      open = true;
      if (c == '\'') out += '\'';
      out += ch;
      continue;
    }
    if (open) out += '\'';
    open = false;
    out += '#' + std::to_string(c);
  }
  if (open) out += '\'';
  return out;
}

std::string FormatOrdinal(const TPropInfo& prop, int64_t value) {
  switch (prop.Kind) {
    case TPropKind::Boolean:
      return value ? "True" : "False";
    case TPropKind::Enum:
      if (value >= 0 && value < static_cast<int64_t>(prop.EnumNames.size())) return prop.EnumNames[value];
      return std::to_string(value);
    case TPropKind::Set: {
      std::string out = "[";
      // Element i is bit i, so the value 5 with the names A, B, C gives "[A, C]". The limit of 63
      // keeps the shift clear of the sign bit.
      for (size_t i = 0; i < prop.EnumNames.size() && i < 63; ++i) {
        if ((value & (int64_t{1} << i)) == 0) continue;
        // More than the opening bracket in out means that an element already stands there, so a
        // comma is due.
        if (out.size() > 1) out += ", ";
        out += prop.EnumNames[i];
      }
      return out + "]";
    }
    default:
      return std::to_string(value);
  }
}

void WriteProperties(std::ostream& out, TPersistent& object, const std::string& prefix) {
  for (const TPropInfo& prop : PublishedProperties(object)) {
    if (!prop.Stored || prop.Kind == TPropKind::Event) continue;
    const std::string name = prefix + prop.Name;
    if (prop.Kind == TPropKind::Class) {
      if (!prop.GetObject) continue;
      // Sub-objects are flattened by recursion: for a property Font, the prefix "Font." turns its
      // Size into the line "Font.Size = ...". A null sub-object writes no lines.
      if (TPersistent* sub = prop.GetObject(object)) WriteProperties(out, *sub, name + ".");
      continue;
    }
    if (prop.Kind == TPropKind::String) {
      if (!prop.GetString) continue;
      const std::string value = prop.GetString(object);
      if (prop.HasStringDefault && value == prop.StringDefault) continue;
      out << "  " << name << " = " << Quote(value) << '\n';
      continue;
    }
    if (!prop.Get) continue;
    const int64_t value = prop.Get(object);
    // The default is compared as an ordinal, before formatting, so it must be the number that Get
    // returns and not its text.
    if (prop.HasDefault && value == prop.Default) continue;
    out << "  " << name << " = " << FormatOrdinal(prop, value) << '\n';
  }
}

// ---- reading -------------------------------------------------------------------------------------

struct TFormReader {
  std::vector<std::string> Lines;
  size_t Index = 0;  // next line

  // Names the line read last (the first line when nothing could be read).
  [[noreturn]] void Fail(const std::string& reason) const {
    // Index is one past the line read last, which makes it that line's number counted from 1:
    // after Lines[4] was read it is 5.
    throw EReadError("Line " + std::to_string(Index == 0 ? 1 : Index) + ": " + reason);
  }

  static std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
  }

  // The next line that is not blank; false at the end of the text.
  bool Next(std::string& line) {
    while (Index < Lines.size()) {
      // Trimming drops the writer's indentation and also a carriage return that getline leaves at
      // the end of a line. Index moves on for blank lines too, so the numbers in messages match
      // the text.
      line = Trim(Lines[Index++]);
      if (!line.empty()) return true;
    }
    return false;
  }

  // "object Name: TClass" or "object TClass"; gives the name and the class name.
  void Header(std::string& name, std::string& className) {
    std::string line;
    if (!Next(line)) Fail("Object expected");
    // The line is already trimmed, so a bare "object" lacks the space and is refused here. A
    // header such as "object Name:" passes and fails below on its empty class name.
    if (line.rfind("object ", 0) != 0) Fail("Object expected");
    const std::string rest = Trim(line.substr(7));
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) {
      // Without a colon, name is left as the caller passed it, which is empty in both callers.
      className = rest;
    } else {
      name = Trim(rest.substr(0, colon));
      className = Trim(rest.substr(colon + 1));
    }
    if (className.empty()) Fail("Class name expected");
  }

  // The reverse of Quote: quoted runs and # codes follow each other directly, so 'it''s'#10 gives
  // it's and a line feed. A space between two runs is refused, while empty text gives an empty
  // string.
  std::string ParseString(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '\'') {
        ++i;
        while (true) {
          if (i >= text.size()) Fail("Unterminated string");
          if (text[i] == '\'') {
            // Two quotes in a row stand for one quote inside the run; a single one ends it.
            if (i + 1 < text.size() && text[i + 1] == '\'') {
              out += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          out += text[i++];
        }
      } else if (text[i] == '#') {
        ++i;
        int code = 0;
        const char* begin = text.data() + i;
        // Parsing stops at the first character that is not a digit, so in #10'abc' the code is 10
        // and the loop goes on at the quote. from_chars accepts a minus sign, hence the test for
        // negative codes.
        auto [end, ec] = std::from_chars(begin, text.data() + text.size(), code);
        if (ec != std::errc() || code < 0 || code > 255) Fail("Invalid character code");
        out += static_cast<char>(code);
        i += static_cast<size_t>(end - begin);
      } else {
        Fail("String expected");
      }
    }
    return out;
  }

  int64_t ParseInteger(const std::string& text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12px" stops early, empty text has no digits, and a
    // number too large for 64 bits sets ec. All three are refused.
    if (ec != std::errc() || end != text.data() + text.size()) Fail("Invalid integer value '" + text + "'");
    return value;
  }

  int64_t EnumValue(const TPropInfo& prop, const std::string& name) {
    // Names must match exactly, case included; the position in EnumNames is the ordinal, or the
    // bit number for a set.
    for (size_t i = 0; i < prop.EnumNames.size(); ++i)
      if (prop.EnumNames[i] == name) return static_cast<int64_t>(i);
    Fail("Invalid value '" + name + "' for property " + prop.Name);
  }

  int64_t ParseOrdinal(const TPropInfo& prop, const std::string& path, const std::string& text) {
    switch (prop.Kind) {
      case TPropKind::Boolean:
        if (text == "True") return 1;
        if (text == "False") return 0;
        Fail("Invalid value '" + text + "' for property " + prop.Name);
      case TPropKind::Enum:
        return EnumValue(prop, text);
      case TPropKind::Set: {
        // The length is tested first, since front and back need a character and the substr below
        // needs both brackets.
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') Fail("Set expected");
        int64_t bits = 0;
        std::stringstream items(text.substr(1, text.size() - 2));
        std::string item;
        while (std::getline(items, item, ',')) {
          item = Trim(item);
          // Lets "[]" read as the empty set. With the names A, B, C, "[A, C]" gives 1 | 4 = 5, and
          // a repeated element changes nothing.
          if (item.empty()) continue;
          bits |= int64_t{1} << EnumValue(prop, item);
        }
        return bits;
      }
      default: {
        // A value the writer would cut down, or one it cannot use, is refused.
        const int64_t value = ParseInteger(text);
        if (value < prop.Minimum || value > prop.Maximum)
          Fail("Integer value '" + text + "' out of range for property " + path);
        return value;
      }
    }
  }

  // Checks one property line and, when apply is set, hands its value to the writer.
  void Assign(TPersistent& root, const std::string& path, const std::string& text, bool apply) {
    // Walks the dotted path one name at a time: for "Font.Size" it finds Font, steps into the
    // object that GetObject returns, then looks up Size there. Only the last name may take a
    // value, and each name before it must be of Class kind.
    TPersistent* object = &root;
    size_t start = 0;
    while (true) {
      const size_t dot = path.find('.', start);
      const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      const TPropInfo* prop = FindPublishedProperty(*object, name);
      if (prop == nullptr || prop->Kind == TPropKind::Event) Fail("Property " + path + " does not exist");
      if (dot != std::string::npos) {
        if (prop->Kind != TPropKind::Class || !prop->GetObject) Fail("Property " + path + " does not exist");
        // Runs in the checking pass as well, so the getters of sub-objects are called on the real
        // component before anything is set.
        object = prop->GetObject(*object);
        if (object == nullptr) Fail("Property " + path + " does not exist");
        start = dot + 1;
        continue;
      }
      if (prop->Kind == TPropKind::Class) Fail("Property " + path + " is an object");
      if (prop->Kind == TPropKind::String) {
        if (!prop->SetString) Fail("Property " + path + " is read-only");
        // The text is parsed whether or not it is applied; this is how the checking pass finds a
        // bad value without calling a writer.
        const std::string value = ParseString(text);
        if (apply) prop->SetString(*object, value);
        return;
      }
      if (!prop->Set) Fail("Property " + path + " is read-only");
      const int64_t value = ParseOrdinal(*prop, path, text);
      if (apply) prop->Set(*object, value);
      return;
    }
  }

  // The property lines up to "end"; the header has been read.
  void Body(TComponent& component, bool apply) {
    std::string line;
    while (true) {
      if (!Next(line)) Fail("'end' expected");
      if (line == "end") return;
      // The first equals sign splits the line, so a string value may contain more of them: Caption
      // = 'a=b' keeps a=b whole.
      const size_t eq = line.find('=');
      if (eq == std::string::npos) Fail("'=' expected");
      const std::string path = Trim(line.substr(0, eq));
      const std::string value = Trim(line.substr(eq + 1));
      if (path.empty()) Fail("Property name expected");
      Assign(component, path, value, apply);
    }
  }

  // Every line is checked before the first is applied, so that a refused form changes nothing.
  // A writer that raises part-way still gets the component through Loaded, which leaves it
  // usable; the writer's error is the one reported.
  void Read(TComponent& component, const std::string& name) {
    // Both passes run over the same lines, so the place after the header is kept and restored
    // between them.
    const size_t bodyStart = Index;
    Body(component, false);
    Index = bodyStart;
    // Set only once the checking pass has succeeded, so a refused form leaves the component's
    // state flags as they were too.
    component.SetComponentStateFlag(csLoading | csReading, true);
    try {
      component.SetName(name);
      Body(component, true);
    } catch (...) {
      component.SetComponentStateFlag(csReading, false);
      // An error from Loaded is swallowed here so that the throw below passes on the one that came
      // from the writer.
      try {
        component.Loaded();
      } catch (...) {
      }
      component.SetComponentStateFlag(csLoading, false);
      throw;
    }
    // csReading goes before Loaded and csLoading after it, so an override of Loaded can still see
    // that the component is loading. The last call clears csLoading even when the override does
    // not call the base.
    component.SetComponentStateFlag(csReading, false);
    component.Loaded();
    component.SetComponentStateFlag(csLoading, false);
  }
};

// Takes the stream to its end. Text after the closing "end" is consumed but never looked at, so
// one stream serves one component.
TFormReader LoadLines(std::istream& in) {
  TFormReader reader;
  std::string line;
  while (std::getline(in, line)) reader.Lines.push_back(line);
  return reader;
}

}  // namespace

TPropInfo OrdinalProperty(std::string name, std::string typeName, TPropKind kind, std::vector<std::string> names,
                          bool hasDefault, int64_t defaultValue, std::function<int64_t(TPersistent&)> get,
                          std::function<void(TPersistent&, int64_t)> set) {
  TPropInfo info;
  info.Name = std::move(name);
  info.TypeName = std::move(typeName);
  info.Kind = kind;
  info.EnumNames = std::move(names);
  info.HasDefault = hasDefault;
  info.Default = defaultValue;
  info.Get = std::move(get);
  info.Set = std::move(set);
  return info;
}

// Takes and returns the record by value, so it can be wrapped around a call of OrdinalProperty.
// ParseOrdinal checks the bounds only for kinds other than Boolean, Enum and Set.
TPropInfo IntegerRange(TPropInfo info, int64_t minimum, int64_t maximum) {
  info.Minimum = minimum;
  info.Maximum = maximum;
  return info;
}

const std::vector<TPropInfo>& PublishedProperties(const TPersistent& object) {
  static const std::vector<TPropInfo> none;
  // The nearest class with a list wins and lists are not merged: a class with its own list must
  // repeat the inherited properties it wants published, while one without a list uses its
  // ancestor's.
  for (TClass c = object.ClassType(); c; c = c->Parent)
    if (c->Properties) return *c->Properties();
  return none;
}

const TPropInfo* FindPublishedProperty(const TPersistent& object, const std::string& name) {
  // The result points into the class's own list and is valid only as long as that list is
  // unchanged. Case matters, and the first of two equal names is found.
  for (const TPropInfo& prop : PublishedProperties(object))
    if (prop.Name == name) return &prop;
  return nullptr;
}

void WriteComponent(std::ostream& out, TComponent& component) {
  out << "object ";
  if (!component.Name().empty()) out << component.Name() << ": ";
  out << component.ClassName() << '\n';
  // Only properties are written; components that this one owns do not appear unless a Class
  // property leads to them.
  WriteProperties(out, component, "");
  out << "end\n";
}

void ReadComponent(std::istream& in, TComponent& component) {
  TFormReader reader = LoadLines(in);
  std::string name, className;
  reader.Header(name, className);
  // The names must be equal, so a form stored for a descendant or an ancestor class is refused as
  // well, before the component is touched.
  if (className != component.ClassName())
    reader.Fail("Class " + className + " does not match " + component.ClassName());
  reader.Read(component, name);
}

TComponent* ReadNewComponent(std::istream& in, TComponent* owner) {
  TFormReader reader = LoadLines(in);
  std::string name, className;
  reader.Header(name, className);
  const TClassInfo* cls = FindClass(className);
  // A class can be registered without a Create function, as the record of TPersistent has none; it
  // is then reported like an unknown class.
  if (cls == nullptr || cls->Create == nullptr) reader.Fail("Class " + className + " not found");
  TComponent* component = cls->Create(owner);
  try {
    reader.Read(*component, name);
  } catch (...) {
    // The destructor also takes the component off its owner's list, so after a failed read the
    // owner holds no trace of it. On success the owner, if there is one, will destroy it;
    // otherwise the caller must.
    delete component;
    throw;
  }
  return component;
}

// Keeps the address of the record, which must therefore outlive the registry's use, as the static
// records from StaticClass do. A second class of the same name replaces the first.
void RegisterClass(const TClassInfo& cls) { Registry()[cls.Name] = &cls; }

const TClassInfo* FindClass(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace quindle::host
