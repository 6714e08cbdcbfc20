#include "core/ServiceClients.h"

namespace vuro {

ServiceClients::ServiceClients(ServerClient::Device device, std::shared_ptr<HttpTransport> transport)
    : m_device(std::move(device)), m_transport(std::move(transport)) {}

ServerClient ServiceClients::make() const {
  ServerClient client = ServerClient::fromSettings(m_device);
  if (m_transport) client.transport = m_transport;
  return client;
}

}  // namespace vuro
