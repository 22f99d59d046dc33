/*
 * Keeps the table of live objects by id, which HandleObject's constructor fills, its destructor
 * empties and FindHandle searches.
 */
#include "simhmd/openxr/Handles.h"

namespace simhmd::openxr {
namespace {

struct Entry {
  HandleKind kind;
  HandleObject* object;
};

std::unordered_map<uint64_t, Entry>& Live() {
  static std::unordered_map<uint64_t, Entry> live;
  return live;
}

// Counting starts at 1 because 0 is the null handle.
uint64_t g_nextId = 1;

}  // namespace

HandleObject::HandleObject(HandleKind kind) : id_(g_nextId++) { Live()[id_] = Entry{kind, this}; }

HandleObject::~HandleObject() { Live().erase(id_); }

HandleObject* FindHandle(uint64_t id, HandleKind kind) {
  auto it = Live().find(id);
  if (it == Live().end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

}  // namespace simhmd::openxr
