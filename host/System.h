// SPDX-License-Identifier: MIT
// Base objects of the platform layer: byte strings, geometry records, the exception
// hierarchy, the root object with run-time class identity, and components with owners.
#pragma once

#include "Quindle/QuindleVersion.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quindle::host {

// A length-counted string of 8-bit characters that may hold any byte value, 0 included.
using AnsiString = std::string;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint& a, const TPoint& b) { return std::tie(a.X, a.Y) == std::tie(b.X, b.Y); }
  friend bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize& a, const TSize& b) { return std::tie(a.cx, a.cy) == std::tie(b.cx, b.cy); }
  friend bool operator!=(const TSize& a, const TSize& b) { return !(a == b); }
};

// Left and top included, right and bottom excluded.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect& a, const TRect& b) { return std::tie(a.Left, a.Top, a.Right, a.Bottom) == std::tie(b.Left, b.Top, b.Right, b.Bottom); }
  friend bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}

// Upper-case hexadecimal digits of value, at least `digits` of them, with leading zeros.
AnsiString IntToHex(uint64_t value, int digits);

// The base exception with a message text.
class QUINDLE_HOST_EXPORT Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

class QUINDLE_HOST_EXPORT EStreamError : public Exception { using Exception::Exception; };
class QUINDLE_HOST_EXPORT EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class QUINDLE_HOST_EXPORT EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class QUINDLE_HOST_EXPORT EReadError : public EStreamError { using EStreamError::EStreamError; };
class QUINDLE_HOST_EXPORT EWriteError : public EStreamError { using EStreamError::EStreamError; };
class QUINDLE_HOST_EXPORT EOutOfMemory : public Exception { using Exception::Exception; };
class QUINDLE_HOST_EXPORT EInvalidCast : public Exception { using Exception::Exception; };
class QUINDLE_HOST_EXPORT EInvalidOperation : public Exception { using Exception::Exception; };
class QUINDLE_HOST_EXPORT EArgumentError : public Exception { using Exception::Exception; };
class QUINDLE_HOST_EXPORT EClipboardException : public Exception { using Exception::Exception; };
// An operation that its caller asked to stop before it was done; nothing it would change has changed.
class QUINDLE_HOST_EXPORT EAbort : public Exception { using Exception::Exception; };

class TObject;
class TComponent;
struct TPropInfo;

// Run-time identity of a class: its name, its parent, how to make one (components only)
// and the published properties it lists, in published order.
struct TClassInfo {
  const char* Name = "";
  const TClassInfo* Parent = nullptr;
  TComponent* (*Create)(TComponent* owner) = nullptr;
  const std::vector<TPropInfo>* (*Properties)() = nullptr;

  bool InheritsFrom(const TClassInfo* other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
      if (c == other) return true;
    return false;
  }
};
using TClass = const TClassInfo*;

// Declares the static class record and the virtual accessor of a class.
#define HOST_CLASS(Name)                                    \
 public:                                                    \
  static const ::quindle::host::TClassInfo& StaticClass();   \
  ::quindle::host::TClass ClassType() const override { return &StaticClass(); }

// The root object.
class QUINDLE_HOST_EXPORT TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  virtual TClass ClassType() const { return &StaticClass(); }
  const char* ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
};

// Checked down-cast in the class library's manner: raises EInvalidCast ("Invalid class typecast").
template <class T>
T* As(TObject* object) {
  if (object == nullptr) return nullptr;
  if (!object->InheritsFrom(&T::StaticClass())) throw EInvalidCast("Invalid class typecast");
  return static_cast<T*>(object);
}

// The streamable base: objects whose published properties a form file stores.
class QUINDLE_HOST_EXPORT TPersistent : public TObject {
  HOST_CLASS(TPersistent)
 public:
  // Copies the state of source; the base raises EInvalidCast for classes that cannot be assigned.
  virtual void Assign(const TPersistent& source);
};

enum TComponentStateFlag : uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csDesigning = 1u << 4,
  csDestroying = 1u << 3,
};
using TComponentState = uint32_t;

// A component may have an owner, which destroys it with itself.
class QUINDLE_HOST_EXPORT TComponent : public TPersistent {
  HOST_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  TComponentState ComponentState() const { return FComponentState; }
  // Design-time and loading flags are set by the designer and the form reader.
  void SetDesigning(bool designing);
  void SetComponentStateFlag(uint32_t flag, bool on);
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(index); }

  // Called by the form reader after every stored property was set.
  virtual void Loaded();

 private:
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  TComponent* FOwner = nullptr;
  std::string FName;
  TComponentState FComponentState = 0;
  std::vector<TComponent*> FComponents;
};

}  // namespace quindle::host
