// SPDX-License-Identifier: MIT
// The expression language: a tokenizer, a recursive-descent parser into a small tree, and its
// evaluation. Integers are 64-bit and wrap; / and % round towards minus infinity, so that a % b
// with b > 0 is never negative.
#include "Expression.h"

#include "StructureError.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quindle::structures {

// Turns the text of an expression into a tree of nodes and computes that tree against a context.
// The parser looks one token ahead: a grammar method finds its first token in FTok and leaves
// there the first one it did not use. The methods call one another from the loosest binding
// operator to the tightest, so precedence follows from the call chain. The evaluator walks the
// tree recursively, asks the context for names, enum numbers and handle members, and throws
// TStructureError when kinds do not fit. Evaluation only reads the tree, so it can be repeated.
enum class TOp { Literal, Name, Enum, Member, Index, Neg, Not, BitNot, Binary, Ternary };

// Args holds the operands in source order: one for Neg, Not, BitNot and Member, two for Index and
// Binary, three for Ternary, none for the leaves. The evaluator indexes Args without a check, so
// the parser must keep to these counts.
struct TExprNode {
  TOp Op = TOp::Literal;
  TValue Literal;
  std::string Text;  // a name, a member, a binary operator
  std::vector<std::string> Path;  // enum::value
  std::vector<std::unique_ptr<TExprNode>> Args;
};

namespace {

constexpr int kMaxNesting = 64;  // deeper expressions are refused rather than risking the stack
// Loops build such chains, so the nesting counter does not see them, yet evaluating and destroying
// the tree recurse through their whole length.
constexpr int kMaxTerms = 512;   // so is a chain like 1+1+...+1, whose tree is as deep as it is long

struct TToken {
  enum class TKind { End, Number, Float, String, Ident, Punct } Kind = TKind::End;
  std::string Text;
  int64_t Int = 0;
  double Float = 0;
  size_t Column = 0;
};

class TParser {
 public:
  // Loads the first token, which the grammar methods expect to find. The text is held by reference
  // and must outlive the parser.
  explicit TParser(const std::string& text) : FText(text) { Next(); }

  std::unique_ptr<TExprNode> ParseAll() {
    auto node = Ternary();
    // Refuses leftovers: in "1 2" the grammar stops after the 1, and the 2 is reported here.
    if (FTok.Kind != TToken::TKind::End) Fail("unexpected '" + FTok.Text + "'");
    return node;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw TStructureError("bad expression '" + FText + "': " + why + " at column " + std::to_string(FTok.Column + 1));
  }

  void Next() {
    size_t& i = FPos;
    while (i < FText.size() && std::isspace(static_cast<unsigned char>(FText[i]))) ++i;
    // A fresh token drops the values of the last one. Its kind is End, so running out of text
    // needs no further step.
    FTok = TToken{};
    FTok.Column = i;
    if (i >= FText.size()) return;
    const char c = FText[i];
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = i;
      while (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_')) ++i;
      // The words and, or, not, true and false also come out as Ident; the grammar methods pick
      // them out with IsWord.
      FTok.Kind = TToken::TKind::Ident;
      FTok.Text = FText.substr(start, i - start);
      return;
    }
    if (c == '"' || c == '\'') return String(c);
    // The first match wins, so the two-character operators must come first; otherwise "<=" would
    // split into "<" and "=".
    static const char* const kPuncts[] = {"::", "==", "!=", "<=", ">=", "<<", ">>", "+", "-", "*", "/", "%", "<", ">",
                                          "(", ")", "[", "]", "?", ":", ".", "&", "|", "^", "~"};
    for (const char* p : kPuncts) {
      const std::string_view punct(p);
      if (FText.compare(i, punct.size(), punct) == 0) {
        FTok.Kind = TToken::TKind::Punct;
        FTok.Text = std::string(punct);
        i += punct.size();
        return;
      }
    }
    FTok.Text = std::string(1, c);
    Fail("unexpected character '" + FTok.Text + "'");
  }

