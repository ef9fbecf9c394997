// SPDX-License-Identifier: MIT
// Reading .ksy text with yaml-cpp into TDefinition. Every map's keys are checked against the ones
// supported; user types are resolved once all are read, so a field may name a type defined later.
#include "KsyDefinition.h"

#include "StructureError.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace quindle::structures {

// Turns YAML text into a tree of type definitions with their fields, instances and enums, and
// refuses what it does not support. ReadKsy loads the YAML, ReadType descends through the nested
// types and hands their fields to ParseField, and Resolve then ties type names to definitions.
// Default endianness and encoding are passed down by value, so a nested type inherits them and
// changes them only for itself and the types inside it. A dotted path goes along so that errors
// can tell where they arose. Names are looked up from a type outwards through its parents.
const TTypeDef* TTypeDef::FindType(const std::string& name) const {
  for (const TTypeDef* t = this; t; t = t->Parent) {
    if (const auto it = t->Types.find(name); it != t->Types.end()) return it->second.get();
  }
  return nullptr;
}

// The search starts in this type, so an inner enum hides an outer one of the same name. Null means
// that no level has it.
const TEnumDef* TTypeDef::FindEnum(const std::string& name) const {
  for (const TTypeDef* t = this; t; t = t->Parent) {
    if (const auto it = t->Enums.find(name); it != t->Enums.end()) return &it->second;
  }
  return nullptr;
}

