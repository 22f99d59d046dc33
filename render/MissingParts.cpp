/*
 * Collects the names of failed parts and joins them into one phrase.
 */
#include "render/MissingParts.h"

namespace render {

bool MissingParts::Note(bool made, const char* name) {
  if (!made) names_.emplace_back(name);
  return made;
}

void MissingParts::Add(const MissingParts& other) {
  names_.insert(names_.end(), other.names_.begin(), other.names_.end());
}

std::string MissingParts::Listed() const {
  std::string text;
  for (size_t i = 0; i < names_.size(); ++i) {
    // With three names, i = 1 adds a comma and i = 2, the last, adds " and ".
    if (i > 0) text += i + 1 == names_.size() ? " and " : ", ";
    text += names_[i];
  }
  return text;
}

}  // namespace render
