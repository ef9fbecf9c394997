// SPDX-License-Identifier: MIT
// The parser: objects (a node, its type, its parent and the stream it reads from) made as the
// sequence is read; instances parsed after the sequence, or earlier when an expression needs them.
// A field with a size reads its type from a substream of that size.
#include "StructureParser.h"

#include "StructureError.h"

#include <cstring>
#include <deque>
#include <map>
#include <set>

namespace quindle::structures {

namespace {

// Sixteen digits, the "0x" and the end mark take 19 characters, so the buffer holds the largest
// 64-bit value.
std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Bytes 0x50 and 0x4B give "50 4B"; for n of 0 the text is empty and p is not read.
std::string HexBytes(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    if (i) out += ' ';
    out += buf;
  }
  return out;
}

// An error that already names its field and offset, passed on unchanged by the callers.
struct TLocatedError : TStructureError {
  using TStructureError::TStructureError;
};

// A window on the data. Pos counts from the window's start, not the data's: with Base 0x40 and Pos
// 3, At() is 0x43. Pos must stay at or below Size, or Left() wraps round to a huge number and Need
// lets everything through.
struct TStream {
  uint64_t Base = 0;  // where the stream starts in the data
  uint64_t Size = 0;
  uint64_t Pos = 0;
  uint64_t Left() const { return Size - Pos; }
  uint64_t At() const { return Base + Pos; }
};

// What the parser knows of a structure besides its node in the tree. Parent is the object whose
// field is being read, which need not be of the type that Type is nested in. Io is a copy of its
// own, so its Pos moves independently of the parent's.
struct TObject {
  TNode* Node = nullptr;
  const TTypeDef* Type = nullptr;
  TObject* Parent = nullptr;
  TStream Io;
  std::string Path;  // dotted from the root, empty for the root
  // Instances now being parsed, known by the address of their definition, so the definition must
  // not change or move during a run.
  std::set<const TFieldDef*> InProgress;
};

// TScope and TRun need each other: evaluating a name can parse an instance, and parsing evaluates
// expressions.
class TRun;

// Answers an expression's names from the point of view of one object. Its errors carry no path or
// offset; the Located call around the evaluation adds them.
class TScope : public TExprContext {
 public:
  // last and index are passed for a repeat-until condition; elsewhere nullptr and -1 mark '_' and
  // '_index' as unknown.
  TScope(TRun& run, TObject& obj, const TNode* last = nullptr, int64_t index = -1)
      : FRun(run), FObj(obj), FLast(last), FIndex(index) {}
  TValue Name(const std::string& name) override;
  TValue Member(const TValue& of, const std::string& name) override;
  TValue Index(const TValue& of, int64_t index) override;
  int64_t EnumValue(const std::vector<std::string>& path) override;

 private:
  TRun& FRun;
  TObject& FObj;
  const TNode* FLast;
  int64_t FIndex;
};

// The state of one parse: the objects made so far and the running counts of nodes, bytes and
// depth. The counts are not reset, so each parse takes a new TRun.
class TRun {
 public:
  TRun(const TByteReader& reader, const TLimits& limits) : FReader(reader), FLimits(limits) {}

  std::unique_ptr<TNode> Parse(const TDefinition& def) {
    auto root = std::make_unique<TNode>();
    root->Name = def.Root->Name;
    root->Type = def.Root->Name;
    root->Size = FReader.Size();
    FNodes = 1;
    TObject& obj = NewObject(root.get(), def.Root.get(), nullptr, TStream{0, FReader.Size(), 0}, "");
    // Set before the sequence is read, since the first expression may already use _root.
    FRoot = &obj;
    ParseObject(obj);
    return root;
  }

  TObject& Root() { return *FRoot; }
  void ReadByte(uint64_t offset, uint8_t& b) const { FReader.Read(offset, 1, &b); }

