// SPDX-License-Identifier: MIT
// The structures engine on small definitions written here: the expression language, every
// supported kind of field, what a refused definition says, what a mismatch says, and the limits.
#include "ByteReader.h"
#include "KsyDefinition.h"
#include "StructureError.h"
#include "StructureParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace quindle::structures;

namespace {

// Taking int lets callers mix numbers such as 0xFE with character literals without narrowing
// errors. The cast keeps the low eight bits, so values belong in 0 to 255.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// The definition and the reader are locals that end with this call, while callers go on to format
// the tree. The returned nodes must therefore not refer back to either of them.
std::unique_ptr<TNode> Parse(const std::string& ksy, const std::vector<uint8_t>& data, const TLimits& limits = {}) {
  const TDefinition def = ReadKsy(ksy);
  const TMemoryReader reader(data);
  return ParseStructure(def, reader, limits);
}

std::string Tree(const std::string& ksy, const std::vector<uint8_t>& data) {
  std::ostringstream out;
  WriteTree(out, *Parse(ksy, data));
  return out.str();
}

// The message of the error that f raises, or "no error".
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const TStructureError& e) {
    // The message is copied into the returned string before the exception object goes away.
    // Exceptions of another type are not caught here, so GoogleTest reports them as a failure.
    return e.what();
  }
  return "no error";
}

// A definition whose one value instance is the expression, over fields a=7, b=-2 (s1), c=[1,2,3].
std::string ValueOf(const std::string& expr) {
  // The expression is pasted between single YAML quotes, so it may contain double quotes but not a
  // bare single one. The instance 'never' divides by zero behind a false condition: if it were
  // evaluated regardless, each use of this helper would fail.
  const std::string ksy =
      "meta: {id: t, endian: le}\n"
      "seq:\n"
      "  - {id: a, type: u1}\n"
      "  - {id: b, type: s1}\n"
      "  - {id: c, type: u1, repeat: expr, repeat-expr: 3}\n"
      "  - {id: s, type: str, size: 2, encoding: ASCII}\n"
      "  - {id: raw, size: 2}\n"
      "  - {id: sub, type: inner}\n"
      "types:\n"
      "  inner:\n"
      "    seq:\n"
      "      - {id: k, type: u1, enum: kind}\n"
      "    instances:\n"
      "      up: {value: '_parent.a + _root.b'}\n"
      "      never: {value: '1 / 0', if: 'false'}\n"
      "enums:\n"
      "  kind: {1: one, 2: two}\n"
      "instances:\n"
      "  v:\n"
      "    value: '" + expr + "'\n";
  // Ten bytes match the sequence exactly: a, b, three for c, "OK", two for raw, one for sub. So
  // _io.size and _io.pos are both 10 once the sequence is read, and adding a field here changes
  // the "io size and pos" row.
  const auto tree = Parse(ksy, Bytes({7, 0xFE, 1, 2, 3, 'O', 'K', 0xAB, 0xCD, 2}));
  return FormatValue(*tree->Child("v"));
}

