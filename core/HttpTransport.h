#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/Result.h"

namespace vuro {

struct HttpRequest {
  std::string method;                                        // "GET" or "POST"
  std::string url;                                           // absolute
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::optional<std::string> body;                           // none: no body at all
  // The longest wait for data (connecting included), not a limit on the whole transfer.
  std::chrono::milliseconds timeout{30000};
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

// Carries one request to the service. Blocking; safe to call from several threads at once.
class HttpTransport {
 public:
  // Answers larger than this fail instead of filling memory.
  static constexpr std::size_t maxAnswerBytes = std::size_t{64} << 20;

  virtual ~HttpTransport() = default;
  // An answer of any status, or ServerError::offline when none came (network, time-out,
  // a stop request), or a SystemError for an answer over the size cap.
  virtual Result<HttpResponse> send(const HttpRequest& request, std::stop_token stop) = 0;
};

}  // namespace vuro