  // Turns a node into a value for expressions. Arrays and structures are passed as handles, so
  // their contents are not copied.
  TValue ValueOf(const TNode& node) {
    // An array node holds no value of its own, just as a structure's does not, so its type has to
    // be tested before the visitor takes it for an object.
    if (node.Type == "array") return TValue{TValue::TKind::Array, 0, 0, {}, &node};
    struct TVisitor {
      TRun& R;
      const TNode& N;
      TValue operator()(std::monostate) const {
        // A structure's node is made before its object, as its size is worked out in between. A
        // size expression that names its own field therefore finds no object here and gets a null
        // handle, which Member refuses.
        const auto it = R.FObjects.find(&N);
        return TValue{TValue::TKind::Object, 0, 0, {}, it == R.FObjects.end() ? nullptr : it->second};
      }
      TValue operator()(int64_t v) const { return TValue::OfInt(v); }
      TValue operator()(uint64_t v) const { return TValue::OfInt(static_cast<int64_t>(v)); }
      TValue operator()(double v) const { return TValue{TValue::TKind::Float, 0, v, {}, nullptr}; }
      TValue operator()(bool v) const { return TValue::OfBool(v); }
      TValue operator()(const std::string& v) const { return TValue{TValue::TKind::String, 0, 0, v, nullptr}; }
      TValue operator()(const std::vector<uint8_t>& v) const {
        // A cut byte array is known by its node: its length and bytes come from the data.
        if (N.Cut) return TValue{TValue::TKind::Bytes, 0, 0, {}, &N};
        return TValue{TValue::TKind::Bytes, 0, 0, std::string(v.begin(), v.end()), nullptr};
      }
      TValue operator()(const TEnumValue& v) const { return TValue{TValue::TKind::Enum, v.Number, 0, v.Name, nullptr}; }
    };
    return std::visit(TVisitor{*this, node}, node.Value);
  }

  // A field of obj by name: read already, or an instance parsed now.
  TValue Field(TObject& obj, const std::string& name) {
    // Looking among the children first is what makes an instance parse once: after that its node
    // is found here.
    if (const TNode* n = obj.Node->Child(name)) return ValueOf(*n);
    for (const TFieldDef& f : obj.Type->Instances) {
      if (f.Id != name) continue;
      const TNode* n = ParseInstance(obj, f);
      // A false condition leaves no node behind, so a later use of the name evaluates the
      // condition again.
      if (!n) throw TStructureError("instance '" + name + "' is not there: its condition is false");
      return ValueOf(*n);
    }
    // Nothing is read here. A sequence field cannot be fetched ahead of its turn, as its position
    // depends on the fields before it; the loop just picks the clearer message.
    for (const TFieldDef& f : obj.Type->Seq) {
      if (f.Id == name) throw TStructureError("field '" + name + "' is not there: it comes later or its condition was false");
    }
    throw TStructureError("type '" + obj.Type->Name + "' has no field '" + name + "'");
  }

 private:
  friend class TScope;

  // The store is a deque because push_back leaves references to its elements valid. Callers up the
  // recursion hold a TObject& while nested objects are added, and a vector that grew would leave
  // those dangling.
  TObject& NewObject(TNode* node, const TTypeDef* type, TObject* parent, TStream io, std::string path) {
    FObjectStore.push_back(TObject{node, type, parent, io, std::move(path), {}});
    FObjects[node] = &FObjectStore.back();
    return FObjectStore.back();
  }

  // An empty path stands for the root: a failure there reads "root at 0x0: ...".
  [[noreturn]] void FailAt(const std::string& path, uint64_t offset, const std::string& why) const {
    throw TLocatedError((path.empty() ? std::string("root") : path) + " at " + Hex(offset) + ": " + why);
  }

  // Runs an evaluation, giving any error it raises the field's path and offset.
  template <typename F>
  auto Located(const std::string& path, uint64_t offset, F&& f) -> decltype(f()) {
    try {
      return f();
    } catch (const TLocatedError&) {
      // An instance parsed in the middle of an expression may already have failed with its own
      // path. Wrapping it again would put the outer field's path and offset in front of the place
      // that really failed.
      throw;
    } catch (const TStructureError& e) {
      FailAt(path, offset, e.what());
    }
  }

