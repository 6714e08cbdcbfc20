#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace vuro::testing {

// An https server on 127.0.0.1 whose certificate is self-signed and made afresh, so no
// verifying client trusts it unless given the certificate (certificatePem()). Every request
// that gets through answers 200 {}.
class StandInTlsServer {
 public:
  StandInTlsServer();
  ~StandInTlsServer();
  StandInTlsServer(const StandInTlsServer&) = delete;
  StandInTlsServer& operator=(const StandInTlsServer&) = delete;

  std::string baseURL() const;  // "https://127.0.0.1:<port>/api/v1"
  int requestCount() const { return m_requests.load(); }
  const std::string& certificatePem() const { return m_certificatePem; }

 private:
  std::unique_ptr<httplib::SSLServer> m_server;
  std::string m_certificatePem;
  int m_port = 0;
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

}  // namespace vuro::testing
