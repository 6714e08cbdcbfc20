#include "core/AccountFile.h"

#include <system_error>

#include "core/Config.h"
#include "core/Files.h"
#include "core/JsonFields.h"

namespace vuro {
namespace {

// A sane bound for a file holding two short texts.
constexpr std::size_t maxFileBytes = std::size_t{1} << 20;

}  // namespace

std::filesystem::path AccountFile::file() { return Config::directory() / "account.json"; }

Result<void> AccountFile::write() const {
  using std::filesystem::perms;
  if (auto made = files::createFolders(Config::directory(), perms::owner_all); !made) return made;
  Json object = {{"token", token}, {"email", email}};
  auto text = json::write(object);
  if (!text) return text.failure();
  if (auto written = files::writeAtomically(file(), *text); !written) return written;
  return files::setMode(file(), perms::owner_read | perms::owner_write);
}

void AccountFile::remove() {
  std::error_code ignored;
  std::filesystem::remove(file(), ignored);
  // Nor may a write that a crash cut short keep the token.
  files::removeTemporaries(file());
}

std::optional<AccountFile> AccountFile::read() {
  auto text = files::readRegularFile(file(), maxFileBytes);
  if (!text) return std::nullopt;
  return decode(*text);
}

std::optional<AccountFile> AccountFile::decode(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto token = json::requireString(*parsed, "token");
  auto email = json::requireString(*parsed, "email");
  if (!token || !email) return std::nullopt;
  return AccountFile{std::move(*token), std::move(*email)};
}

}  // namespace vuro