TEST(StructureExpressions, ComputeTheirValues) {
  // Some rows pin results that differ from C++: with b = -2, b / 4 rounds down to -1 instead of 0,
  // and b % 5 gives 3 instead of -2. In the bitwise row, ^ binds tighter than |: 3 | (16 ^ 1) is 3
  // | 17 = 19, whereas working left to right would give 18.
  const struct {
    const char* Name;
    const char* Expr;
    const char* Want;
  } cases[] = {
      {"precedence", "1 + 2 * 3 - 4", "3"},
      {"parentheses", "(1 + 2) * 3", "9"},
      {"hex and binary literals", "0x10 + 0b11 + 0o10", "27"},
      {"fields", "a * b", "-14"},
      {"floor division", "b / 4", "-1"},
      {"modulo is not negative", "b % 5", "3"},
      {"unary minus", "-a + 1", "-6"},
      {"bitwise and shifts", "(a & 3) | (1 << 4) ^ 1", "19"},
      {"comparison", "a > 5 and b < 0", "true"},
      {"or and not", "not (a == 7) or c.size != 3", "false"},
      {"ternary", "a == 7 ? 100 : 200", "100"},
      {"ternary takes only its branch", "a == 7 ? 1 : 1 / 0", "1"},
      {"array length and index", "c.length * 10 + c[2]", "33"},
      {"array first and last", "c.first + c.last", "4"},
      {"string comparison", "s == \"OK\"", "true"},
      {"string length", "s.length", "2"},
      {"bytes size and index", "raw.size + raw[1]", "207"},
      {"io size and pos", "_io.size * 100 + _io.pos", "1010"},
      {"enum comparison", "sub.k == kind::two", "true"},
      {"enum to integer", "sub.k.to_i + 1", "3"},
      {"instance with _parent and _root", "sub.up", "5"},
      {"float arithmetic", "1.5 * 2", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueOf(c.Expr), c.Want) << c.Name;
}

TEST(StructureExpressions, RefuseWithTheReason) {
  // The prefix "v at 0x0" is the path and offset of the instance, which has no position of its own
  // in the data. Errors of an operator quote the whole expression, while failed lookups of a
  // field, index, enum value or instance name just what was looked up.
  const struct {
    const char* Name;
    const char* Expr;
    const char* Want;
  } cases[] = {
      {"division by zero", "a / (b + 2)", "v at 0x0: expression 'a / (b + 2)': division by zero"},
      {"unknown field", "zz + 1", "v at 0x0: type 't' has no field 'zz'"},
      {"type mismatch", "a + s", "v at 0x0: expression 'a + s': '+' cannot take an integer and a string"},
      {"index outside", "c[3]", "v at 0x0: index 3 is outside the array of 3"},
      {"unknown enum value", "kind::three", "v at 0x0: enum 'kind' has no value 'three'"},
      {"not a boolean", "a and true", "v at 0x0: expression 'a and true': 'and' needs a boolean, not an integer"},
      {"instance whose condition is false", "sub.never", "v at 0x0: instance 'never' is not there: its condition is false"},
      {"shift too far", "1 << 64", "v at 0x0: expression '1 << 64': shift by 64 is outside 0..63"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ValueOf(c.Expr); }), c.Want) << c.Name;
}

TEST(StructureExpressions, SyntaxErrorsNameTheKeyAndColumn) {
  // Columns count from 1, and an error at the end points one past the last character: "1 +" has
  // three, so column 4. An unterminated string is reported where it opens, at column 6, not where
  // the text runs out.
  const struct {
    const char* Name;
    const char* Expr;
    const char* Want;
  } cases[] = {
      {"missing operand", "1 +", "bad expression '1 +': unexpected end at column 4"},
      {"unbalanced", "(1 + 2", "bad expression '(1 + 2': expected ')' before the end at column 7"},
      {"stray character", "a $ b", "bad expression 'a $ b': unexpected character '$' at column 3"},
      {"unterminated string", "s == \"ab", "bad expression 's == \"ab': unterminated string at column 6"},
  };
  for (const auto& c : cases) {
    // ReadKsy alone raises these errors, so a malformed expression is refused together with its
    // definition, before there is any data. The prefix is the path of the key that holds it.
    EXPECT_EQ(ErrorOf([&] { ReadKsy(std::string("seq:\n  - {id: x, size: '") + c.Expr + "'}\n"); }),
              std::string("seq[0].size: ") + c.Want)
        << c.Name;
  }
  // The limit counts operators as well as numbers. Columns 1 to 513 hold 257 ones and 256 plus
  // signs, 513 together and one over 512, hence the stop at column 514.
  std::string chain = "1";
  for (int i = 0; i < 600; ++i) chain += "+1";
  EXPECT_EQ(ErrorOf([&] { TExpression::Parse(chain); }),
            "bad expression '" + chain + "': more than 512 terms at column 514");
  // The 33rd opening parenthesis is the one refused, so 32 of them use up the 64 levels, two for
  // each.
  const std::string deep = std::string(200, '(') + "1" + std::string(200, ')');
  EXPECT_EQ(ErrorOf([&] { TExpression::Parse(deep); }),
            "bad expression '" + deep + "': nested deeper than 64 levels at column 33");
}

