#pragma once
#include <memory>

#include "core/Config.h"
#include "core/ServerClient.h"
#include "core/ServiceClients.h"
#include "core/Services.h"

namespace vuro::testing {

// The computer the tests' sign-ins name (the fake platform's device identity).
inline ServerClient::Device testDevice() {
  return {ServerClient::deviceIDFor("3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"), "Test computer"};
}

// What a test gives the Services it makes (after its TempHome, before the stores are used):
//   ManualExecutor executor;  Services services{executor, testServices()};  services.load();
inline Services::Options testServices() {
  Services::Options options;
  options.device = testDevice();
  options.workerThreads = 2;
  return options;
}

// The client a request would be made with now, from the settings and account of the home.
inline ServerClient currentClient() {
  auto settings = std::make_shared<SettingsSnapshot>();
  if (auto loaded = Config::load()) settings->set(std::move(loaded).value());
  return ServiceClients(testDevice(), nullptr, settings).make();
}

}  // namespace vuro::testing