  // Every node but the root, which Parse counts itself, is made here, so the limit also stops a
  // huge repeat count: each element costs a node. The returned pointer stays good when Children
  // grows, as the vector holds owning pointers and not the nodes.
  TNode* NewNode(TNode& parent, const std::string& name, const std::string& type, uint64_t offset, const std::string& path) {
    if (++FNodes > FLimits.MaxNodes)
      FailAt(path, offset, "limit reached: more than " + std::to_string(FLimits.MaxNodes) + " nodes");
    auto node = std::make_unique<TNode>();
    node->Name = name;
    node->Type = type;
    node->Offset = offset;
    parent.Children.push_back(std::move(node));
    return parent.Children.back().get();
  }

  // Call it before allocating or growing a value, so that a size taken from the data is refused
  // before it costs memory.
  void ChargeBytes(uint64_t n, const std::string& path, uint64_t offset) {
    // The first test keeps the sum from wrapping: with FBytes at 1 and n at 2^64 - 1, FBytes + n
    // would be 0 and pass.
    if (n > FLimits.MaxBytes || FBytes + n > FLimits.MaxBytes)
      FailAt(path, offset, "limit reached: values would hold more than " + std::to_string(FLimits.MaxBytes) + " bytes");
    FBytes += n;
  }

  // Compares with what is left rather than adding n to Pos, which could overflow.
  void Need(const TStream& s, uint64_t n, const std::string& path) const {
    if (n > s.Left())
      FailAt(path, s.At(), "needs " + std::to_string(n) + (n == 1 ? " byte" : " bytes") + ", only " + std::to_string(s.Left()) + " left");
  }

  // Both checks come before the vector is made and before Pos moves; reader offsets are absolute,
  // hence At().
  std::vector<uint8_t> ReadBytes(TStream& s, uint64_t n, const std::string& path) {
    Need(s, n, path);
    ChargeBytes(n, path, s.At());
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    FReader.Read(s.At(), bytes.size(), bytes.data());
    s.Pos += n;
    return bytes;
  }

  void ParseObject(TObject& obj) {
    // Reads through obj.Io itself, not a copy, so that _io.pos in an expression shows how far the
    // sequence has come.
    for (const TFieldDef& f : obj.Type->Seq) ParseField(obj, f, obj.Io);
    for (const TFieldDef& f : obj.Type->Instances) {
      // An expression in the sequence or in an earlier instance may have parsed this one already;
      // parsing it again would add a second node of the same name.
      if (!obj.Node->Child(f.Id)) ParseInstance(obj, f);
    }
  }

  // Returns nullptr if the condition is false. An error leaves FDepth and InProgress as they are,
  // which does no harm as long as nothing here catches one and parses on.
  const TNode* ParseInstance(TObject& obj, const TFieldDef& f) {
    const std::string path = obj.Path.empty() ? f.Id : obj.Path + "." + f.Id;
    // With a = b + 1 and b = a + 1, reading a asks for b, and b asks for a. The node of a is made
    // after its evaluation, so Field does not find it and comes back here, where the insert fails
    // and ends the loop.
    if (!obj.InProgress.insert(&f).second) FailAt(path, obj.Node->Offset, "the instance depends on itself");
    // Instances count as levels too: a long chain of instances that need one another recurses just
    // as nested structures do.
    if (++FDepth > FLimits.MaxDepth)
      FailAt(path, obj.Node->Offset, "limit reached: nested deeper than " + std::to_string(FLimits.MaxDepth) + " levels");
    const TNode* result = nullptr;
    if (f.Value) {
      TScope scope(*this, obj);
      const bool present = !f.If || Located(path, obj.Node->Offset, [&] { return f.If->EvaluateBool(scope); });
      if (present) result = ValueNode(obj, f, Located(path, obj.Node->Offset, [&] { return f.Value->Evaluate(scope); }), path);
    } else {
      TScope scope(*this, obj);
      const int64_t pos = Located(path, obj.Node->Offset, [&] { return f.Pos->EvaluateInt(scope); });
      // A position equal to the size is allowed: it is the end of the stream, where an empty field
      // can still be read.
      if (pos < 0 || static_cast<uint64_t>(pos) > obj.Io.Size)
        FailAt(path, obj.Io.Base, "pos " + std::to_string(pos) + " is outside the stream of " + std::to_string(obj.Io.Size) + " bytes");
      // Works on a copy, so that an instance parsed in the middle of the sequence does not move
      // the sequence's position. The position is relative to the object's stream: with Base 0x100,
      // pos 4 reads at 0x104.
      TStream s = obj.Io;
      s.Pos = static_cast<uint64_t>(pos);
      result = ParseField(obj, f, s);
    }
    --FDepth;
    obj.InProgress.erase(&f);
    return result;
  }

