// The service's answers, of every request, with any status: the client decodes or refuses them.
#include <array>

#include "core/ServerClient.h"
#include "core/Unicode.h"
#include "FuzzSupport.h"

using namespace vuro;

namespace {

// Answers every request with the one the input holds.
class ScriptedTransport final : public HttpTransport {
 public:
  HttpResponse answer;
  int requests = 0;
  Result<HttpResponse> send(const HttpRequest&, std::stop_token) override {
    ++requests;
    return answer;
  }
};

constexpr std::array<int, 8> kStatuses = {200, 201, 204, 299, 400, 401, 426, 500};

std::filesystem::path g_audio;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_audio = fuzz::privateHome() / "dictation.wav";
  fuzz::putFile(g_audio, "RIFF");
  return 0;
}

// The first byte picks the request and the status; the rest is the answer's body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int request = data[0] % 10;
  const int status = kStatuses[static_cast<std::size_t>(data[0] / 10) % kStatuses.size()];
  const std::string_view body = fuzz::text(data + 1, size - 1);

  auto transport = std::make_shared<ScriptedTransport>();
  transport->answer = {status, std::string(body)};
  ServerClient client;
  client.baseURL = "http://127.0.0.1:9/api/v1";
  client.token = "token";
  client.transport = transport;

  bool ok = false;
  std::optional<Failure> failure;
  auto note = [&](const auto& result) {
    ok = result.ok();
    if (!ok) failure = result.failure();
  };
  switch (request) {
    case 0: note(client.account()); break;
    case 1: note(client.startSignIn("someone@example.com")); break;
    case 2: note(client.poll("request")); break;
    case 3: note(client.signOut()); break;
    case 4: note(client.cleanup("some words", std::nullopt, {"Vuro"})); break;
    case 5: note(client.dictation(g_audio, std::nullopt, {})); break;
    case 6: note(client.command("selected", std::string("shorter"), std::nullopt, std::nullopt, {})); break;
    case 7: note(client.noteSummary(Json::object(), {})); break;
    case 8: note(client.noteAnswer("why", Json::object(), 12, false, {})); break;
    default: note(client.notesAnswer("why", {}, {})); break;
  }
  VURO_FUZZ_CHECK(transport->requests == 1);
  // A refused answer is never taken for success.
  if (status >= 300) VURO_FUZZ_CHECK(!ok && failure->server());
  if (ok) VURO_FUZZ_CHECK(json::parse(body.empty() ? std::string_view("{}") : body).ok());

  ServerError error = ServerClient::error(status, body);
  VURO_FUZZ_CHECK(error.kind != ServerError::Case::offline);
  if (error.raw) VURO_FUZZ_CHECK(error.kind == ServerError::Case::upstream);

  // The key mapping is settled after one pass.
  const std::string once = ServerClient::fieldName(body);
  VURO_FUZZ_CHECK(ServerClient::fieldName(once) == once);
  (void)ServerClient::requestURL(body, "auth/start");
  (void)ServerClient::requestURL("https://api.example.com/v1", body);
  return 0;
}
