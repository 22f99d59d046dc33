// The handles the runtime gives out. A handle is a number never used twice,
// so a destroyed handle stays invalid even when its memory is reused, and a
// handle of the wrong kind is found as no handle at all.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace xrrt {

enum class HandleKind { Instance, Session, Space, Swapchain, ActionSet, Action };

class HandleObject {
 public:
  explicit HandleObject(HandleKind kind);
  virtual ~HandleObject();
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  uint64_t Id() const { return id_; }
  template <typename H>
  H Handle() const {
    return reinterpret_cast<H>(static_cast<uintptr_t>(id_));
  }

 private:
  uint64_t id_;
};

// The live object of kind T::kKind behind `handle`, or null.
HandleObject* FindHandle(uint64_t id, HandleKind kind);

template <typename T, typename H>
T* Find(H handle) {
  return static_cast<T*>(FindHandle(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)), T::kKind));
}

}  // namespace xrrt
