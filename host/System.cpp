// SPDX-License-Identifier: MIT
// Base objects: hexadecimal formatting, the class records of the root classes, assignment and
// components with their owners.
#include "host/System.h"

#include <algorithm>

namespace quindle::host {

// Digits come out lowest first, are padded at the end and then reversed: 0x1F with 4 digits goes
// from "F1" to "F100" to "001F". The do loop gives value 0 its one digit even when digits is 0,
// and a value longer than digits is not cut.
AnsiString IntToHex(uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  AnsiString text;
  do {
    text.push_back(kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(text.size()) < digits) text.push_back('0');
  std::reverse(text.begin(), text.end());
  return text;
}

const TClassInfo& TObject::StaticClass() {
  // One static record per class, because InheritsFrom compares the addresses of records, not their
  // names.
  static const TClassInfo info{"TObject", nullptr, nullptr, nullptr};
  return info;
}

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info{"TPersistent", &TObject::StaticClass(), nullptr, nullptr};
  return info;
}

void TPersistent::Assign(const TPersistent& source) {
  throw EInvalidCast(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
}

namespace {
TComponent* CreateComponent(TComponent* owner) { return new TComponent(owner); }
}  // namespace

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info{"TComponent", &TPersistent::StaticClass(), &CreateComponent, nullptr};
  return info;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

// Owned components go first, last inserted first, so that each sees its owner still whole.
TComponent::~TComponent() {
  FComponentState |= csDestroying;
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    // The child leaves the list and loses its owner before it is deleted. Otherwise its destructor
    // would call RemoveComponent here and change FComponents a second time.
    FComponents.pop_back();
    child->FOwner = nullptr;
    delete child;
  }
  // A component deleted before its owner takes itself off the owner's list, so the owner does not
  // delete it again.
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetDesigning(bool designing) { SetComponentStateFlag(csDesigning, designing); }

void TComponent::SetComponentStateFlag(uint32_t flag, bool on) {
  if (on)
    FComponentState |= flag;
  else
    FComponentState &= ~flag;
}

void TComponent::Loaded() { FComponentState &= ~(csLoading | csReading); }

void TComponent::InsertComponent(TComponent* c) {
  FComponents.push_back(c);
  c->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  // Only breaks the link between the two; the component itself is not deleted.
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
  c->FOwner = nullptr;
}

}  // namespace quindle::host
