#pragma once
#include <memory>

#include "core/HttpTransport.h"
#include "core/ServerClient.h"
#include "core/SettingsStore.h"

namespace vuro {

// Makes the service client of each request afresh from the newest settings and the account
// file, for this computer and over one transport; any thread. Without settings: the defaults.
class ServiceClients {
 public:
  explicit ServiceClients(ServerClient::Device device, std::shared_ptr<HttpTransport> transport = nullptr,
                          std::shared_ptr<const SettingsSnapshot> settings = nullptr);

  ServerClient make() const;
  ServerClient operator()() const { return make(); }
  const ServerClient::Device& device() const { return m_device; }

 private:
  ServerClient::Device m_device;
  std::shared_ptr<HttpTransport> m_transport;
  std::shared_ptr<const SettingsSnapshot> m_settings;
};

}  // namespace vuro
