#pragma once
#include <memory>

#include "core/HttpTransport.h"
#include "core/ServerClient.h"

namespace vuro {

// Makes the service client of each request afresh from the settings and the account, for
// this computer and over one transport.
class ServiceClients {
 public:
  explicit ServiceClients(ServerClient::Device device, std::shared_ptr<HttpTransport> transport = nullptr);

  ServerClient make() const;
  ServerClient operator()() const { return make(); }
  const ServerClient::Device& device() const { return m_device; }

 private:
  ServerClient::Device m_device;
  std::shared_ptr<HttpTransport> m_transport;
};

}  // namespace vuro