namespace {

// The path is empty at the top level, where the message then stands alone.
[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw TStructureError(path.empty() ? why : path + ": " + why);
}

std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Refuses any key outside the allowed ones, naming it and where it is.
void CheckKeys(const YAML::Node& map, const std::string& path, std::initializer_list<const char*> allowed) {
  // Callers count on this test: after CheckKeys returns, they look keys up in the node without
  // asking again whether it is a map.
  if (!map.IsMap()) Fail(path, "expected a map");
  for (const auto& entry : map) {
    const std::string key = entry.first.Scalar();
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
      Fail(Join(path, key), "unsupported key '" + key + "'");
  }
}

std::string Scalar(const YAML::Node& node, const std::string& path) {
  if (!node.IsScalar()) Fail(path, "expected a single value");
  return node.Scalar();
}

// Reads an optional sign, then an optional base prefix, then digits, so -0x10 gives -16 and 1_000
// gives 1000. Returns nullopt when there are no digits, when something follows them or when the
// number exceeds 64 bits, and leaves the message to the caller.
std::optional<int64_t> ParseInt(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.erase(0, 1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && std::strchr("xXbBoO", text[1])) {
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
    base = b == 'x' ? 16 : b == 'b' ? 2 : 8;
    text.erase(0, 2);
  }
  uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  // Negating the unsigned value wraps and so reaches the smallest integer too. Large unsigned
  // values are reinterpreted: 0xFFFFFFFFFFFFFFFF becomes -1.
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// Takes just these two spellings; other YAML forms such as yes or True are refused.
bool ParseBool(const YAML::Node& node, const std::string& path) {
  const std::string v = Scalar(node, path);
  if (v == "true") return true;
  if (v == "false") return false;
  Fail(path, "expected true or false, found '" + v + "'");
}

TExpression ParseExpression(const YAML::Node& node, const std::string& path) {
  const std::string text = Scalar(node, path);
  try {
    return TExpression::Parse(text);
  } catch (const TStructureError& e) {
    // The message of the expression parser tells the column within the expression; the path added
    // here tells which key holds it.
    Fail(path, e.what());
  }
}

// Case, hyphens and underscores do not count: utf_8 becomes UTF8 and is returned as UTF-8.
std::string CanonicalEncoding(const std::string& name, const std::string& path) {
  std::string up;
  for (char c : name) {
    if (c != '-' && c != '_') up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (up == "UTF8") return "UTF-8";
  if (up == "ASCII" || up == "USASCII") return "ASCII";
  if (up == "ISO88591" || up == "LATIN1") return "ISO-8859-1";
  Fail(path, "unsupported encoding '" + name + "' (UTF-8, ASCII and ISO-8859-1 are)");
}

// What meta sets for the fields below it. An unset BigEndian is no error until a number of several
// bytes without a suffix needs it.
struct TDefaults {
  std::optional<bool> BigEndian;
  std::string Encoding;
};

std::vector<uint8_t> ParseContents(const YAML::Node& node, const std::string& path) {
  std::vector<uint8_t> bytes;
  // yaml-cpp gives a quoted scalar the tag "!", which tells text from numbers: in a list, a plain
  // 1 adds the byte 1, while a quoted "1" adds the character, byte 49.
  auto add = [&](const YAML::Node& item, const std::string& at) {
    const std::string s = Scalar(item, at);
    // A number is one byte; anything else is its characters.
    if (const auto v = ParseInt(s); v && item.Tag() != "!") {
      if (*v < 0 || *v > 255) Fail(at, "a byte must be 0 to 255, not " + s);
      bytes.push_back(static_cast<uint8_t>(*v));
      return;
    }
    bytes.insert(bytes.end(), s.begin(), s.end());
  };
  if (node.IsSequence()) {
    for (size_t i = 0; i < node.size(); ++i) add(node[i], path + "[" + std::to_string(i) + "]");
  } else {
    // A value outside a list is text even if it looks like a number: 12 gives the two bytes 49 and
    // 50.
    const std::string s = Scalar(node, path);
    bytes.assign(s.begin(), s.end());
  }
  if (bytes.empty()) Fail(path, "contents must not be empty");
  return bytes;
}

// Tries strings first, then numbers, and takes what remains as the name of a user type. Whether
// that type exists is left to Resolve.
void ParseTypeName(TFieldDef& f, const std::string& type, const TDefaults& defaults, const std::string& path) {
  if (type == "str" || type == "strz") {
    f.Kind = TFieldKind::String;
    if (type == "strz") f.Terminator = 0;
    return;
  }
  // u4, s2be, f8le...: a number type is two characters, with an optional endianness suffix.
  const std::string base = type.substr(0, 2);
  const std::string suffix = type.size() > 2 ? type.substr(2) : "";
  // The size is tested before base[1] is read, so a one-letter type name does not count as a
  // number.
  const bool intType = (base[0] == 'u' || base[0] == 's') && base.size() == 2 && std::strchr("1248", base[1]);
  const bool floatType = base == "f4" || base == "f8";
  // Only these suffixes make a number: u4be is a big-endian integer of four bytes, while u4x goes
  // on as a user type.
  const bool number = (intType || floatType) && (suffix.empty() || suffix == "le" || suffix == "be");
  std::optional<bool> big;
  if (number && !suffix.empty()) big = suffix == "be";
  if (!number) {
    // A b followed only by digits, such as b12, is refused here by name; block contains other
    // letters and passes as a user type, and so does b alone.
    const bool bitType = type.size() >= 2 && type[0] == 'b' &&
                         type.find_first_not_of("0123456789", 1) == std::string::npos;
    if (bitType) Fail(path, "unsupported type '" + type + "'");
    f.Kind = TFieldKind::User;
    f.TypeName = type;
    return;
  }
  f.Kind = intType ? TFieldKind::Int : TFieldKind::Float;
  f.Signed = base[0] == 's';
  f.Width = base[1] - '0';
  if (f.Width == 1) {
    if (big) Fail(path, "type '" + type + "' is one byte: it takes no le/be suffix");
    return;
  }
  // A suffix on the type wins over the default from meta.
  if (!big) big = defaults.BigEndian;
  if (!big) Fail(path, "type '" + type + "' needs an endianness: add meta.endian or write " + type + "le or " + type + "be");
  f.BigEndian = *big;
}

// Reads the keys into f first and checks most combinations at the end, when all of them are known.
// An instance has its name as the key in the map, so its Id is left for ReadType to set.
TFieldDef ParseField(const YAML::Node& node, const std::string& path, const TDefaults& defaults, bool instance) {
  if (instance) {
    CheckKeys(node, path, {"type", "size", "size-eos", "terminator", "include", "consume", "eos-error", "encoding",
                           "contents", "repeat", "repeat-expr", "repeat-until", "if", "enum", "doc", "doc-ref", "pos",
                           "value"});
  } else {
    CheckKeys(node, path, {"id", "type", "size", "size-eos", "terminator", "include", "consume", "eos-error",
                           "encoding", "contents", "repeat", "repeat-expr", "repeat-until", "if", "enum", "doc",
                           "doc-ref"});
  }
  TFieldDef f;
  f.Path = path;
  if (!instance) {
    if (!node["id"]) Fail(path, "a field needs an id");
    f.Id = Scalar(node["id"], Join(path, "id"));
  }
  if (const auto t = node["type"]) {
    // Tested before Scalar, which would only say that a single value was expected.
    if (t.IsMap()) Fail(Join(path, "type"), "unsupported key 'type' as a switch (switch-on)");
    ParseTypeName(f, Scalar(t, Join(path, "type")), defaults, Join(path, "type"));
  }
  if (const auto v = node["size"]) f.Size = ParseExpression(v, Join(path, "size"));
  if (const auto v = node["size-eos"]) f.SizeEos = ParseBool(v, Join(path, "size-eos"));
  // Read after the type, so an explicit terminator replaces the zero that strz sets.
  if (const auto v = node["terminator"]) {
    const auto t = ParseInt(Scalar(v, Join(path, "terminator")));
    if (!t || *t < 0 || *t > 255) Fail(Join(path, "terminator"), "a terminator is a byte, 0 to 255");
    f.Terminator = static_cast<int>(*t);
  }
  if (const auto v = node["include"]) f.Include = ParseBool(v, Join(path, "include"));
  if (const auto v = node["consume"]) f.Consume = ParseBool(v, Join(path, "consume"));
  if (const auto v = node["eos-error"]) f.EosError = ParseBool(v, Join(path, "eos-error"));
  // Comes before the enum check, so a field with contents has the kind Bytes by then and is
  // refused an enum.
  if (const auto v = node["contents"]) {
    if (node["type"]) Fail(Join(path, "contents"), "contents takes no type");
    f.Contents = ParseContents(v, Join(path, "contents"));
    f.Kind = TFieldKind::Bytes;
  }
  if (const auto v = node["if"]) f.If = ParseExpression(v, Join(path, "if"));
  if (const auto v = node["enum"]) {
    if (f.Kind != TFieldKind::Int) Fail(Join(path, "enum"), "only an integer field takes an enum");
    f.EnumName = Scalar(v, Join(path, "enum"));
  }
  if (const auto v = node["repeat"]) {
    const std::string r = Scalar(v, Join(path, "repeat"));
    // Null stands both for eos, which needs no second key, and for an unknown word, which the
    // chain below refuses.
    const char* key = r == "expr" ? "repeat-expr" : r == "until" ? "repeat-until" : nullptr;
    if (r == "eos") f.Repeat = TRepeat::Eos;
    else if (key) f.Repeat = r == "expr" ? TRepeat::Expr : TRepeat::Until;
    else Fail(Join(path, "repeat"), "repeat is expr, eos or until, not '" + r + "'");
    if (key && !node[key]) Fail(path, std::string("repeat: ") + r + " needs " + key);
    if (key) f.RepeatExpr = ParseExpression(node[key], Join(path, key));
  } else if (node["repeat-expr"] || node["repeat-until"]) {
    // Without this, a count or condition lacking its repeat would be ignored silently.
    Fail(path, std::string(node["repeat-expr"] ? "repeat-expr" : "repeat-until") + " needs repeat");
  }
  if (instance) {
    if (const auto v = node["pos"]) f.Pos = ParseExpression(v, Join(path, "pos"));
    if (const auto v = node["value"]) f.Value = ParseExpression(v, Join(path, "value"));
    // An instance is either read at a position or computed, so exactly one of the two keys must be
    // there.
    if (!f.Value && !f.Pos) Fail(path, "an instance needs pos or value");
    if (f.Value && f.Pos) Fail(path, "an instance takes pos or value, not both");
  }
  if (f.Kind == TFieldKind::String) {
    // The field's own encoding wins over the inherited one. An error about the name points to the
    // key encoding if the field has it, otherwise to type.
    std::string enc = defaults.Encoding;
    if (const auto v = node["encoding"]) enc = Scalar(v, Join(path, "encoding"));
    if (enc.empty()) Fail(path, "a string needs an encoding: add meta.encoding or encoding");
    f.Encoding = CanonicalEncoding(enc, Join(path, node["encoding"] ? "encoding" : "type"));
  } else if (node["encoding"]) {
    Fail(Join(path, "encoding"), "only a string takes an encoding");
  }
  // These kinds know their length from the type or the contents, so a second statement of it is
  // refused.
  const bool fixed = f.Kind == TFieldKind::Int || f.Kind == TFieldKind::Float || f.Contents;
  if (fixed && (f.Size || f.SizeEos || f.Terminator))
    Fail(path, "a field of fixed size takes no size, size-eos or terminator");
  if (f.Size && f.SizeEos) Fail(path, "size and size-eos exclude each other");
  const bool sized = f.Size || f.SizeEos || f.Terminator;
  // A string or byte field must say where it ends: type str alone fails here, while str with a
  // size passes. A computed instance reads no bytes, and a user type's length can follow from its
  // own fields.
  if (!f.Value && !fixed && f.Kind != TFieldKind::User && !sized)
    Fail(path, "needs size, size-eos or terminator (or a type)");
  if (f.Kind == TFieldKind::User && f.Terminator) Fail(Join(path, "terminator"), "unsupported key 'terminator' on a user type");
  return f;
}

// Works on its own copy of the defaults, so keys that are absent keep the inherited values. Other
// permitted keys, such as title and license, are accepted and not used. The id is null for nested
// types.
TDefaults ReadMeta(const YAML::Node& meta, const std::string& path, TDefaults defaults, std::string* id) {
  CheckKeys(meta, path, {"id", "title", "application", "file-extension", "xref", "license", "ks-version", "endian",
                         "encoding", "tags", "doc", "ks-debug", "ks-opaque-types"});
  if (const auto v = meta["endian"]) {
    const std::string e = Scalar(v, Join(path, "endian"));
    if (e != "le" && e != "be") Fail(Join(path, "endian"), "endian is le or be, not '" + e + "'");
    defaults.BigEndian = e == "be";
  }
  if (const auto v = meta["encoding"]) defaults.Encoding = Scalar(v, Join(path, "encoding"));
  if (id && meta["id"]) *id = Scalar(meta["id"], Join(path, "id"));
  return defaults;
}

void ReadEnums(TTypeDef& type, const YAML::Node& enums, const std::string& path) {
  if (!enums.IsMap()) Fail(path, "expected a map of enums");
  for (const auto& e : enums) {
    const std::string name = e.first.Scalar();
    const std::string at = Join(path, name);
    if (!e.second.IsMap()) Fail(at, "expected a map of numbers to names");
    // Filled in both directions, number to label and label to number. If two numbers share a
    // label, Names keeps both and Values the one read last.
    TEnumDef& def = type.Enums[name];
    for (const auto& item : e.second) {
      const auto number = ParseInt(item.first.Scalar());
      const std::string itemPath = Join(at, item.first.Scalar());
      if (!number) Fail(itemPath, "an enum key must be an integer");
      std::string label;
      // A label is given either directly or as the id of a map that may also carry documentation.
      if (item.second.IsMap()) {
        CheckKeys(item.second, itemPath, {"id", "doc", "doc-ref", "orig-id"});
        label = Scalar(item.second["id"], Join(itemPath, "id"));
      } else {
        label = Scalar(item.second, itemPath);
      }
      def.Names[*number] = label;
      def.Values[label] = *number;
    }
  }
}

void ReadType(TTypeDef& type, const YAML::Node& node, const std::string& path, TDefaults defaults, bool root,
              int depth) {
  // The root has depth 0. The limit bounds this recursion and also the one in Resolve, which walks
  // the same tree.
  if (depth > 32) Fail(path, "types nested deeper than 32 levels");
  CheckKeys(node, path, {"meta", "seq", "types", "instances", "enums", "doc", "doc-ref"});
  if (const auto meta = node["meta"]) {
    std::string id;
    // Must come before the fields and subtypes, which take the defaults as they stand. Since keys
    // are looked up by name, meta may stand anywhere in the text.
    defaults = ReadMeta(meta, Join(path, "meta"), defaults, root ? &id : nullptr);
    if (root && !id.empty()) type.Name = id;
  }
  if (const auto seq = node["seq"]) {
    if (!seq.IsSequence()) Fail(Join(path, "seq"), "expected a list of fields");
    std::set<std::string> ids;
    for (size_t i = 0; i < seq.size(); ++i) {
      TFieldDef f = ParseField(seq[i], Join(path, "seq") + "[" + std::to_string(i) + "]", defaults, false);
      if (!ids.insert(f.Id).second) Fail(f.Path, "a second field named '" + f.Id + "'");
      type.Seq.push_back(std::move(f));
    }
  }
  if (const auto inst = node["instances"]) {
    if (!inst.IsMap()) Fail(Join(path, "instances"), "expected a map of instances");
    for (const auto& entry : inst) {
      TFieldDef f = ParseField(entry.second, Join(Join(path, "instances"), entry.first.Scalar()), defaults, true);
      f.Id = entry.first.Scalar();
      type.Instances.push_back(std::move(f));
    }
  }
  if (const auto enums = node["enums"]) ReadEnums(type, enums, Join(path, "enums"));
  if (const auto types = node["types"]) {
    if (!types.IsMap()) Fail(Join(path, "types"), "expected a map of types");
    for (const auto& entry : types) {
      const std::string name = entry.first.Scalar();
      auto sub = std::make_unique<TTypeDef>();
      sub->Name = name;
      // The pointer stays valid because the types live on the heap: moving sub into the map moves
      // the owner, not the object.
      sub->Parent = &type;
      ReadType(*sub, entry.second, Join(Join(path, "types"), name), defaults, false, depth + 1);
      type.Types[name] = std::move(sub);
    }
  }
}

// Looks names up from the type that holds the field, so the nearest definition wins. The type is
// stored as a pointer into the tree, which must therefore outlive its use; the enum is only
// checked to exist.
void Resolve(TTypeDef& type) {
  auto resolve = [&](TFieldDef& f) {
    if (f.Kind == TFieldKind::User) {
      f.Type = type.FindType(f.TypeName);
      if (!f.Type) Fail(f.Path + ".type", "no type named '" + f.TypeName + "'");
    }
    if (!f.EnumName.empty() && !type.FindEnum(f.EnumName)) Fail(f.Path + ".enum", "no enum named '" + f.EnumName + "'");
  };
  for (TFieldDef& f : type.Seq) resolve(f);
  for (TFieldDef& f : type.Instances) resolve(f);
  for (auto& [name, sub] : type.Types) Resolve(*sub);
}

}  // namespace

TDefinition ReadKsy(const std::string& text) {
  YAML::Node doc;
  try {
    doc = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    // yaml-cpp counts lines from zero.
    throw TStructureError("not YAML: " + e.msg + " at line " + std::to_string(e.mark.line + 1));
  }
  // Also catches empty text, which loads as a null node.
  if (!doc.IsMap()) throw TStructureError("a definition is a map with meta and seq");
  TDefinition def;
  def.Root = std::make_unique<TTypeDef>();
  // Stays unless the id in meta replaces it.
  def.Root->Name = "root";
  try {
    ReadType(*def.Root, doc, "", {}, true, 0);
  } catch (const YAML::Exception& e) {
    throw TStructureError("cannot read the definition: " + e.msg);
  }
  Resolve(*def.Root);
  return def;
}

TDefinition ReadKsyFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw TStructureError("cannot open '" + fileName + "'");
  std::ostringstream text;
  // For an empty file this sets the fail state of text, but str() still gives an empty string,
  // which ReadKsy refuses.
  text << in.rdbuf();
  try {
    return ReadKsy(text.str());
  } catch (const TStructureError& e) {
    // Puts the file name before the message, since ReadKsy knows only the text.
    throw TStructureError(fileName + ": " + e.what());
  }
}

}  // namespace quindle::structures
