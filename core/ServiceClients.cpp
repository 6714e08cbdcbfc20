#include "core/ServiceClients.h"

namespace vuro {

ServiceClients::ServiceClients(ServerClient::Device device, std::shared_ptr<HttpTransport> transport,
                               std::shared_ptr<const SettingsSnapshot> settings)
    : m_device(std::move(device)), m_transport(std::move(transport)), m_settings(std::move(settings)) {}

ServerClient ServiceClients::make() const {
  ServerClient client = ServerClient::fromSettings(m_device, m_settings ? m_settings->get() : Config{});
  if (m_transport) client.transport = m_transport;
  return client;
}

}  // namespace vuro
