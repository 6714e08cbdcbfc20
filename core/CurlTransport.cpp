#include "core/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <mutex>

namespace vuro {
namespace {

using Clock = std::chrono::steady_clock;

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks share with the loop; they run on the sending thread only.
struct Exchange {
  const std::string* upload = nullptr;
  std::size_t uploaded = 0;
  std::string answer;
  bool tooLarge = false;
  Clock::time_point lastActivity = Clock::now();
};

std::size_t onAnswerBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::size_t n = size * count;
  exchange->lastActivity = Clock::now();
  if (exchange->answer.size() + n > HttpTransport::maxAnswerBytes) {
    exchange->tooLarge = true;
    return 0;  // aborts the transfer
  }
  exchange->answer.append(data, n);
  return n;
}

std::size_t onHeaderBytes(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Exchange*>(user)->lastActivity = Clock::now();
  return size * count;
}

std::size_t onUploadBytes(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::size_t n = std::min(size * count, exchange->upload->size() - exchange->uploaded);
  std::copy_n(exchange->upload->data() + exchange->uploaded, n, buffer);
  exchange->uploaded += n;
  exchange->lastActivity = Clock::now();
  return n;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool hasHeader(const HttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(), [&](const auto& h) {
    return h.first.size() == name.size() &&
           std::equal(h.first.begin(), h.first.end(), name.begin(),
                      [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                      });
  });
}

Result<HttpResponse> noAnswer() { return ServerError::offline(); }

// A line break inside a header would start a header (or a request) of its own.
bool breaksTheHeader(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

}  // namespace

CurlTransport::CurlTransport(std::filesystem::path trustedCertificates)
    : m_trustedCertificates(std::move(trustedCertificates)) {}

std::shared_ptr<HttpTransport> CurlTransport::shared() {
  static const std::shared_ptr<HttpTransport> transport = std::make_shared<CurlTransport>();
  return transport;
}

Result<HttpResponse> CurlTransport::send(const HttpRequest& request, std::stop_token stop) {
  if (stop.stop_requested()) return noAnswer();
  for (const auto& [name, value] : request.headers) {
    if (breaksTheHeader(name) || breaksTheHeader(value) || name.find(':') != std::string::npos)
      return Failure::system("The request header " + (breaksTheHeader(name) ? std::string("name") : name) +
                             " holds characters that cannot be sent.");
  }
  initialiseCurl();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return noAnswer();
  CURL* e = easy.get();

  Exchange exchange;
  exchange.upload = request.body ? &*request.body : nullptr;

  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto addHeader = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown) {
      (void)headers.release();
      headers.reset(grown);
    }
    return grown != nullptr;
  };
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    if (!addHeader(value.empty() ? name + ";" : name + ": " + value)) return noAnswer();
  }
  // No 100-continue round trip, and no form type of libcurl's own on a bare POST.
  if (!addHeader("Expect:")) return noAnswer();
  if (!hasHeader(request, "Content-Type") && !addHeader("Content-Type:")) return noAnswer();

  long timeoutMs = static_cast<long>(std::max<std::int64_t>(request.timeout.count(), 1));
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Loopback answers come from this machine; a proxy setting must not send them elsewhere.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!m_trustedCertificates.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, m_trustedCertificates.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxAnswerBytes));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onAnswerBytes);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeaderBytes);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, onUploadBytes);
    curl_easy_setopt(e, CURLOPT_READDATA, &exchange);
    static const std::string none;
    if (!exchange.upload) exchange.upload = &none;
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.upload->size()));
    if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return noAnswer();
  bool abandoned = false;
  {
    // Wakes the wait below at once when the caller gives up.
    std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
    exchange.lastActivity = Clock::now();
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        abandoned = true;
        break;
      }
      if (running == 0) break;
      auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchange.lastActivity);
      if (stop.stop_requested() || idle.count() >= timeoutMs) {
        abandoned = true;
        break;
      }
      // Bounded so that a stop that raced the wake-up is still seen promptly.
      int waitMs = static_cast<int>(std::min<long>(timeoutMs - idle.count(), 200));
      curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
    }
  }
  CURLcode result = CURLE_OK;
  int queued = 0;
  if (!abandoned) {
    result = CURLE_RECV_ERROR;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == e) result = message->data.result;
    }
  }
  curl_multi_remove_handle(multi.get(), e);

  if (exchange.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    return Failure::system("The Vuro server's answer is larger than " +
                           std::to_string(maxAnswerBytes >> 20) + " MiB.");
  if (abandoned || result != CURLE_OK) return noAnswer();
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  return HttpResponse{static_cast<int>(status), std::move(exchange.answer)};
}

}  // namespace vuro