  // A computed value has no bytes of its own, so its node takes the object's offset.
  const TNode* ValueNode(TObject& obj, const TFieldDef& f, const TValue& v, const std::string& path) {
    TNode* node = NewNode(*obj.Node, f.Id, "value", obj.Node->Offset, path);
    switch (v.Kind) {
      case TValue::TKind::Int: node->Value = v.Int; break;
      case TValue::TKind::Float: node->Value = v.Float; break;
      // A boolean travels in v.Int as zero or not zero.
      case TValue::TKind::Bool: node->Value = v.Int != 0; break;
      case TValue::TKind::String: node->Value = v.Text; break;
      case TValue::TKind::Bytes: node->Value = std::vector<uint8_t>(v.Text.begin(), v.Text.end()); break;
      case TValue::TKind::Enum: node->Value = TEnumValue{v.Int, v.Text}; break;
      // Objects, arrays and streams end here: they are handles to something else, not values a
      // node can hold.
      default: FailAt(path, node->Offset, "a value instance must compute a number, a boolean, a string or bytes");
    }
    return node;
  }

  // Reads field f (all its repetitions) at the stream's position; nullptr when its condition is false.
  const TNode* ParseField(TObject& obj, const TFieldDef& f, TStream& s) {
    const std::string path = obj.Path.empty() ? f.Id : obj.Path + "." + f.Id;
    if (f.If) {
      TScope scope(*this, obj);
      if (!Located(path, s.At(), [&] { return f.If->EvaluateBool(scope); })) return nullptr;
    }
    if (f.Repeat == TRepeat::None) return ParseOne(obj, f, s, *obj.Node, f.Id, path);
    // The array's node joins the tree before its elements, so expressions in them can already
    // reach the earlier ones by the field's name.
    TNode* array = NewNode(*obj.Node, f.Id, "array", s.At(), path);
    const uint64_t start = s.At();
    if (f.Repeat == TRepeat::Expr) {
      TScope scope(*this, obj);
      // Evaluated once, before the first element; a count of 0 leaves an array with no children.
      const int64_t count = Located(path, s.At(), [&] { return f.RepeatExpr->EvaluateInt(scope); });
      if (count < 0) FailAt(path, s.At(), "repeat count " + std::to_string(count) + " is negative");
      for (int64_t i = 0; i < count; ++i) ParseElement(obj, f, s, *array, path, i);
    } else if (f.Repeat == TRepeat::Eos) {
      for (int64_t i = 0; s.Pos < s.Size; ++i) {
        const uint64_t before = s.Pos;
        ParseElement(obj, f, s, *array, path, i);
        // Without this an element of no bytes, such as a type with an empty sequence, would repeat
        // until the node limit stopped it with a less helpful message.
        if (s.Pos == before) FailAt(path, s.At(), "repeat until the end reads nothing: it would never end");
      }
    } else {
      // The condition is tested after each element, so at least one is read and the one that meets
      // it belongs to the array. For u1 elements until _ == 0, the bytes 05 03 00 07 give three
      // elements and leave 07 unread.
      for (int64_t i = 0;; ++i) {
        const TNode* last = ParseElement(obj, f, s, *array, path, i);
        // The scope is that of the object holding the array; the element just read is reached
        // through '_'.
        TScope scope(*this, obj, last, i);
        if (Located(path + "[" + std::to_string(i) + "]", last->Offset, [&] { return f.RepeatExpr->EvaluateBool(scope); }))
          break;
      }
    }
    array->Offset = start;
    array->Size = s.At() - start;
    return array;
  }