TEST(StructureFields, ReadEveryKind) {
  // In magic, the quoted 'fe' stands for the two letters 66 65, not for the byte 0xFE. The types
  // without a suffix follow the big-endian default of meta, and an le suffix overrides it.
  const std::string ksy = R"(
meta: {id: t, endian: be, encoding: UTF-8}
seq:
  - {id: magic, contents: [0xCA, 'fe']}
  - {id: be16, type: u2}
  - {id: le32, type: u4le}
  - {id: neg, type: s2le}
  - {id: big, type: u8}
  - {id: half, type: f4}
  - {id: dbl, type: f8le}
  - {id: name, type: strz}
  - {id: kept, type: str, terminator: 0x2C, include: true}
  - {id: peek, type: str, terminator: 0x3B, consume: false}
  - {id: semi, type: u1}
  - {id: padded, type: str, size: 4, terminator: 0}
  - {id: latin, type: str, size: 1, encoding: ISO-8859-1}
  - {id: rest, size-eos: true}
)";
  // The u8 value 80 00 .. 01 is 2^63 + 1, too large for a signed 64-bit integer, so it must print
  // as unsigned. The ';' after 'b' is read twice: peek stops before it, and semi then takes it as
  // 59. The 'z' after the NUL belongs to padded, which consumes its four bytes but ends its text
  // at the terminator.
  const auto data = Bytes({0xCA, 'f', 'e', 0x01, 0x02, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF,
                           0x80, 0, 0, 0, 0, 0, 0, 1, 0x3F, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                           'h', 'i', 0, 'a', ',', 'b', ';', 'x', 'y', 0, 'z', 0xE9, 9, 8});
  // The size column counts consumed bytes, not text length: name is "hi" with size 3 because of
  // its terminator, while peek has size 1 because it leaves its own unread. The single Latin-1
  // byte E9 comes out as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(Tree(ksy, data),
            "magic  0x0  3  CA 66 65\n"
            "be16  0x3  2  258\n"
            "le32  0x5  4  16909060\n"
            "neg  0x9  2  -2\n"
            "big  0xB  8  9223372036854775809\n"
            "half  0x13  4  1.5\n"
            "dbl  0x17  8  1.5\n"
            "name  0x1F  3  \"hi\"\n"
            "kept  0x22  2  \"a,\"\n"
            "peek  0x24  1  \"b\"\n"
            "semi  0x25  1  59\n"
            "padded  0x26  4  \"xy\"\n"
            "latin  0x2A  1  \"\xC3\xA9\"\n"
            "rest  0x2B  2  09 08\n");
}

TEST(StructureFields, RepeatConditionsTypesAndInstances) {
  // A blob reads one byte, but the size of body decides where the next field starts: in items[0],
  // body covers A1 A2 and items[1] begins at 0x4, not at 0x3.
  const std::string ksy = R"(
meta: {id: t, endian: le}
seq:
  - {id: count, type: u1}
  - {id: items, type: item, repeat: expr, repeat-expr: count}
  - {id: flagged, type: u1, if: count > 5}
  - {id: words, type: u2, repeat: until, repeat-until: _ == 0xFFFF}
  - {id: tail, type: u1, repeat: eos}
types:
  item:
    seq:
      - {id: len, type: u1}
      - {id: body, type: blob, size: len}
  blob:
    seq:
      - {id: first, type: u1}
instances:
  at_end:
    pos: _io.size - 1
    type: u1
  window:
    pos: 1
    size: 2
)";
  const auto data = Bytes({2, 2, 0xA1, 0xA2, 1, 0xB1, 0x34, 0x12, 0xFF, 0xFF, 7, 9});
  // flagged leaves no line, since count is 2 and its condition asks for more than 5. The FFFF that
  // ends words is kept as its last element. Instances follow the sequence and may reread bytes:
  // at_end is at 12 - 1 = 0xB, already read as tail[1].
  EXPECT_EQ(Tree(ksy, data),
            "count  0x0  1  2\n"
            "items  0x1  5  [2 items]\n"
            "items[0]  0x1  3  {item}\n"
            "items[0].len  0x1  1  2\n"
            "items[0].body  0x2  2  {blob}\n"
            "items[0].body.first  0x2  1  161\n"
            "items[1]  0x4  2  {item}\n"
            "items[1].len  0x4  1  1\n"
            "items[1].body  0x5  1  {blob}\n"
            "items[1].body.first  0x5  1  177\n"
            "words  0x6  4  [2 items]\n"
            "words[0]  0x6  2  4660\n"
            "words[1]  0x8  2  65535\n"
            "tail  0xA  2  [2 items]\n"
            "tail[0]  0xA  1  7\n"
            "tail[1]  0xB  1  9\n"
            "at_end  0xB  1  9\n"
            "window  0x1  2  02 A1\n");
}

