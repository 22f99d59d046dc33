// The handles the runtime gives out. A handle is a number never used twice,
// so a destroyed handle stays invalid even when its memory is reused, and a
// handle of the wrong kind is found as no handle at all.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace simhmd::openxr {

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

// Every object but the instance is owned by its parent's list: the new one's
// handle goes to the application and the object onto that list, and
// destroying the handle drops it from there.
template <typename H, typename T>
void Adopt(std::vector<std::unique_ptr<T>>& owned, std::unique_ptr<T> object, H* handle) {
  *handle = object->template Handle<H>();
  owned.push_back(std::move(object));
}

template <typename T>
void Drop(std::vector<std::unique_ptr<T>>& owned, const T* object) {
  owned.erase(std::remove_if(owned.begin(), owned.end(), [&](const auto& o) { return o.get() == object; }),
              owned.end());
}

}  // namespace simhmd::openxr
