#include "core/ServerClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "core/AccountFile.h"
#include "core/Config.h"
#include "core/CurlTransport.h"
#include "core/Files.h"
#include "core/JsonFields.h"
#include "core/Unicode.h"
#include "core/Uuid.h"

#ifndef VURO_VERSION_TEXT
#define VURO_VERSION_TEXT "0.4.0"
#endif

namespace vuro {
namespace {

// Fixed forever: it determines every identifier already sent to the service.
constexpr std::string_view deviceTextPrefix = "vuro-device:";
static_assert(deviceTextPrefix.size() == 12 && deviceTextPrefix.back() == ':');

// An audio file is read whole into the body; this keeps a wrong path from exhausting memory.
constexpr std::size_t maxAudioBytes = std::size_t{1} << 30;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string out = text;
  curl_free(text);
  return out;
}

// An absolute URL with a scheme and a host, as libcurl reads it.
UrlHandle parseURL(std::string_view text) {
  if (text.empty()) return nullptr;
  UrlHandle url(curl_url());
  if (!url) return nullptr;
  std::string copy(text);
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return nullptr;
  if (!urlPart(url.get(), CURLUPART_HOST)) return nullptr;
  return url;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isLoopbackHost(std::string host) {
  host = lower(std::move(host));
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// The token is a password: it goes over plain http only to this machine.
Result<void> checkTokenTransport(const std::string& url) {
  UrlHandle parsed = parseURL(url);
  if (!parsed) return Failure::system("The Vuro server address is not valid: " + url);
  std::string scheme = lower(urlPart(parsed.get(), CURLUPART_SCHEME).value_or(""));
  std::string host = urlPart(parsed.get(), CURLUPART_HOST).value_or("");
  if (scheme == "https" || isLoopbackHost(host)) return {};
  return Failure::system("Vuro does not send your sign-in to " + host +
                         " over an unencrypted connection. Use an https address for the server.");
}

Failure undecodable(const Failure& why) {
  return Failure::system("The Vuro server's answer cannot be read. " + why.description() + ".");
}

// The answer decoder's view of a JSON text: object keys mapped to field names, at every depth.
Json mapKeys(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[ServerClient::fieldName(it.key())] = mapKeys(it.value());
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(mapKeys(element));
    return out;
  }
  return value;
}

Result<Json> decodeAnswer(std::string_view body) {
  auto parsed = json::parse(body.empty() ? std::string_view("{}") : body);
  if (!parsed) return undecodable(parsed.failure());
  return mapKeys(*parsed);
}

Result<Json> requireObject(const Json& answer) {
  if (!answer.is_object()) return Failure::system("The Vuro server's answer cannot be read. It is not a JSON object.");
  return answer;
}

template <class T, class F>
Result<T> field(const Json& answer, std::string_view key, F require) {
  if (!answer.is_object()) return Failure::system("The Vuro server's answer cannot be read. It is not a JSON object.");
  auto value = require(answer, key);
  if (!value) return undecodable(value.failure());
  return std::move(*value);
}

Result<std::string> text(const Json& answer, std::string_view key) {
  return field<std::string>(answer, key, json::requireString);
}

Result<Account> decodeAccount(const Json& answer) {
  auto email = text(answer, "email");
  if (!email) return email.failure();
  return Account{std::move(*email)};
}

Json vocabularyJson(const std::vector<std::string>& vocabulary) {
  Json list = Json::array();
  for (const auto& word : vocabulary) list.push_back(word);
  return list;
}

}  // namespace

namespace {

std::string sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(digits[digest[i] >> 4]);
    out.push_back(digits[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace

ServerClient ServerClient::fromSettings(Device device, const Config& config) {
  ServerClient client;
  client.baseURL = parseURL(config.serverURL) ? config.serverURL : Config::defaultServerURL();
  if (auto account = AccountFile::read()) client.token = std::move(account->token);
  client.transport = CurlTransport::shared();
  client.device = std::move(device);
  return client;
}

const std::string& ServerClient::version() {
  static const std::string text = VURO_VERSION_TEXT;
  return text;
}

std::string ServerClient::deviceIDFor(std::string_view uuid) {
  return sha256Hex(std::string(deviceTextPrefix) + std::string(uuid));
}

std::optional<Json> ServerClient::context(const FocusFields* focus) {
  if (!focus) return std::nullopt;
  Json object = {{"app", {{"name", focus->appName}, {"bundle_id", focus->bundleID}}}, {"secure", focus->isSecure}};
  if (focus->windowTitle) object["window_title"] = *focus->windowTitle;
  Json fieldObject = Json::object();
  auto add = [&fieldObject](const char* key, const std::optional<std::string>& value) {
    if (value) fieldObject[key] = *value;
  };
  add("role", focus->role);
  add("label", focus->label);
  add("text_before", focus->textBefore);
  add("selected", focus->selectedText);
  add("text_after", focus->textAfter);
  if (!fieldObject.empty()) object["field"] = std::move(fieldObject);
  return object;
}

std::optional<Json> ServerClient::context(const std::optional<FocusFields>& focus) {
  return context(focus ? &*focus : nullptr);
}

ServerError ServerClient::error(int status, std::string_view data) {
  std::optional<std::string> code, message, raw;
  auto parsed = json::parse(data);
  if (parsed && parsed->is_object()) {
    Json body = mapKeys(*parsed);
    // Any key of the wrong type spoils the whole body, as a failed decoding does.
    bool wellFormed = true;
    auto take = [&](const char* key, std::optional<std::string>& into) {
      auto it = body.find(key);
      if (it == body.end() || it->is_null()) return;
      if (it->is_string()) into = it->get<std::string>();
      else wellFormed = false;
    };
    take("error", code);
    take("message", message);
    take("raw", raw);
    if (!wellFormed) code = message = raw = std::nullopt;
  }
  std::string text = message ? *message : "The Vuro server answered " + std::to_string(status) + ".";
  using Case = ServerError::Case;
  if (code == "signed_out") return {Case::signedOut, std::move(text), std::nullopt};
  if (code == "upstream") return {Case::upstream, std::move(text), std::move(raw)};
  if (code == "expired") return {Case::expired, std::move(text), std::nullopt};
  if (code == "upgrade_required") return {Case::upgradeRequired, std::move(text), std::nullopt};
  return {Case::other, std::move(text), std::nullopt};
}

std::string ServerClient::json(const std::optional<Json>& value) {
  if (!value) return "null";
  auto text = json::write(*value);
  return text ? std::move(*text) : "null";
}

std::string ServerClient::fieldName(std::string_view key) {
  std::size_t first = key.find_first_not_of('_');
  if (first == std::string_view::npos) return std::string(key);
  std::size_t last = key.find_last_not_of('_');
  std::string_view core = key.substr(first, last - first + 1);
  if (core.find('_') == std::string_view::npos) return std::string(key);

  std::string out(key.substr(0, first));
  bool firstPart = true;
  std::size_t start = 0;
  while (start <= core.size()) {
    std::size_t end = core.find('_', start);
    if (end == std::string_view::npos) end = core.size();
    std::string_view part = core.substr(start, end - start);
    if (!part.empty()) {
      if (firstPart) {
        out += part;
        firstPart = false;
      } else {
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
        for (char c : part.substr(1)) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      }
    }
    start = end + 1;
  }
  out += key.substr(last + 1);
  return out;
}

std::optional<std::string> ServerClient::requestURL(std::string_view base, std::string_view path) {
  UrlHandle url = parseURL(base);
  if (!url) return std::nullopt;
  std::string basePath = urlPart(url.get(), CURLUPART_PATH).value_or("/");
  while (!basePath.empty() && basePath.back() == '/') basePath.pop_back();
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string joined = basePath + "/" + std::string(path);
  if (curl_url_set(url.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return urlPart(url.get(), CURLUPART_URL);
}

std::vector<std::pair<std::string, std::string>> ServerClient::commonHeaders() const {
  std::vector<std::pair<std::string, std::string>> headers = {{"Accept", "application/json"},
                                                              {"X-Vuro-Version", version()}};
  if (token) headers.emplace_back("Authorization", "Bearer " + *token);
  return headers;
}

Result<Json> ServerClient::send(std::string_view path, std::string method, std::optional<Fields> fields,
                                double timeout, std::stop_token stop) const {
  HttpRequest request;
  auto url = requestURL(baseURL, path);
  if (!url) return Failure::system("The Vuro server address is not valid: " + baseURL);
  request.url = std::move(*url);
  request.method = std::move(method);
  request.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeout * 1000));
  request.headers = commonHeaders();
  if (fields) {
    request.headers.emplace_back("Content-Type", "application/json");
    Json object = Json::object();
    for (auto& [key, value] : *fields)
      if (value) object[key] = std::move(*value);
    auto body = json::write(object);
    if (!body) return body.failure();
    request.body = std::move(*body);
  }
  return perform(std::move(request), std::move(stop));
}

Result<Json> ServerClient::send(std::string_view path, const Form& form,
                                const std::optional<std::filesystem::path>& audio, std::stop_token stop) const {
  HttpRequest request;
  auto url = requestURL(baseURL, path);
  if (!url) return Failure::system("The Vuro server address is not valid: " + baseURL);
  request.url = std::move(*url);
  request.method = "POST";
  request.timeout = std::chrono::seconds(60);
  const std::string boundary = Uuid::random().text();
  request.headers = commonHeaders();
  request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);

  std::string body;
  for (const auto& [key, value] : form) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n";
    body += value + "\r\n";
  }
  if (audio) {
    auto bytes = files::readRegularFile(*audio, maxAudioBytes);
    if (!bytes) return bytes.failure();
    bool wav = lower(audio->extension().string()) == ".wav";
    body += "--" + boundary + "\r\n";
    body += std::string("Content-Disposition: form-data; name=\"audio\"; filename=\"dictation.") +
            (wav ? "wav" : "m4a") + "\"\r\n";
    body += std::string("Content-Type: ") + (wav ? "audio/wav" : "audio/mp4") + "\r\n\r\n";
    body += *bytes;
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  request.body = std::move(body);
  return perform(std::move(request), std::move(stop));
}

Result<Json> ServerClient::perform(HttpRequest request, std::stop_token stop) const {
  if (token) {
    if (auto safe = checkTokenTransport(request.url); !safe) return safe.failure();
  }
  std::shared_ptr<HttpTransport> carrier = transport ? transport : CurlTransport::shared();
  auto answer = carrier->send(request, std::move(stop));
  if (!answer) return answer.failure();
  if (answer->status >= 200 && answer->status <= 299) return decodeAnswer(answer->body);
  return error(answer->status, answer->body);
}

Result<Account> ServerClient::account(std::stop_token stop) const {
  auto answer = send("account", "GET", std::nullopt, 30, std::move(stop));
  if (!answer) return answer.failure();
  return decodeAccount(*answer);
}

Result<ServerClient::Started> ServerClient::startSignIn(std::string email, std::stop_token stop) const {
  Fields fields = {{"email", Json(std::move(email))},
                   {"device", Json{{"id", device.id}, {"name", device.name}}}};
  auto answer = send("auth/start", "POST", std::move(fields), 30, std::move(stop));
  if (!answer) return answer.failure();
  auto request = text(*answer, "request");
  if (!request) return request.failure();
  auto every = field<double>(*answer, "pollEvery", json::requireNumber);
  if (!every) return every.failure();
  return Started{std::move(*request), *every};
}

Result<ServerClient::Poll> ServerClient::poll(std::string request, std::stop_token stop) const {
  auto answer = send("auth/poll", "POST", Fields{{"request", Json(std::move(request))}}, 30, std::move(stop));
  if (!answer) return answer.failure();
  if (auto object = requireObject(*answer); !object) return object.failure();
  std::optional<std::string> given;
  std::optional<Account> record;
  if (auto it = answer->find("token"); it != answer->end() && !it->is_null()) {
    auto value = text(*answer, "token");
    if (!value) return value.failure();
    given = std::move(*value);
  }
  if (auto it = answer->find("account"); it != answer->end() && !it->is_null()) {
    auto value = decodeAccount(*it);
    if (!value) return value.failure();
    record = std::move(*value);
  }
  Poll result;
  if (given && record) result.signedIn = Poll::SignedIn{std::move(*given), std::move(*record)};
  return result;
}

Result<void> ServerClient::signOut(std::stop_token stop) const {
  auto answer = send("auth/sign-out", "POST", Fields{}, 30, std::move(stop));
  if (!answer) return answer.failure();
  return {};
}

Result<std::string> ServerClient::cleanup(std::string transcript, std::optional<FocusFields> focus,
                                          std::vector<std::string> vocabulary, std::stop_token stop) const {
  Fields fields = {{"transcript", Json(std::move(transcript))},
                   {"context", context(focus)},
                   {"vocabulary", vocabularyJson(vocabulary)}};
  auto answer = send("cleanup", "POST", std::move(fields), 30, std::move(stop));
  if (!answer) return answer.failure();
  return text(*answer, "text");
}

Result<ServerClient::Dictated> ServerClient::dictation(std::filesystem::path audio, std::optional<FocusFields> focus,
                                                       std::vector<std::string> vocabulary,
                                                       std::stop_token stop) const {
  Form form = {{"context", json(context(focus))}, {"vocabulary", json(vocabularyJson(vocabulary))}};
  auto answer = send("dictation", form, audio, std::move(stop));
  if (!answer) return answer.failure();
  auto finished = text(*answer, "text");
  if (!finished) return finished.failure();
  auto raw = text(*answer, "raw");
  if (!raw) return raw.failure();
  auto words = field<std::int64_t>(*answer, "words", json::requireInteger);
  if (!words) return words.failure();
  return Dictated{std::move(*finished), std::move(*raw), *words};
}

Result<ServerClient::Commanded> ServerClient::command(std::string selection, std::optional<std::string> instruction,
                                                      std::optional<std::filesystem::path> audio,
                                                      std::optional<FocusFields> focus,
                                                      std::vector<std::string> vocabulary,
                                                      std::stop_token stop) const {
  Form form = {{"selection", std::move(selection)},
               {"context", json(context(focus))},
               {"vocabulary", json(vocabularyJson(vocabulary))}};
  if (instruction) form.emplace_back("instruction", std::move(*instruction));
  auto answer = send("command", form, audio, std::move(stop));
  if (!answer) return answer.failure();
  auto rewritten = text(*answer, "text");
  if (!rewritten) return rewritten.failure();
  auto unchanged = field<bool>(*answer, "unchanged", json::requireBool);
  if (!unchanged) return unchanged.failure();
  auto understood = text(*answer, "instruction");
  if (!understood) return understood.failure();
  return Commanded{std::move(*rewritten), *unchanged, std::move(*understood)};
}

Result<ServerClient::Summary> ServerClient::noteSummary(Json material, std::vector<std::string> vocabulary,
                                                        std::stop_token stop) const {
  Fields fields = {{"note", std::move(material)}, {"vocabulary", vocabularyJson(vocabulary)}};
  auto answer = send("notes/summary", "POST", std::move(fields), 120, std::move(stop));
  if (!answer) return answer.failure();
  auto title = text(*answer, "title");
  if (!title) return title.failure();
  auto summary = text(*answer, "summary");
  if (!summary) return summary.failure();
  return Summary{std::move(*title), std::move(*summary)};
}

Result<std::string> ServerClient::noteAnswer(std::string question, Json material, std::int64_t elapsed, bool missed,
                                             std::vector<std::string> vocabulary, std::stop_token stop) const {
  Fields fields = {{"question", missed ? std::nullopt : std::optional<Json>(std::move(question))},
                   {"note", std::move(material)},
                   {"elapsed_seconds", Json(elapsed)},
                   {"missed", Json(missed)},
                   {"vocabulary", vocabularyJson(vocabulary)}};
  auto answer = send("notes/ask", "POST", std::move(fields), 120, std::move(stop));
  if (!answer) return answer.failure();
  return text(*answer, "answer");
}

Result<std::string> ServerClient::notesAnswer(std::string question, std::vector<Json> notes,
                                              std::vector<std::string> vocabulary, std::stop_token stop) const {
  Json list = Json::array();
  for (auto& note : notes) list.push_back(std::move(note));
  Fields fields = {{"question", Json(std::move(question))},
                   {"notes", std::move(list)},
                   {"vocabulary", vocabularyJson(vocabulary)}};
  auto answer = send("notes/ask-all", "POST", std::move(fields), 120, std::move(stop));
  if (!answer) return answer.failure();
  return text(*answer, "answer");
}

}  // namespace vuro
