// Hooks that let song text write values by name instead of number, such as
// a bank wave in a granular header ("bank"). The compiler resolves names,
// the dumper prints them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace synth {

// Either function may be empty.
struct SongSymbols {
  // The value of `name` for `field`, or nothing when the name is unknown.
  std::function<std::optional<uint32_t>(std::string_view field, std::string_view name)> resolve;
  // A name to print for `value` of `field`, or nothing to print the number.
  std::function<std::optional<std::string>(std::string_view field, uint32_t value)> name;
};

}  // namespace synth