  const TNode* ParseElement(TObject& obj, const TFieldDef& f, TStream& s, TNode& array, const std::string& path, int64_t i) {
    const std::string name = "[" + std::to_string(i) + "]";
    return ParseOne(obj, f, s, array, name, path + name);
  }

  // Reads one value into a new child of parent, which is the object's node or an array's, while
  // names in expressions are still looked up in obj.
  const TNode* ParseOne(TObject& obj, const TFieldDef& f, TStream& s, TNode& parent, const std::string& name,
                        const std::string& path) {
    const uint64_t start = s.At();
    TNode* node = NewNode(parent, name, TypeName(f), start, path);
    switch (f.Kind) {
      case TFieldKind::Int:
      case TFieldKind::Float: ReadNumber(obj, f, s, *node, path); break;
      case TFieldKind::Bytes:
      case TFieldKind::String: ReadBytesField(obj, f, s, *node, path); break;
      case TFieldKind::User: ReadUser(obj, f, s, *node, path); break;
    }
    // Measured by how far the stream moved, so it includes bytes that are not in the value, such
    // as a terminator that was read past or the unused rest of a sized structure.
    node->Size = s.At() - start;
    return node;
  }

  // Gives names such as "u1", "s2le" or "f4be"; one byte has no byte order, so none is shown.
  static std::string TypeName(const TFieldDef& f) {
    switch (f.Kind) {
      case TFieldKind::Int:
        return std::string(f.Signed ? "s" : "u") + std::to_string(f.Width) + (f.Width == 1 ? "" : f.BigEndian ? "be" : "le");
      case TFieldKind::Float: return "f" + std::to_string(f.Width) + (f.BigEndian ? "be" : "le");
      case TFieldKind::String: return "str";
      case TFieldKind::User: return f.TypeName;
      case TFieldKind::Bytes: return f.Contents ? "contents" : "bytes";
    }
    return "bytes";
  }

  void ReadNumber(TObject& obj, const TFieldDef& f, TStream& s, TNode& node, const std::string& path) {
    Need(s, static_cast<uint64_t>(f.Width), path);
    uint8_t b[8] = {};
    FReader.Read(s.At(), static_cast<size_t>(f.Width), b);
    s.Pos += static_cast<uint64_t>(f.Width);
    uint64_t v = 0;
    // Builds the number from its lowest byte up, whatever the byte order of the machine.
    // Big-endian 12 34 takes 34 first, then 12 shifted by 8, and gives 0x1234.
    for (int i = 0; i < f.Width; ++i) v |= static_cast<uint64_t>(b[f.BigEndian ? f.Width - 1 - i : i]) << (8 * i);
    if (f.Kind == TFieldKind::Float) {
      if (f.Width == 4) {
        float x;
        const uint32_t bits = static_cast<uint32_t>(v);
        std::memcpy(&x, &bits, sizeof x);
        node.Value = static_cast<double>(x);
      } else {
        double x;
        std::memcpy(&x, &v, sizeof x);
        node.Value = x;
      }
      return;
    }
    int64_t sv = static_cast<int64_t>(v);
    // Fills the bits above the field with ones when its sign bit is set: s2 bytes worth 0xFFFE
    // become 0xFFFFFFFFFFFFFFFE, or -2. Eight bytes are left out because they need no filling and
    // a shift by 64 is undefined.
    if (f.Signed && f.Width < 8 && (v >> (8 * f.Width - 1)) & 1) sv = static_cast<int64_t>(v | (~0ull << (8 * f.Width)));
    if (!f.EnumName.empty()) {
      const TEnumDef* e = obj.Type->FindEnum(f.EnumName);
      const auto it = e->Names.find(f.Signed ? sv : static_cast<int64_t>(v));
      // A number the enum does not list is no error: it is kept with an empty name.
      node.Value = TEnumValue{f.Signed ? sv : static_cast<int64_t>(v), it == e->Names.end() ? std::string() : it->second};
      node.Type += " enum " + f.EnumName;
      return;
    }
    if (f.Signed) node.Value = sv;
    else node.Value = v;
  }

