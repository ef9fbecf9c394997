// SPDX-License-Identifier: MIT
// The expression language of definitions (sizes, conditions, positions, repeat counts): parsed
// once when the definition is read, evaluated against a context that knows the fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quindle::structures {

/// A value an expression computes or refers to.
struct TValue {
  /// What the value is; Object, Array and Stream are handles the context understands.
  enum class TKind { Int, Float, Bool, String, Bytes, Enum, Object, Array, Stream };
  TKind Kind = TKind::Int;  ///< what it is
  int64_t Int = 0;          ///< Int, Bool (0 or 1) and Enum values
  double Float = 0;         ///< Float values
  std::string Text;         ///< String values, Bytes contents, an Enum's enum name
  const void* Handle = nullptr;  ///< the context's object, array or stream, or a byte array it did not keep whole

  /// An integer.
  static TValue OfInt(int64_t v) { return TValue{TKind::Int, v, 0, {}, nullptr}; }
  /// A boolean.
  static TValue OfBool(bool v) { return TValue{TKind::Bool, v ? 1 : 0, 0, {}, nullptr}; }
};

/// What an expression's names mean: supplied by the parser while it runs.
class TExprContext {
 public:
  virtual ~TExprContext() = default;
  /// The value of a bare name: a field of the current object, _root, _parent, _io, _ or _index.
  virtual TValue Name(const std::string& name) = 0;
  /// A member of an object, array or stream handle (fields, size, length, pos, eof...).
  virtual TValue Member(const TValue& of, const std::string& name) = 0;
  /// An element of an array handle.
  virtual TValue Index(const TValue& of, int64_t index) = 0;
  /// The number of enum::value (the path holds every part, the last being the value).
  virtual int64_t EnumValue(const std::vector<std::string>& path) = 0;
};

struct TExprNode;

/// A parsed expression.
class TExpression {
 public:
  /// An empty expression, to be assigned a parsed one.
  TExpression();
  ~TExpression();
  /// Takes over a parsed expression.
  TExpression(TExpression&&) noexcept;
  /// Takes over a parsed expression.
  TExpression& operator=(TExpression&&) noexcept;
  /// Parses text; throws TStructureError naming what is wrong and where in the text.
  static TExpression Parse(const std::string& text);
  /// Computes the value; throws TStructureError on a type mismatch, division by zero and the like.
  TValue Evaluate(TExprContext& context) const;
  /// The value as an integer (an Int, Bool or Enum), or an error naming the expression.
  int64_t EvaluateInt(TExprContext& context) const;
  /// The value as a boolean (a Bool), or an error naming the expression.
  bool EvaluateBool(TExprContext& context) const;
  /// The text it was parsed from.
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
  std::unique_ptr<TExprNode> FRoot;
};

}  // namespace quindle::structures
