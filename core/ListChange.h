#pragma once
#include <cstddef>

namespace vuro {

// One change of an observed list, fine-grained so that list views never reset needlessly.
struct ListChange {
  enum class Kind { inserted, removed, changed, reset };
  Kind kind = Kind::reset;
  std::size_t index = 0;  // first row touched
  std::size_t count = 0;  // rows touched
  bool operator==(const ListChange&) const = default;
};

}  // namespace vuro
