// What a set-up could not make, by name and in the order it tried, so that
// an incomplete scene can say in one line what it lacks. Nothing here
// decides: the caller says what the show does without the parts.
#pragma once

#include <string>
#include <vector>

namespace render {

class MissingParts {
 public:
  // Records `name` when `made` is false; returns `made`.
  bool Note(bool made, const char* name);
  void Add(const MissingParts& other);
  void Clear() { names_.clear(); }

  bool Empty() const { return names_.empty(); }
  const std::vector<std::string>& Names() const { return names_; }
  // "a", "a and b", "a, b and c".
  std::string Listed() const;

 private:
  std::vector<std::string> names_;
};

}  // namespace render