  // The size is checked against what is left, so callers can add it to Pos without passing the
  // end. The field needs SizeEos or a Size.
  uint64_t SizeOf(TObject& obj, const TFieldDef& f, const TStream& s, const std::string& path) {
    if (f.SizeEos) return s.Left();
    TScope scope(*this, obj);
    const int64_t n = Located(path, s.At(), [&] { return f.Size->EvaluateInt(scope); });
    if (n < 0) FailAt(path, s.At(), "size " + std::to_string(n) + " is negative");
    Need(s, static_cast<uint64_t>(n), path);
    return static_cast<uint64_t>(n);
  }

  void ReadBytesField(TObject& obj, const TFieldDef& f, TStream& s, TNode& node, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (f.Contents) {
      const uint64_t start = s.At();
      const std::vector<uint8_t>& want = *f.Contents;
      // Reads no more than is left, so data that ends early gives a mismatch showing the bytes
      // that were there.
      std::vector<uint8_t> found(static_cast<size_t>(std::min<uint64_t>(want.size(), s.Left())));
      FReader.Read(start, found.size(), found.data());
      if (found != want) {
        FailAt(path, start, "expected " + HexBytes(want.data(), want.size()) + ", found " +
                                (found.empty() ? std::string("the end of the data") : HexBytes(found.data(), found.size())));
      }
      s.Pos += want.size();
      ChargeBytes(want.size(), path, start);
      node.Value = found;
      return;
    }
    if ((f.Size || f.SizeEos) && f.Kind == TFieldKind::Bytes && !f.Terminator) {
      // A long byte array (a file's data) keeps only its start: the bytes stay in the data.
      const uint64_t n = SizeOf(obj, f, s, path);
      const uint64_t keep = std::min(n, FLimits.MaxValueBytes);
      // Taken before ReadBytes moves Pos by the kept part alone. With n at 1000 and a
      // MaxValueBytes of 64, 64 bytes are read and charged, but the position moves on by 1000 and
      // so the node's size is 1000.
      const uint64_t end = s.Pos + n;
      bytes = ReadBytes(s, keep, path);
      s.Pos = end;
      node.Cut = keep < n;
    } else if (f.Size || f.SizeEos) {
      bytes = ReadBytes(s, SizeOf(obj, f, s, path), path);
      // The whole size has been read by now, so the terminator just shortens the value: the next
      // field starts after the size, not after the terminator. If none is found the value keeps
      // every byte.
      if (f.Terminator) {
        for (size_t i = 0; i < bytes.size(); ++i) {
          if (bytes[i] != *f.Terminator) continue;
          bytes.resize(f.Include ? i + 1 : i);
          break;
        }
      }
    } else {
      bytes = ReadTerminated(f, s, path);
    }
    if (f.Kind == TFieldKind::String) node.Value = Decode(bytes, f.Encoding);
    else node.Value = std::move(bytes);
  }

