#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace vuro {

// account.json: the sign-in token and address, the only place the token lives. Never
// readable by anyone but the owner, not even while it is being written.
struct AccountFile {
  std::string token;
  std::string email;

  static std::filesystem::path file();
  // Creates the data folder (0700), writes compact {"token","email"} atomically, mode 0600.
  Result<void> write() const;
  // Removes the file; a missing file or any failure is ignored.
  static void remove();
  // Missing, unreadable or invalid (both keys must be texts) gives none.
  static std::optional<AccountFile> read();
  static std::optional<AccountFile> decode(std::string_view text);

  bool operator==(const AccountFile&) const = default;
};

}  // namespace vuro
