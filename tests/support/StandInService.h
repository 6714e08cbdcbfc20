#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/Json.h"

namespace vuro::testing {

// A stand-in for the Vuro service: a real HTTP/1.1 server on 127.0.0.1 (ephemeral port) that
// records every request byte for byte and answers each path from a script.
//
//   StandInService service;                  // listening when the constructor returns
//   service.useAsServer();                    // config.json of the current (temporary) home
//   service.script("cleanup", Reply::json(200, R"({"text":"Hi."})"));
//   ... currentClient().cleanup(...) ...
//   service.requests("cleanup")[0].body      // exactly what arrived
//
// Paths are relative to the base path "/api/v1" ("auth/poll"). A path without a script
// answers 404 with the error code "not_found". Every answer closes its connection.
class StandInService {
 public:
  struct Reply {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // further headers ("Location")
    std::chrono::milliseconds delay{0};  // before the status line goes out
    // The body in this many equal pieces, each sent `gap` after the one before: a slow
    // but steady answer.
    std::size_t pieces = 1;
    std::chrono::milliseconds gap{0};
    // Sends the headers and the first half of the body, then nothing until the service stops.
    bool stall = false;
    // No Content-Length: the body ends when the connection closes.
    bool closeDelimited = false;

    static Reply json(int status, std::string body);
    // {"error": code, "message": message}; an empty text leaves its key out.
    static Reply error(int status, std::string code, std::string message);
  };

  struct Request {
    std::string method;
    std::string target;  // as sent: "/api/v1/auth/poll"
    std::string path;    // relative to the base path: "auth/poll"
    std::vector<std::pair<std::string, std::string>> headers;  // in the order they came
    std::string body;                                          // raw bytes

    // The value of the first header of that name (any case); none when absent.
    std::optional<std::string> header(std::string_view name) const;
    // The headers that the program chose, without the transport's own (Host, Content-Length).
    std::vector<std::pair<std::string, std::string>> chosenHeaders() const;
    // The body read as JSON; none when it is not JSON.
    std::optional<Json> json() const;
  };

  StandInService();
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  int port() const { return m_port; }
  std::string baseURL() const;  // "http://127.0.0.1:<port>/api/v1"
  // Writes config.json of the current home with this service as serverURL; the settings store
  // of the Services alive now, if any, reads it again.
  void useAsServer() const;

  // Answers the requests to a path with these replies in turn; the last one repeats.
  void script(std::string path, std::vector<Reply> replies);
  void script(std::string path, Reply reply);
  // auth/start answers {"request": "R1", "poll_every": pollEvery}; auth/poll answers
  // `pendingPolls` times {} and then {"token": token, "account": {"email": email}}.
  void scriptSignIn(std::string email, std::string token, std::size_t pendingPolls, double pollEvery = 1);

  std::vector<Request> requests() const;  // all, in order of arrival
  std::vector<Request> requests(std::string_view path) const;
  // Blocks until `count` requests to the path have arrived; false after `limit`.
  bool waitForRequests(std::string_view path, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // A loopback port that nobody listens on (bound, then closed).
  static int closedPort();
  static std::string closedBaseURL();

 private:
  void acceptLoop();
  void serve(int connection);
  bool readRequest(int connection, Request& request);
  void answer(int connection, const Reply& reply);
  bool sendAll(int connection, std::string_view bytes);
  bool pause(std::chrono::milliseconds duration);  // false when the service stops meanwhile
  Reply replyFor(const std::string& path);

  int m_listener = -1;
  int m_wake = -1;  // eventfd: wakes every blocked read and the accept loop at shutdown
  int m_port = 0;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_stopping = false;
  std::vector<Request> m_requests;
  std::map<std::string, std::vector<Reply>, std::less<>> m_script;
  std::map<std::string, std::size_t, std::less<>> m_answered;
  std::vector<std::thread> m_connections;
  std::thread m_acceptor;
};

}  // namespace vuro::testing