  void Number() {
    size_t& i = FPos;
    const size_t start = i;
    int base = 10;
    // strchr also finds the zero that ends its set, so a zero character in the text has to be
    // excluded separately.
    if (FText[i] == '0' && i + 1 < FText.size() && std::strchr("xXbBoO", FText[i + 1]) && FText[i + 1] != '\0') {
      const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(FText[i + 1])));
      base = b == 'x' ? 16 : b == 'b' ? 2 : 8;
      i += 2;
    }
    std::string digits;
    // Letters are taken along, so 12ab is one token that fails as a bad number instead of
    // splitting into 12 and ab. Underscores are dropped: 0x1F_FF leaves the digits 1FFF, which is
    // 8191.
    while (i < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[i])) || FText[i] == '_')) {
      if (FText[i] != '_') digits += FText[i];
      ++i;
    }
    FTok.Text = FText.substr(start, i - start);
    // A decimal followed by a fraction is a float.
    if (base == 10 && i + 1 < FText.size() && FText[i] == '.' && std::isdigit(static_cast<unsigned char>(FText[i + 1]))) {
      // A digit must follow the dot to get here; otherwise the dot stays in the text and Postfix
      // reads it as member access.
      ++i;
      while (i < FText.size() && std::isdigit(static_cast<unsigned char>(FText[i]))) ++i;
      FTok.Text = FText.substr(start, i - start);
      FTok.Kind = TToken::TKind::Float;
      FTok.Float = std::strtod(FTok.Text.c_str(), nullptr);
      return;
    }
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) Fail("bad number '" + FTok.Text + "'");
    FTok.Kind = TToken::TKind::Number;
    // The whole unsigned range is accepted and reinterpreted, so 0xFFFFFFFFFFFFFFFF becomes -1.
    // Anything larger has already failed in from_chars.
    FTok.Int = static_cast<int64_t>(value);
  }

  void String(char quote) {
    size_t& i = FPos;
    ++i;
    std::string value;
    for (;;) {
      if (i >= FText.size()) Fail("unterminated string");
      const char c = FText[i++];
      if (c == quote) break;
      // Only double quotes know escapes; between single quotes a backslash is an ordinary
      // character. An escape other than n, t and 0 gives the escaped character itself, so a quote
      // or backslash can be written. A backslash that ends the text is kept, and the next round
      // reports the unterminated string.
      if (c == '\\' && quote == '"' && i < FText.size()) {
        const char e = FText[i++];
        value += e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
        continue;
      }
      value += c;
    }
    FTok.Kind = TToken::TKind::String;
    FTok.Text = value;
  }

  bool IsPunct(const char* p) const { return FTok.Kind == TToken::TKind::Punct && FTok.Text == p; }
  bool IsWord(const char* w) const { return FTok.Kind == TToken::TKind::Ident && FTok.Text == w; }
  void Expect(const char* p) {
    if (!IsPunct(p)) Fail(std::string("expected '") + p + "'" + (FTok.Kind == TToken::TKind::End ? " before the end" : ""));
    Next();
  }

  // Counts one level for as long as it is in scope, and gives it back on return. It stands where
  // the grammar recurses without a bound of its own. Parentheses cost two levels, one in Primary
  // and one in the Ternary inside, so 31 nested pairs reach level 63 and a 32nd pair fails.
  struct TDepth {
    explicit TDepth(TParser& p) : P(p) {
      if (++P.FDepth > kMaxNesting) P.Fail("nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    ~TDepth() { --P.FDepth; }
    TParser& P;
  };

  // Creates the nodes of the tree, so its counter, which never goes down, bounds the size of the
  // whole expression. A sum of 256 ones makes 256 literals and 255 operators, 511 nodes, and
  // passes; one of 257 makes 513 and fails.
  std::unique_ptr<TExprNode> Make(TOp op, std::string text = {}) {
    if (++FTerms > kMaxTerms) Fail("more than " + std::to_string(kMaxTerms) + " terms");
    auto n = std::make_unique<TExprNode>();
    n->Op = op;
    n->Text = std::move(text);
    return n;
  }
  std::unique_ptr<TExprNode> Binary(std::string op, std::unique_ptr<TExprNode> a, std::unique_ptr<TExprNode> b) {
    auto n = Make(TOp::Binary, std::move(op));
    n->Args.push_back(std::move(a));
    n->Args.push_back(std::move(b));
    return n;
  }

  // Both branches are parsed by Ternary itself, so a ? b : c ? d : e groups as a ? b : (c ? d :
  // e). The condition comes from Or, so a ternary used as a condition needs parentheses.
  std::unique_ptr<TExprNode> Ternary() {
    TDepth depth(*this);
    auto cond = Or();
    if (!IsPunct("?")) return cond;
    Next();
    auto yes = Ternary();
    Expect(":");
    auto no = Ternary();
    auto n = Make(TOp::Ternary);
    n->Args.push_back(std::move(cond));
    n->Args.push_back(std::move(yes));
    n->Args.push_back(std::move(no));
    return n;
  }
  std::unique_ptr<TExprNode> Or() {
    auto a = And();
    while (IsWord("or")) {
      Next();
      // And() does not touch a, so it does not matter which argument is evaluated first. The same
      // holds for the loops below.
      a = Binary("or", std::move(a), And());
    }
    return a;
  }
  std::unique_ptr<TExprNode> And() {
    auto a = NotExpr();
    while (IsWord("and")) {
      Next();
      a = Binary("and", std::move(a), NotExpr());
    }
    return a;
  }
  // Stands above Compare, so "not a == b" means not (a == b).
  std::unique_ptr<TExprNode> NotExpr() {
    if (!IsWord("not")) return Compare();
    TDepth depth(*this);
    Next();
    auto n = Make(TOp::Not);
    n->Args.push_back(NotExpr());
    return n;
  }
  // Takes at most one comparison: in "a < b < c" the second "<" is left over and ends as an
  // unexpected token. The bit operators lie below it, so "a & 1 == 0" means (a & 1) == 0, unlike
  // in C.
  std::unique_ptr<TExprNode> Compare() {
    auto a = BitOr();
    for (const char* op : {"==", "!=", "<=", ">=", "<", ">"}) {
      if (IsPunct(op)) {
        Next();
        return Binary(op, std::move(a), BitOr());
      }
    }
    return a;
  }
  std::unique_ptr<TExprNode> BitOr() {
    auto a = BitXor();
    while (IsPunct("|")) {
      Next();
      a = Binary("|", std::move(a), BitXor());
    }
    return a;
  }
  std::unique_ptr<TExprNode> BitXor() {
    auto a = BitAnd();
    while (IsPunct("^")) {
      Next();
      a = Binary("^", std::move(a), BitAnd());
    }
    return a;
  }
  std::unique_ptr<TExprNode> BitAnd() {
    auto a = Shift();
    while (IsPunct("&")) {
      Next();
      a = Binary("&", std::move(a), Shift());
    }
    return a;
  }
  std::unique_ptr<TExprNode> Shift() {
    auto a = Sum();
    while (IsPunct("<<") || IsPunct(">>")) {
      // Copied, because Next() overwrites the token before the operator is used.
      const std::string op = FTok.Text;
      Next();
      a = Binary(op, std::move(a), Sum());
    }
    return a;
  }
  // Folding each new operand into a makes the operators group to the left: 10 - 4 - 3 becomes (10
  // - 4) - 3, which is 3.
  std::unique_ptr<TExprNode> Sum() {
    auto a = Product();
    while (IsPunct("+") || IsPunct("-")) {
      const std::string op = FTok.Text;
      Next();
      a = Binary(op, std::move(a), Product());
    }
    return a;
  }
  std::unique_ptr<TExprNode> Product() {
    auto a = Unary();
    while (IsPunct("*") || IsPunct("/") || IsPunct("%")) {
      const std::string op = FTok.Text;
      Next();
      a = Binary(op, std::move(a), Unary());
    }
    return a;
  }
  std::unique_ptr<TExprNode> Unary() {
    if (!IsPunct("-") && !IsPunct("~")) return Postfix();
    TDepth depth(*this);
    // The node is made before Next(), while the current token still tells which operator it is.
    auto n = Make(IsPunct("-") ? TOp::Neg : TOp::BitNot);
    Next();
    n->Args.push_back(Unary());
    return n;
  }
  // Wraps what it has so far in a new node for each suffix, so a[1].b becomes the member b of the
  // element 1 of a. Chains of suffixes are bounded by the node count, not by the nesting depth.
  std::unique_ptr<TExprNode> Postfix() {
    auto a = Primary();
    for (;;) {
      if (IsPunct(".")) {
        Next();
        if (FTok.Kind != TToken::TKind::Ident) Fail("expected a name after '.'");
        auto n = Make(TOp::Member, FTok.Text);
        n->Args.push_back(std::move(a));
        a = std::move(n);
        Next();
      } else if (IsPunct("[")) {
        TDepth depth(*this);
        Next();
        auto n = Make(TOp::Index);
        n->Args.push_back(std::move(a));
        n->Args.push_back(Ternary());
        Expect("]");
        a = std::move(n);
      } else {
        return a;
      }
    }
  }
  std::unique_ptr<TExprNode> Primary() {
    switch (FTok.Kind) {
      case TToken::TKind::Number:
      case TToken::TKind::Float:
      case TToken::TKind::String: {
        auto n = Make(TOp::Literal);
        if (FTok.Kind == TToken::TKind::Number) n->Literal = TValue::OfInt(FTok.Int);
        if (FTok.Kind == TToken::TKind::Float) n->Literal = TValue{TValue::TKind::Float, 0, FTok.Float, {}, nullptr};
        if (FTok.Kind == TToken::TKind::String) n->Literal = TValue{TValue::TKind::String, 0, 0, FTok.Text, nullptr};
        Next();
        return n;
      }
      case TToken::TKind::Ident: {
        // Tested before names, so a bare true or false is a literal even if a field has that name.
        if (IsWord("true") || IsWord("false")) {
          auto n = Make(TOp::Literal);
          n->Literal = TValue::OfBool(IsWord("true"));
          Next();
          return n;
        }
        std::vector<std::string> path{FTok.Text};
        Next();
        while (IsPunct("::")) {
          Next();
          if (FTok.Kind != TToken::TKind::Ident) Fail("expected a name after '::'");
          path.push_back(FTok.Text);
          Next();
        }
        // A single name goes to the context as a name. An Enum node therefore has at least two
        // path parts, which the evaluator relies on when it reads the one before the last.
        if (path.size() == 1) return Make(TOp::Name, path[0]);
        auto n = Make(TOp::Enum);
        n->Path = std::move(path);
        return n;
      }
      case TToken::TKind::Punct:
        if (IsPunct("(")) {
          TDepth depth(*this);
          Next();
          auto n = Ternary();
          Expect(")");
          return n;
        }
        Fail("unexpected '" + FTok.Text + "'");
      case TToken::TKind::End:
        Fail("unexpected end");
    }
    Fail("unexpected token");
  }

  const std::string& FText;
  size_t FPos = 0;
  TToken FTok;
  int FDepth = 0;
  int FTerms = 0;
};

const char* KindName(TValue::TKind kind) {
  switch (kind) {
    case TValue::TKind::Int: return "an integer";
    case TValue::TKind::Float: return "a float";
    case TValue::TKind::Bool: return "a boolean";
    case TValue::TKind::String: return "a string";
    case TValue::TKind::Bytes: return "a byte array";
    case TValue::TKind::Enum: return "an enum value";
    case TValue::TKind::Object: return "a structure";
    case TValue::TKind::Array: return "an array";
    case TValue::TKind::Stream: return "a stream";
  }
  return "a value";
}

// Bool is left out although it also keeps its value in Int, so true + 1 is a mismatch and not 2.
bool IsIntLike(const TValue& v) { return v.Kind == TValue::TKind::Int || v.Kind == TValue::TKind::Enum; }
bool IsNumber(const TValue& v) { return IsIntLike(v) || v.Kind == TValue::TKind::Float; }
// Expects a number. Integers beyond 2^53 may be rounded, so comparisons of two integers do not go
// through here.
double AsFloat(const TValue& v) { return v.Kind == TValue::TKind::Float ? v.Float : static_cast<double>(v.Int); }

// Arithmetic is done on unsigned values, where overflow wraps; on signed ones it would be
// undefined. This turns the result back.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }

// C++ division truncates towards zero, so the quotient is lowered by one when there is a remainder
// and the signs differ: -7 / 2 gives -3 with remainder -1, hence -4. The caller has refused b ==
// 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  if (a == std::numeric_limits<int64_t>::min() && b == -1) return a;  // wraps, as the other operators do
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// Gives a remainder with the sign of b, matching FloorDiv: for -7 and 2, r is -1 and becomes 1,
// and -4 * 2 + 1 is -7 again.
int64_t FloorMod(int64_t a, int64_t b) {
  // The remainder is 0 for any a, and the smallest integer % -1 would be undefined.
  if (b == -1) return 0;
  int64_t r = a % b;
  if (r != 0 && ((r < 0) != (b < 0))) r += b;
  return r;
}

class TEvaluator {
 public:
  TEvaluator(TExprContext& context, const std::string& text) : FContext(context), FText(text) {}

  [[noreturn]] void Fail(const std::string& why) const {
    throw TStructureError("expression '" + FText + "': " + why);
  }

  TValue Eval(const TExprNode& n) {
    switch (n.Op) {
      case TOp::Literal: return n.Literal;
      case TOp::Name: return FContext.Name(n.Text);
      case TOp::Enum: {
        TValue v = TValue::OfInt(FContext.EnumValue(n.Path));
        v.Kind = TValue::TKind::Enum;
        // Keeps the enum's name with the number. Equal compares integers and enum values by number
        // alone.
        v.Text = n.Path[n.Path.size() - 2];
        return v;
      }
      case TOp::Member: return Member(Eval(*n.Args[0]), n.Text);
      case TOp::Index: {
        const TValue of = Eval(*n.Args[0]);
        const TValue at = Eval(*n.Args[1]);
        if (!IsIntLike(at)) Fail(std::string("an index must be an integer, not ") + KindName(at.Kind));
        // A byte array with a handle is not whole in Text, so the context has to supply the
        // element.
        if (of.Kind == TValue::TKind::Bytes && of.Handle) return FContext.Index(of, at.Int);
        if (of.Kind == TValue::TKind::Bytes) {
          if (at.Int < 0 || static_cast<uint64_t>(at.Int) >= of.Text.size())
            Fail("index " + std::to_string(at.Int) + " is outside the " + std::to_string(of.Text.size()) + " bytes");
          // The cast to uint8_t keeps a byte such as 0xFF at 255 where char is signed.
          return TValue::OfInt(static_cast<uint8_t>(of.Text[static_cast<size_t>(at.Int)]));
        }
        if (of.Kind != TValue::TKind::Array) Fail(std::string("cannot index ") + KindName(of.Kind));
        return FContext.Index(of, at.Int);
      }
      case TOp::Neg: {
        const TValue v = Eval(*n.Args[0]);
        if (v.Kind == TValue::TKind::Float) return TValue{TValue::TKind::Float, 0, -v.Float, {}, nullptr};
        if (!IsIntLike(v)) Fail(std::string("cannot negate ") + KindName(v.Kind));
        // Subtracting from an unsigned zero wraps, so the smallest integer negates to itself
        // instead of overflowing.
        return TValue::OfInt(Wrap(0 - static_cast<uint64_t>(v.Int)));
      }
      case TOp::BitNot: {
        const TValue v = Eval(*n.Args[0]);
        if (!IsIntLike(v)) Fail(std::string("'~' needs an integer, not ") + KindName(v.Kind));
        return TValue::OfInt(~v.Int);
      }
      case TOp::Not: return TValue::OfBool(!Bool(Eval(*n.Args[0]), "not"));
      // Only the chosen branch is evaluated, so n != 0 ? 10 / n : 0 does not divide by zero.
      case TOp::Ternary: return Bool(Eval(*n.Args[0]), "?") ? Eval(*n.Args[1]) : Eval(*n.Args[2]);
      case TOp::Binary: return BinaryOp(n);
    }
    Fail("unknown operation");
  }

  // There is no conversion to a boolean: "not 0" fails. The op is only there to name the operator
  // in the message.
  bool Bool(const TValue& v, const std::string& op) const {
    if (v.Kind != TValue::TKind::Bool) Fail("'" + op + "' needs a boolean, not " + KindName(v.Kind));
    return v.Int != 0;
  }

 private:
  // Lengths of values held in Text are answered here and count bytes; handles go to the context.
  // The test for a handle keeps a byte array that is not whole from reporting the size of Text.
  TValue Member(const TValue& of, const std::string& name) {
    if (of.Kind == TValue::TKind::String && name == "length")
      return TValue::OfInt(static_cast<int64_t>(of.Text.size()));
    if (of.Kind == TValue::TKind::Bytes && !of.Handle && (name == "length" || name == "size"))
      return TValue::OfInt(static_cast<int64_t>(of.Text.size()));
    const bool handle = of.Kind == TValue::TKind::Object || of.Kind == TValue::TKind::Array ||
                        of.Kind == TValue::TKind::Stream || (of.Kind == TValue::TKind::Bytes && of.Handle);
    if (handle)
      return FContext.Member(of, name);
    if (of.Kind == TValue::TKind::Enum && name == "to_i") return TValue::OfInt(of.Int);
    Fail(std::string(KindName(of.Kind)) + " has no member '" + name + "'");
  }

  TValue BinaryOp(const TExprNode& n) {
    const std::string& op = n.Text;
    // Handled before both operands are evaluated below, because the right one must be skipped once
    // the left decides: "n != 0 and 10 / n > 1" relies on it.
    if (op == "and" || op == "or") {
      const bool a = Bool(Eval(*n.Args[0]), op);
      if (op == "and" && !a) return TValue::OfBool(false);
      if (op == "or" && a) return TValue::OfBool(true);
      return TValue::OfBool(Bool(Eval(*n.Args[1]), op));
    }
    const TValue a = Eval(*n.Args[0]);
    const TValue b = Eval(*n.Args[1]);
    if (op == "==" || op == "!=") {
      const bool same = Equal(a, b, op);
      return TValue::OfBool(op == "==" ? same : !same);
    }
    if (op == "<" || op == "<=" || op == ">" || op == ">=") {
      int order = 0;
      if (IsNumber(a) && IsNumber(b)) {
        if (IsIntLike(a) && IsIntLike(b)) order = a.Int < b.Int ? -1 : a.Int > b.Int ? 1 : 0;
        else order = AsFloat(a) < AsFloat(b) ? -1 : AsFloat(a) > AsFloat(b) ? 1 : 0;
      } else if (a.Kind == TValue::TKind::String && b.Kind == TValue::TKind::String) {
        order = a.Text.compare(b.Text);
      } else {
        Mismatch(op, a, b);
      }
      const bool r = op == "<" ? order < 0 : op == "<=" ? order <= 0 : op == ">" ? order > 0 : order >= 0;
      return TValue::OfBool(r);
    }
    if (op == "+" && a.Kind == TValue::TKind::String && b.Kind == TValue::TKind::String)
      return TValue{TValue::TKind::String, 0, 0, a.Text + b.Text, nullptr};
    if (!IsNumber(a) || !IsNumber(b)) Mismatch(op, a, b);
    // Both are numbers here and at least one is a float, so 1 / 2.0 gives 0.5 while 1 / 2 gives 0.
    // The remainder, bit and shift operators take integers only.
    if (!IsIntLike(a) || !IsIntLike(b)) {
      if (op == "+" || op == "-" || op == "*" || op == "/") {
        const double x = AsFloat(a), y = AsFloat(b);
        const double r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
        return TValue{TValue::TKind::Float, 0, r, {}, nullptr};
      }
      Mismatch(op, a, b);
    }
    const uint64_t x = static_cast<uint64_t>(a.Int), y = static_cast<uint64_t>(b.Int);
    if (op == "+") return TValue::OfInt(Wrap(x + y));
    if (op == "-") return TValue::OfInt(Wrap(x - y));
    if (op == "*") return TValue::OfInt(Wrap(x * y));
    if (op == "/" || op == "%") {
      if (b.Int == 0) Fail("division by zero");
      return TValue::OfInt(op == "/" ? FloorDiv(a.Int, b.Int) : FloorMod(a.Int, b.Int));
    }
    if (op == "&") return TValue::OfInt(a.Int & b.Int);
    if (op == "|") return TValue::OfInt(a.Int | b.Int);
    if (op == "^") return TValue::OfInt(a.Int ^ b.Int);
    // Only the two shifts are left by now. A count outside this range would be undefined for a
    // 64-bit value.
    if (b.Int < 0 || b.Int > 63) Fail("shift by " + std::to_string(b.Int) + " is outside 0..63");
    if (op == "<<") return TValue::OfInt(Wrap(x << b.Int));
    // Shifts the signed value, not x, so the sign is kept: -8 >> 1 gives -4.
    return TValue::OfInt(a.Int >> b.Int);
  }

  bool Equal(const TValue& a, const TValue& b, const std::string& op) const {
    if (IsIntLike(a) && IsIntLike(b)) return a.Int == b.Int;
    if (IsNumber(a) && IsNumber(b)) return AsFloat(a) == AsFloat(b);
    if (a.Kind == TValue::TKind::Bool && b.Kind == TValue::TKind::Bool) return a.Int == b.Int;
    const bool textual = [](TValue::TKind k) { return k == TValue::TKind::String || k == TValue::TKind::Bytes; }(a.Kind);
    // Comparing Text would judge such an array by incomplete contents, so this refusal has to come
    // before the comparison below.
    if ((a.Kind == TValue::TKind::Bytes && a.Handle) || (b.Kind == TValue::TKind::Bytes && b.Handle))
      Fail("'" + op + "' cannot take a byte array longer than the parse keeps");
    if (textual && a.Kind == b.Kind) return a.Text == b.Text;
    Mismatch(op, a, b);
  }

  [[noreturn]] void Mismatch(const std::string& op, const TValue& a, const TValue& b) const {
    Fail("'" + op + "' cannot take " + KindName(a.Kind) + " and " + KindName(b.Kind));
  }

  TExprContext& FContext;
  const std::string& FText;
};

}  // namespace

