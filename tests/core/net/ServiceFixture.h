#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/AccountFile.h"
#include "core/Failure.h"
#include "core/ServerError.h"
#include "tests/support/StandInService.h"
#include "tests/support/TestServices.h"
#include "tests/support/TempHome.h"

namespace vuro::testing {

// Writes account.json of the current home, as a finished sign-in does.
inline void writeAccount(std::string token, std::string email) {
  AccountFile file{std::move(token), std::move(email)};
  ASSERT_TRUE(file.write().ok());
}

// A temporary home whose config.json points at a fresh stand-in service.
class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture() { service.useAsServer(); }

  static void signIn(std::string token = "tok-1", std::string email = "ann@example.com") {
    writeAccount(std::move(token), std::move(email));
  }

  TempHome home;
  StandInService service;
};

// The service's failure inside a result; none for a success or another kind of failure.
template <class R>
const ServerError* serverError(const R& result) {
  return result.ok() ? nullptr : result.failure().server();
}

using Reply = StandInService::Reply;
using Headers = std::vector<std::pair<std::string, std::string>>;

}  // namespace vuro::testing
