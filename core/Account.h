#pragma once
#include <string>

namespace vuro {

// The service's account record; of it the program uses the address.
struct Account {
  std::string email;
  bool operator==(const Account&) const = default;
};

}  // namespace vuro