TEST(StructureFields, LongByteArraysKeepTheirStartAndStayUsable) {
  // The instance 'same' must stay last, because the test later cuts the text off at its name to
  // get a definition that parses.
  const std::string ksy = R"(
seq:
  - {id: data, size: 40}
  - {id: after, type: u1}
instances:
  length: {value: data.size}
  eighth: {value: 'data[7]'}
  same: {value: 'data == data'}
)";
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= 41; ++i) bytes.push_back(static_cast<uint8_t>(i));
  // Four bytes of data are kept out of 40. MaxBytes is 10, so charging the full length would stop
  // the parse at the first field.
  TLimits keepFour;
  keepFour.MaxValueBytes = 4;
  keepFour.MaxBytes = 10;  // the kept bytes count, the rest do not
  const TDefinition def = ReadKsy(ksy);
  const TMemoryReader reader(bytes);
  // Equality would need the bytes that were dropped, so it is refused rather than answered from
  // the first four.
  EXPECT_EQ(ErrorOf([&] { ParseStructure(def, reader, keepFour); }),
            "same at 0x0: expression 'data == data': '==' cannot take a byte array longer than the parse keeps");
  const auto tree = ParseStructure(ReadKsy(ksy.substr(0, ksy.find("  same"))), reader, keepFour);
  std::ostringstream out;
  WriteTree(out, *tree);
  // Size and index still see the whole array: length is 40, not 4, and data[7] is 8, a byte beyond
  // the four kept ones, since the byte at index i is i + 1.
  EXPECT_EQ(out.str(),
            "data  0x0  40  01 02 03 04 ... (40 bytes)\n"
            "after  0x28  1  41\n"
            "length  0x0  0  40\n"
            "eighth  0x0  0  8\n");
  // Cut marks a shortened value. Under the default limits the same 40 bytes are kept whole, so the
  // flag stays false.
  EXPECT_TRUE(tree->Child("data")->Cut);
  EXPECT_FALSE(Parse(ksy.substr(0, ksy.find("  same")), bytes)->Child("data")->Cut);
}

TEST(StructureFields, EnumsNameTheirValues) {
  // An enum value may be a plain name or a map with an id, and its key may be hexadecimal. A
  // number without a name, like 9 here, is printed as "? (9)" and does not fail the parse.
  const std::string ksy = R"(
meta: {id: t}
seq:
  - {id: k, type: u1, enum: kind, repeat: expr, repeat-expr: 2}
enums:
  kind:
    0x01: one
    2: {id: two, doc: the second}
)";
  EXPECT_EQ(Tree(ksy, Bytes({2, 9})), "k  0x0  2  [2 items]\nk[0]  0x0  1  two (2)\nk[1]  0x1  1  ? (9)\n");
}

