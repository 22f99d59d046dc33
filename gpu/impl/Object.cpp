// Reference counting, and the object account of Gpu.h: while the account is
// open, each new object starts with the account's holds on top of its
// creator's reference, and the account remembers it in the order made. Kept
// in this one file, which the OpenXR runtime also builds on its own.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "gpu/Gpu.h"

namespace gpu {

namespace {

// An owner would have to release an object this many times too often before
// the account's holds ran out and the object was freed twice after all.
constexpr uint32_t kAccountHolds = 8;

struct Account {
  std::atomic<bool> open{false};
  std::mutex lock;
  std::vector<Object*> made;
};

Account& TheAccount() {
  static Account account;
  return account;
}

// The references the open account takes on `object`, just made; 0 when none is open.
uint32_t AccountHolds(Object* object) {
  Account& a = TheAccount();
  if (!a.open.load(std::memory_order_relaxed)) return 0;
  std::lock_guard<std::mutex> guard(a.lock);
  if (!a.open) return 0;
  a.made.push_back(object);
  return kAccountHolds;
}

}  // namespace

Object::Object() : refs_(1 + AccountHolds(this)) {}

uint32_t Object::AddRef() { return ++refs_; }

uint32_t Object::Release() {
  // A release past zero is a caller bug; refusing it is safer than a double free.
  if (refs_ == 0) return 0;
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

void StartObjectAccount() {
  Account& a = TheAccount();
  std::lock_guard<std::mutex> guard(a.lock);
  a.made.clear();
  a.open = true;
}

ObjectAccount FinishObjectAccount() {
  Account& a = TheAccount();
  std::vector<Object*> made;
  {
    std::lock_guard<std::mutex> guard(a.lock);
    a.open = false;
    made.swap(a.made);
  }
  ObjectAccount result;
  result.made = static_cast<uint32_t>(made.size());
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    Object* object = *it;
    const uint32_t references = object->AddRef() - 1;
    object->Release();
    if (references > kAccountHolds) ++result.stillHeld;
    if (references < kAccountHolds) ++result.releasedTooOften;
    // Only the holds that are left: an object released too often goes now,
    // once, and one still held stays with whoever holds it.
    for (uint32_t i = std::min(references, kAccountHolds); i > 0; --i) object->Release();
  }
  return result;
}

}  // namespace gpu
