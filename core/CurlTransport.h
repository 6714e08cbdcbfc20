#pragma once
#include <memory>

#include "core/HttpTransport.h"

namespace vuro {

// libcurl under HttpTransport: TLS verified, no redirects followed, http and https only,
// and the time-out measured from the last byte that moved either way.
class CurlTransport final : public HttpTransport {
 public:
  // The one transport the program's clients share (libcurl is initialised once for it).
  static std::shared_ptr<HttpTransport> shared();

  Result<HttpResponse> send(const HttpRequest& request, std::stop_token stop) override;
};

}  // namespace vuro
