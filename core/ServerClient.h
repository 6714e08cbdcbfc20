#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Account.h"
#include "core/Config.h"
#include "core/FocusFields.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Result.h"
#include "core/ServerError.h"

namespace vuro {

// The way to the Vuro service. Built afresh for every request (ServiceClients), so a sign-in,
// sign-out or settings edit applies to the next request. Every request blocks (run it on a
// worker) and ends early as ServerError::offline when its stop token is triggered.
class ServerClient {
 public:
  // This computer as the sign-in names it.
  struct Device {
    std::string id;  // deviceIDFor(the platform's UUID)
    std::string name;
    bool operator==(const Device&) const = default;
  };

  std::string baseURL;
  std::optional<std::string> token;
  std::shared_ptr<HttpTransport> transport;  // none: the shared libcurl transport
  Device device;

  struct Started {
    std::string request;
    double pollEvery = 0;  // seconds
  };
  struct Poll {
    struct SignedIn {
      std::string token;
      Account account;
      bool operator==(const SignedIn&) const = default;
    };
    std::optional<SignedIn> signedIn;  // absent: the link was not opened yet
    bool pending() const { return !signedIn; }
  };
  struct Dictated {
    std::string text;
    std::string raw;
    std::int64_t words = 0;
  };
  struct Commanded {
    std::string text;
    bool unchanged = false;
    std::string instruction;
  };
  struct Summary {
    std::string title;
    std::string summary;
  };

  // Base URL from the settings (the default one when it is no URL), token from account.json.
  static ServerClient fromSettings(Device device, const Config& config);

  static const std::string& version();
  // 64 lower-case hex digits, stable per machine for the machine's UUID.
  static std::string deviceIDFor(std::string_view platformUUID);

  // The "context" object of a request; none without a snapshot.
  static std::optional<Json> context(const FocusFields* focus);
  static std::optional<Json> context(const std::optional<FocusFields>& focus);
  // A failed answer in the user's words; never offline.
  static ServerError error(int status, std::string_view data);
  // Compact JSON text of a value, "null" for none or for a value that cannot be written.
  static std::string json(const std::optional<Json>& value);
  // The answer decoder's key mapping: "poll_every" -> "pollEvery".
  static std::string fieldName(std::string_view key);
  // The base URL with the request path appended as further path components.
  static std::optional<std::string> requestURL(std::string_view base, std::string_view path);

  Result<Account> account(std::stop_token stop = {}) const;
  Result<Started> startSignIn(std::string email, std::stop_token stop = {}) const;
  Result<Poll> poll(std::string request, std::stop_token stop = {}) const;
  Result<void> signOut(std::stop_token stop = {}) const;
  Result<std::string> cleanup(std::string transcript, std::optional<FocusFields> context,
                              std::vector<std::string> vocabulary, std::stop_token stop = {}) const;
  Result<Dictated> dictation(std::filesystem::path audio, std::optional<FocusFields> context,
                             std::vector<std::string> vocabulary, std::stop_token stop = {}) const;
  Result<Commanded> command(std::string selection, std::optional<std::string> instruction,
                            std::optional<std::filesystem::path> audio, std::optional<FocusFields> context,
                            std::vector<std::string> vocabulary, std::stop_token stop = {}) const;
  Result<Summary> noteSummary(Json material, std::vector<std::string> vocabulary,
                              std::stop_token stop = {}) const;
  Result<std::string> noteAnswer(std::string question, Json material, std::int64_t elapsed, bool missed,
                                 std::vector<std::string> vocabulary, std::stop_token stop = {}) const;
  Result<std::string> notesAnswer(std::string question, std::vector<Json> notes,
                                  std::vector<std::string> vocabulary, std::stop_token stop = {}) const;

 private:
  using Fields = std::vector<std::pair<std::string, std::optional<Json>>>;
  using Form = std::vector<std::pair<std::string, std::string>>;

  // Both give the answer with its keys mapped to field names.
  Result<Json> send(std::string_view path, std::string method, std::optional<Fields> json, double timeout,
                    std::stop_token stop) const;
  Result<Json> send(std::string_view path, const Form& form, const std::optional<std::filesystem::path>& audio,
                    std::stop_token stop) const;
  Result<Json> perform(HttpRequest request, std::stop_token stop) const;
  std::vector<std::pair<std::string, std::string>> commonHeaders() const;
};

}  // namespace vuro
