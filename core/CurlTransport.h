#pragma once
#include <filesystem>
#include <memory>

#include "core/HttpTransport.h"

namespace vuro {

// libcurl under HttpTransport: TLS verified, no redirects followed, http and https only,
// and the time-out measured from the last byte that moved either way.
class CurlTransport final : public HttpTransport {
 public:
  // `trustedCertificates`: a PEM file of the certificates to trust in place of the system's
  // (a private deployment's own authority); empty: the system's.
  explicit CurlTransport(std::filesystem::path trustedCertificates = {});

  // The one transport the program's clients share (libcurl is initialised once for it).
  static std::shared_ptr<HttpTransport> shared();

  Result<HttpResponse> send(const HttpRequest& request, std::stop_token stop) override;

 private:
  std::filesystem::path m_trustedCertificates;
};

}  // namespace vuro