  // Searches in chunks, so the length need not be known and each part is charged before it is
  // stored. For 61 62 00 63 with terminator 00, the value is 61 62 and the position moves by 3, or
  // by 2 without Consume.
  std::vector<uint8_t> ReadTerminated(const TFieldDef& f, TStream& s, const std::string& path) {
    std::vector<uint8_t> bytes;
    const uint64_t start = s.At();
    uint8_t chunk[4096];
    while (s.Left() > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, s.Left()));
      FReader.Read(s.At(), n, chunk);
      const void* hit = std::memchr(chunk, *f.Terminator, n);
      const size_t take = hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - chunk) : n;
      ChargeBytes(take + (hit && f.Include ? 1 : 0), path, start);
      bytes.insert(bytes.end(), chunk, chunk + take + (hit && f.Include ? 1 : 0));
      s.Pos += take;
      if (!hit) continue;
      if (f.Consume) s.Pos += 1;
      return bytes;
    }
    if (f.EosError) FailAt(path, start, "no terminator " + HexBytes(reinterpret_cast<const uint8_t*>(&*f.Terminator), 1) + " before the end");
    // Reached when the end may stand in for the terminator; the value is then everything that was
    // left, possibly nothing.
    return bytes;
  }

  // ISO-8859-1 is turned into UTF-8: a byte from 0x80 up is its own code point and needs two
  // bytes, so E9 becomes C3 A9. Bytes of the other encodings are passed on unchecked.
  static std::string Decode(const std::vector<uint8_t>& bytes, const std::string& encoding) {
    if (encoding != "ISO-8859-1") return std::string(bytes.begin(), bytes.end());
    std::string out;
    for (uint8_t c : bytes) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  void ReadUser(TObject& obj, const TFieldDef& f, TStream& s, TNode& node, const std::string& path) {
    if (FDepth + 1 > FLimits.MaxDepth)
      FailAt(path, s.At(), "limit reached: nested deeper than " + std::to_string(FLimits.MaxDepth) + " levels");
    const bool sized = f.Size || f.SizeEos;
    TStream sub = s;
    // The substream starts at position 0 and ends at its size, so the nested type cannot read
    // beyond it, and its pos and _io count from its start.
    if (sized) sub = TStream{s.At(), SizeOf(obj, f, s, path), 0};
    TObject& child = NewObject(&node, f.Type, &obj, sub, path);
    ++FDepth;
    ParseObject(child);
    --FDepth;
    // A sized field takes its full size even if the type read less. Without a size the child
    // worked on a copy of this stream, so its final position has to be carried back for the next
    // field to start there.
    if (sized) s.Pos += sub.Size;
    else s.Pos = child.Io.Pos;
  }

  const TByteReader& FReader;
  const TLimits& FLimits;
  std::deque<TObject> FObjectStore;
  std::map<const TNode*, TObject*> FObjects;
  TObject* FRoot = nullptr;
  uint64_t FNodes = 0;
  uint64_t FBytes = 0;
  int FDepth = 0;
};

// The special names come first, so they win over a field of the same name.
TValue TScope::Name(const std::string& name) {
  if (name == "_root") return TValue{TValue::TKind::Object, 0, 0, {}, &FRun.Root()};
  if (name == "_parent") {
    if (!FObj.Parent) throw TStructureError("_parent of the root");
    return TValue{TValue::TKind::Object, 0, 0, {}, FObj.Parent};
  }
  // Points at the live stream, so pos and eof tell the state at the moment they are asked for.
  if (name == "_io") return TValue{TValue::TKind::Stream, 0, 0, {}, &FObj.Io};
  if (name == "_") {
    if (!FLast) throw TStructureError("'_' is only known in repeat-until");
    return FRun.ValueOf(*FLast);
  }
  if (name == "_index") {
    if (FIndex < 0) throw TStructureError("'_index' is only known in a repetition");
    return TValue::OfInt(FIndex);
  }
  return FRun.Field(FObj, name);
}

