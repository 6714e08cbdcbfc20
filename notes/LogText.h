#pragma once
#include <string>
#include <string_view>

namespace vuro::logtext {

// A name from outside (a device, a meeting) as one quoted log value: no control characters,
// and no quote or backslash that could end the value early.
std::string plain(std::string_view text);
// A number with two decimals and a point, whatever the user's locale says.
std::string fixed2(double value);

}  // namespace vuro::logtext
