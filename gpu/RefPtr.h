// Holds one reference on a gpu::Object: the context holds what is bound
// this way, and tests hold what they create.
#pragma once

#include <utility>

namespace gpu {

template <typename T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) {  // adds a reference
    if (p_) p_->AddRef();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~RefPtr() { Reset(); }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  // Takes over a reference the caller already owns.
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // For a Create call's out-parameter: drops what is held and lets the call
  // store the reference it hands over, as in device->CreateX(..., ptr.Put()).
  T** Put() {
    Reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace gpu
