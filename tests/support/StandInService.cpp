#include "tests/support/StandInService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "core/Config.h"
#include "core/Services.h"

namespace vuro::testing {
namespace {

constexpr std::string_view basePath = "/api/v1/";
constexpr std::size_t maxHeaderBytes = 64 * 1024;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trim(std::string_view text) {
  std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  std::size_t b = text.find_last_not_of(" \t");
  return std::string(text.substr(a, b - a + 1));
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 426: return "Upgrade Required";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

int loopbackSocket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

StandInService::Reply StandInService::Reply::json(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

StandInService::Reply StandInService::Reply::error(int status, std::string code, std::string message) {
  Json body = Json::object();
  if (!code.empty()) body["error"] = code;
  if (!message.empty()) body["message"] = message;
  return json(status, body.dump());
}

std::optional<std::string> StandInService::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> StandInService::Request::chosenHeaders() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& h : headers)
    if (!sameName(h.first, "Host") && !sameName(h.first, "Content-Length")) out.push_back(h);
  return out;
}

std::optional<Json> StandInService::Request::json() const {
  auto parsed = vuro::json::parse(body);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

StandInService::StandInService() {
  m_listener = loopbackSocket(m_port);
  if (::listen(m_listener, 64) != 0) {
    ::close(m_listener);
    throw std::runtime_error("listen failed");
  }
  m_wake = ::eventfd(0, EFD_CLOEXEC);
  m_acceptor = std::thread([this] { acceptLoop(); });
}

StandInService::~StandInService() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);
  m_acceptor.join();
  for (auto& t : m_connections) t.join();  // the acceptor has ended: no more are added
  ::close(m_listener);
  ::close(m_wake);
}

std::string StandInService::baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/api/v1"; }

void StandInService::useAsServer() const {
  Config config;
  config.serverURL = baseURL();
  if (!config.write()) throw std::runtime_error("cannot write config.json");
  if (Services::exists()) Services::shared().settings().reload();
}

void StandInService::script(std::string path, std::vector<Reply> replies) {
  std::lock_guard lock(m_mutex);
  m_answered[path] = 0;
  m_script[std::move(path)] = std::move(replies);
}

void StandInService::script(std::string path, Reply reply) { script(std::move(path), std::vector<Reply>{std::move(reply)}); }

void StandInService::scriptSignIn(std::string email, std::string token, std::size_t pendingPolls, double pollEvery) {
  script("auth/start", Reply::json(200, Json{{"request", "R1"}, {"poll_every", pollEvery}}.dump()));
  std::vector<Reply> polls(pendingPolls, Reply::json(200, "{}"));
  polls.push_back(Reply::json(200, Json{{"token", token}, {"account", {{"email", email}}}}.dump()));
  script("auth/poll", std::move(polls));
}

std::vector<StandInService::Request> StandInService::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<StandInService::Request> StandInService::requests(std::string_view path) const {
  std::lock_guard lock(m_mutex);
  std::vector<Request> out;
  for (const auto& r : m_requests)
    if (r.path == path) out.push_back(r);
  return out;
}

bool StandInService::waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                                  [&](const Request& r) { return r.path == path; })) >= count;
  });
}

int StandInService::closedPort() {
  int port = 0;
  ::close(loopbackSocket(port));
  return port;
}

std::string StandInService::closedBaseURL() {
  return "http://127.0.0.1:" + std::to_string(closedPort()) + "/api/v1";
}

void StandInService::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(m_mutex);
    m_connections.emplace_back([this, connection] { serve(connection); });
  }
}

void StandInService::serve(int connection) {
  Request request;
  if (readRequest(connection, request)) {
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
    }
    m_changed.notify_all();
    answer(connection, replyFor(request.path));
  }
  ::shutdown(connection, SHUT_RDWR);
  ::close(connection);
}

bool StandInService::readRequest(int connection, Request& request) {
  std::string data;
  std::size_t headerEnd = std::string::npos;
  std::size_t contentLength = 0;
  char buffer[65536];
  for (;;) {
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
    pollfd fds[2] = {{connection, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd != std::string::npos) continue;
    headerEnd = data.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
      if (data.size() > maxHeaderBytes) return false;
      continue;
    }
    std::string_view head(data.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    std::size_t s1 = requestLine.find(' ');
    std::size_t s2 = requestLine.find(' ', s1 + 1);
    if (s1 == std::string_view::npos || s2 == std::string_view::npos) return false;
    request.method = std::string(requestLine.substr(0, s1));
    request.target = std::string(requestLine.substr(s1 + 1, s2 - s1 - 1));
    std::size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
      std::size_t end = head.find("\r\n", at);
      if (end == std::string_view::npos) end = head.size();
      std::string_view line = head.substr(at, end - at);
      std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        request.headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
        if (sameName(request.headers.back().first, "Content-Length"))
          contentLength = std::strtoul(request.headers.back().second.c_str(), nullptr, 10);
      }
      at = end + 2;
    }
  }
  request.body = data.substr(headerEnd + 4, contentLength);
  std::string_view path = request.target;
  path = path.substr(0, path.find('?'));
  if (path.starts_with(basePath)) path.remove_prefix(basePath.size());
  request.path = std::string(path);
  return true;
}

StandInService::Reply StandInService::replyFor(const std::string& path) {
  std::lock_guard lock(m_mutex);
  auto it = m_script.find(path);
  if (it == m_script.end() || it->second.empty())
    return Reply::error(404, "not_found", "The stand-in service has no answer for " + path + ".");
  std::size_t& answered = m_answered[path];
  std::size_t index = std::min(answered, it->second.size() - 1);
  ++answered;
  return it->second[index];
}

bool StandInService::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_mutex);
  return !m_changed.wait_for(lock, duration, [this] { return m_stopping; });
}

bool StandInService::sendAll(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void StandInService::answer(int connection, const Reply& reply) {
  if (reply.delay.count() > 0 && !pause(reply.delay)) return;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  if (!reply.closeDelimited) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!sendAll(connection, head)) return;
  std::string_view body = reply.body;
  if (reply.stall) {
    sendAll(connection, body.substr(0, body.size() / 2));
    pause(std::chrono::hours(1));
    return;
  }
  std::size_t pieces = std::max<std::size_t>(reply.pieces, 1);
  std::size_t size = (body.size() + pieces - 1) / pieces;
  for (std::size_t i = 0; i < pieces && !body.empty(); ++i) {
    if (reply.gap.count() > 0 && !pause(reply.gap)) return;
    std::string_view piece = body.substr(0, size);
    body.remove_prefix(piece.size());
    if (!sendAll(connection, piece)) return;
  }
}

}  // namespace vuro::testing