// These are defined here because unique_ptr needs the complete TExprNode to delete it, and the
// header only declares that type.
TExpression::TExpression() = default;
TExpression::~TExpression() = default;
TExpression::TExpression(TExpression&&) noexcept = default;
TExpression& TExpression::operator=(TExpression&&) noexcept = default;

TExpression TExpression::Parse(const std::string& text) {
  TExpression e;
  // Stored first, since the parser reads from this string and does not copy it. The nodes own
  // their strings, so the result can be moved afterwards.
  e.FText = text;
  TParser parser(e.FText);
  e.FRoot = parser.ParseAll();
  return e;
}

TValue TExpression::Evaluate(TExprContext& context) const {
  TEvaluator evaluator(context, FText);
  // Needs a parsed expression: FRoot is null after default construction or after being moved from.
  return evaluator.Eval(*FRoot);
}

int64_t TExpression::EvaluateInt(TExprContext& context) const {
  const TValue v = Evaluate(context);
  if (v.Kind == TValue::TKind::Int || v.Kind == TValue::TKind::Enum) return v.Int;
  throw TStructureError("expression '" + FText + "' gives " + KindName(v.Kind) + ", not an integer");
}

bool TExpression::EvaluateBool(TExprContext& context) const {
  const TValue v = Evaluate(context);
  if (v.Kind == TValue::TKind::Bool) return v.Int != 0;
  throw TStructureError("expression '" + FText + "' gives " + KindName(v.Kind) + ", not a boolean");
}

}  // namespace quindle::structures