TEST(StructureDefinitions, RefuseWhatIsNotSupportedOrWrong) {
  // Each message starts with the path of the offending place. A wrong or unsupported key is part
  // of that path, as in seq[0].process, while a missing one is reported on the field itself, as in
  // seq[0]. An encoding inherited from meta is reported at the field that uses it.
  const struct {
    const char* Name;
    const char* Ksy;
    const char* Want;
  } cases[] = {
      {"not YAML", "seq: [", "not YAML: end of sequence flow not found at line 1"},
      {"not a map", "- 1", "a definition is a map with meta and seq"},
      {"unsupported top-level key", "params: []", "params: unsupported key 'params'"},
      {"unsupported field key", "seq:\n  - {id: a, size: 2, process: zlib}", "seq[0].process: unsupported key 'process'"},
      {"unsupported key in a nested type",
       "types:\n  t:\n    seq:\n      - {id: a, type: u1}\n      - {id: b, size: 1, io: _root._io}",
       "types.t.seq[1].io: unsupported key 'io'"},
      {"switch type", "seq:\n  - {id: a, type: {switch-on: x, cases: {}}}",
       "seq[0].type: unsupported key 'type' as a switch (switch-on)"},
      {"bit type", "seq:\n  - {id: a, type: b3}", "seq[0].type: unsupported type 'b3'"},
      {"no endianness", "seq:\n  - {id: a, type: u4}",
       "seq[0].type: type 'u4' needs an endianness: add meta.endian or write u4le or u4be"},
      {"unknown type", "seq:\n  - {id: a, type: chunk}", "seq[0].type: no type named 'chunk'"},
      {"unknown enum", "seq:\n  - {id: a, type: u1, enum: e}", "seq[0].enum: no enum named 'e'"},
      {"no size", "seq:\n  - {id: a}", "seq[0]: needs size, size-eos or terminator (or a type)"},
      {"string without encoding", "seq:\n  - {id: a, type: str, size: 1}",
       "seq[0]: a string needs an encoding: add meta.encoding or encoding"},
      {"unsupported encoding", "meta: {encoding: EBCDIC}\nseq:\n  - {id: a, type: strz}",
       "seq[0].type: unsupported encoding 'EBCDIC' (UTF-8, ASCII and ISO-8859-1 are)"},
      {"repeat without count", "seq:\n  - {id: a, type: u1, repeat: expr}", "seq[0]: repeat: expr needs repeat-expr"},
      {"unknown repeat", "seq:\n  - {id: a, type: u1, repeat: forever}",
       "seq[0].repeat: repeat is expr, eos or until, not 'forever'"},
      {"two fields of one name", "seq:\n  - {id: a, type: u1}\n  - {id: a, type: u1}",
       "seq[1]: a second field named 'a'"},
      {"field without id", "seq:\n  - {type: u1}", "seq[0]: a field needs an id"},
      {"instance without pos", "instances:\n  x: {type: u1}", "instances.x: an instance needs pos or value"},
      {"contents byte too large", "seq:\n  - {id: m, contents: [256]}", "seq[0].contents[0]: a byte must be 0 to 255, not 256"},
      {"bad endian", "meta: {endian: middle}", "meta.endian: endian is le or be, not 'middle'"},
  };
  // No data is given at all: names of types and enums, encodings and endianness must be settled
  // while the definition is read, not when a field is first parsed.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ReadKsy(c.Ksy); }), c.Want) << c.Name;
}

