#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/HttpTransport.h"

namespace vuro::testing {

// An HTTP transport without a network: records every request handed to it and answers from
// a script, then with `answer` once the script has run out. Any thread.
class ScriptedTransport final : public HttpTransport {
 public:
  Result<HttpResponse> send(const HttpRequest& request, std::stop_token) override {
    std::lock_guard lock(m_mutex);
    m_sent.push_back(request);
    if (!script.empty()) {
      auto next = std::move(script.front());
      script.pop_front();
      return next;
    }
    return HttpResponse{200, answer};
  }

  std::vector<HttpRequest> sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
  }

  std::deque<Result<HttpResponse>> script;  // set before the requests go out
  std::string answer = "{}";

 private:
  mutable std::mutex m_mutex;
  std::vector<HttpRequest> m_sent;
};

}  // namespace vuro::testing
