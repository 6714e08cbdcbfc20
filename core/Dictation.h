#pragma once
#include <string>
#include <vector>

#include "core/Date.h"
#include "core/Json.h"
#include "core/Result.h"
#include "core/Uuid.h"

namespace vuro {

// One entry of the dictation history.
struct Dictation {
  Uuid id = Uuid::random();
  Date date = Date::now();
  std::string kind = "dictation";
  std::string appName;
  std::string raw;
  std::string text;
  double seconds = 0;

  // Pieces of text between Unicode blanks.
  int words() const;

  Json toJson() const;
  static Result<Dictation> fromJson(const Json& object);
};

}  // namespace vuro