TEST(StructureMismatch, NamesThePathOffsetAndReason) {
  // The header takes five bytes, and its last one sets the size of body. With that byte at 0, recs
  // starts at 0x5. The instance far lies outside the data in each row, but the error reported is
  // that of the sequence whenever the sequence fails.
  const std::string ksy = R"(
meta: {id: t, endian: le}
seq:
  - {id: header, type: header}
  - {id: body, size: header.len}
  - {id: recs, type: rec, repeat: expr, repeat-expr: 2}
types:
  header:
    seq:
      - {id: magic, contents: [0x89, 'PNG']}
      - {id: len, type: u1}
  rec:
    seq:
      - {id: n, type: u2}
      - {id: name, type: strz, encoding: ASCII}
instances:
  far: {pos: 100, type: u1}
)";
  // Cut or absent contents are reported as a mismatch showing what was found, not as missing
  // bytes. In "integer cut short", the first record takes 01 00 'a' 00 at 0x5, so the second
  // starts at 0x9 with one byte left for its u2. "instance outside" needs a complete sequence, 5 +
  // 3 + 3 = 11 bytes, to get as far as the instance.
  const struct {
    const char* Name;
    std::vector<uint8_t> Data;
    const char* Want;
  } cases[] = {
      {"wrong magic", Bytes({0, 0, 0, 0, 1}), "header.magic at 0x0: expected 89 50 4E 47, found 00 00 00 00"},
      {"magic cut short", Bytes({0x89, 'P'}), "header.magic at 0x0: expected 89 50 4E 47, found 89 50"},
      {"empty data", {}, "header.magic at 0x0: expected 89 50 4E 47, found the end of the data"},
      {"size past the end", Bytes({0x89, 'P', 'N', 'G', 9, 1}), "body at 0x5: needs 9 bytes, only 1 left"},
      {"integer cut short", Bytes({0x89, 'P', 'N', 'G', 0, 1, 0, 'a', 0, 7}), "recs[1].n at 0x9: needs 2 bytes, only 1 left"},
      {"no terminator", Bytes({0x89, 'P', 'N', 'G', 0, 1, 0, 'a', 'b'}),
       "recs[0].name at 0x7: no terminator 00 before the end"},
      {"instance outside", Bytes({0x89, 'P', 'N', 'G', 0, 1, 0, 0, 2, 0, 0}),
       "far at 0x0: pos 100 is outside the stream of 11 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Parse(ksy, c.Data); }), c.Want) << c.Name;
}

TEST(StructureLimits, StopWithTheLimitNamed) {
  // A node contains another node and reads no bytes, so the end of the data can never stop it. The
  // depth limit has to, here at the fifth 'again' with MaxDepth 4.
  const std::string nested = R"(
seq:
  - {id: again, type: node}
types:
  node:
    seq:
      - {id: again, type: node}
)";
  TLimits four;
  four.MaxDepth = 4;
  EXPECT_EQ(ErrorOf([&] { Parse(nested, Bytes({1}), four); }),
            "again.again.again.again.again at 0x0: limit reached: nested deeper than 4 levels");

  // Empty elements use up no data and the count is 2^63 - 1, so the node limit must end the loop.
  // The root, the array and e[0] to e[997] make 1000 nodes, and e[998] would be one more.
  const std::string empty = "seq:\n  - {id: e, size: 0, repeat: expr, repeat-expr: 0x7fffffffffffffff}\n";
  TLimits fewNodes;
  fewNodes.MaxNodes = 1000;
  EXPECT_EQ(ErrorOf([&] { Parse(empty, {}, fewNodes); }), "e[998] at 0x0: limit reached: more than 1000 nodes");

  // The byte limit covers the sum of the values, not each one: a[0] holds 6 bytes and fits, a[1]
  // would make 12.
  TLimits fewBytes;
  fewBytes.MaxBytes = 10;
  EXPECT_EQ(ErrorOf([&] { Parse("seq:\n  - {id: a, size: 6, repeat: eos}\n", std::vector<uint8_t>(12), fewBytes); }),
            "a[1] at 0x6: limit reached: values would hold more than 10 bytes");

  // Repeating to the end with elements of size 0 makes no progress, so it is refused by its own
  // check and names the array, without waiting for a limit. The single data byte matters: it
  // leaves an end that is never reached.
  EXPECT_EQ(ErrorOf([&] { Parse("seq:\n  - {id: e, size: 0, repeat: eos}\n", Bytes({1})); }),
            "e at 0x0: repeat until the end reads nothing: it would never end");
  // Evaluating a asks for b, which asks for a again. The error names a, where the cycle was
  // entered, and needs no data to show.
  EXPECT_EQ(ErrorOf([&] { Parse("instances:\n  a: {value: 'b'}\n  b: {value: 'a'}\n", {}); }),
            "a at 0x0: the instance depends on itself");
}

}  // namespace