TValue TScope::Member(const TValue& of, const std::string& name) {
  if (of.Kind == TValue::TKind::Bytes) {
    const auto* node = static_cast<const TNode*>(of.Handle);
    // For a cut array this is the full length in the data, not the number of bytes kept in the
    // node.
    if (name == "size" || name == "length") return TValue::OfInt(static_cast<int64_t>(node->Size));
    throw TStructureError("a byte array has no member '" + name + "'");
  }
  if (of.Kind == TValue::TKind::Stream) {
    const auto* io = static_cast<const TStream*>(of.Handle);
    if (name == "size") return TValue::OfInt(static_cast<int64_t>(io->Size));
    if (name == "pos") return TValue::OfInt(static_cast<int64_t>(io->Pos));
    if (name == "eof") return TValue::OfBool(io->Pos >= io->Size);
    throw TStructureError("_io has no member '" + name + "'");
  }
  if (of.Kind == TValue::TKind::Array) {
    const auto* array = static_cast<const TNode*>(of.Handle);
    const auto count = static_cast<int64_t>(array->Children.size());
    if (name == "size" || name == "length") return TValue::OfInt(count);
    if (name == "first") return Index(of, 0);
    // On an empty array this asks for index -1, and 'first' for index 0; Index refuses both.
    if (name == "last") return Index(of, count - 1);
    throw TStructureError("an array has no member '" + name + "'");
  }
  // The handle is const but the object has to be changeable: asking for a member may parse an
  // instance and add its node.
  auto* obj = static_cast<TObject*>(const_cast<void*>(of.Handle));
  if (!obj) throw TStructureError("the structure is not there");
  TScope inner(FRun, *obj);
  // These names belong to the object before the dot, so _parent._io is the parent's stream, and
  // _parent._parent climbs two levels.
  if (name == "_parent" || name == "_io" || name == "_root") return inner.Name(name);
  return FRun.Field(*obj, name);
}

TValue TScope::Index(const TValue& of, int64_t index) {
  if (of.Kind == TValue::TKind::Bytes) {
    const auto* node = static_cast<const TNode*>(of.Handle);
    if (index < 0 || static_cast<uint64_t>(index) >= node->Size)
      throw TStructureError("index " + std::to_string(index) + " is outside the " + std::to_string(node->Size) + " bytes");
    uint8_t b = 0;
    // Goes back to the data, so bytes beyond the kept part can be reached too: index 500 of an
    // array of 1000 bytes with 64 kept reads at Offset + 500.
    FRun.ReadByte(node->Offset + static_cast<uint64_t>(index), b);
    return TValue::OfInt(b);
  }
  const auto* array = static_cast<const TNode*>(of.Handle);
  if (index < 0 || static_cast<uint64_t>(index) >= array->Children.size())
    throw TStructureError("index " + std::to_string(index) + " is outside the array of " +
                          std::to_string(array->Children.size()));
  return FRun.ValueOf(*array->Children[static_cast<size_t>(index)]);
}

int64_t TScope::EnumValue(const std::vector<std::string>& path) {
  // The last two parts are the enum and the value name, so path needs at least two. The enum is
  // looked up from the type of this scope's object.
  const std::string& enumName = path[path.size() - 2];
  const TEnumDef* e = FObj.Type->FindEnum(enumName);
  if (!e) throw TStructureError("no enum named '" + enumName + "'");
  const auto it = e->Values.find(path.back());
  if (it == e->Values.end()) throw TStructureError("enum '" + enumName + "' has no value '" + path.back() + "'");
  return it->second;
}

}  // namespace

// The objects and their handles go away with run; the tree is all that is handed over.
std::unique_ptr<TNode> ParseStructure(const TDefinition& def, const TByteReader& reader, const TLimits& limits) {
  TRun run(reader, limits);
  return run.Parse(def);
}

void DumpStructure(const std::string& definitionFile, const std::string& dataFile, std::ostream& out) {
  // Outside the try because its errors already name the definition file; the catch below would put
  // the data file's name in front.
  const TDefinition def = ReadKsyFile(definitionFile);
  const TFileReader reader(dataFile);
  std::unique_ptr<TNode> tree;
  try {
    tree = ParseStructure(def, reader);
  } catch (const TStructureError& e) {
    throw TStructureError(dataFile + ": " + e.what());
  }
  // Written after the whole parse has succeeded, so a failed parse leaves nothing in out.
  WriteTree(out, *tree);
}

}  // namespace quindle::structures
