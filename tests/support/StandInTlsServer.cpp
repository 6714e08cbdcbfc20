#include "tests/support/StandInTlsServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace vuro::testing {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};

std::unique_ptr<EVP_PKEY, KeyDeleter> makeKey() {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("cannot make a key");
  return key;
}

std::string pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

std::unique_ptr<X509, CertDeleter> makeCertificate(EVP_PKEY* key) {
  std::unique_ptr<X509, CertDeleter> cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // The address a client checks the certificate against.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
  if (!san) throw std::runtime_error("cannot name the address");
  X509_add_ext(cert.get(), san, -1);
  X509_EXTENSION_free(san);
  if (X509_sign(cert.get(), key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the certificate");
  return cert;
}

}  // namespace

StandInTlsServer::StandInTlsServer() {
  auto key = makeKey();
  auto cert = makeCertificate(key.get());
  m_certificatePem = pem(cert.get());
  m_server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!m_server->is_valid()) throw std::runtime_error("cannot start the TLS server");
  m_server->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
    ++m_requests;
    response.set_content("{}", "application/json");
  });
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("cannot bind the TLS server");
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

StandInTlsServer::~StandInTlsServer() {
  // A stop before the loop runs would be lost and the loop would never end.
  while (!m_server->is_running()) std::this_thread::yield();
  m_server->stop();
  m_thread.join();
}

std::string StandInTlsServer::baseURL() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/api/v1"; }

}  // namespace vuro::testing
