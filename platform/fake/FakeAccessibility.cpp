#include "platform/fake/FakeAccessibility.h"

#include <utility>

namespace vuro {

namespace {

std::string toUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

bool FakeFocusReader::answer(std::string what) {
  log.push_back(std::move(what));
  if (answersLeft <= 0) return false;
  --answersLeft;
  return true;
}

std::optional<FrontApp> FakeFocusReader::application() { return answer("app") ? app : std::nullopt; }
std::optional<std::string> FakeFocusReader::windowTitle() { return answer("title") ? title : std::nullopt; }
bool FakeFocusReader::findFocus() { return answer("focus") && focused; }
std::optional<std::string> FakeFocusReader::role() { return answer("role") ? roleName : std::nullopt; }
bool FakeFocusReader::isPassword() { return answer("password") && password; }
std::vector<std::string> FakeFocusReader::labels() {
  return answer("labels") ? labelCandidates : std::vector<std::string>{};
}
std::optional<TextSpan> FakeFocusReader::selection() { return answer("selection") ? span : std::nullopt; }
std::optional<int> FakeFocusReader::characterCount() {
  if (!answer("count") || !textInterface) return std::nullopt;
  return static_cast<int>(value.size());
}
std::optional<std::string> FakeFocusReader::text(int start, int end) {
  if (!answer("text " + std::to_string(start) + " " + std::to_string(end)) || !textInterface) return std::nullopt;
  if (start < 0 || end < start || static_cast<std::size_t>(end) > value.size()) return std::nullopt;
  return toUtf8(std::u32string_view(value).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

void FakeFocusReader::setValue(std::string utf8) {
  value.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    value += c;
    i += static_cast<std::size_t>(n);
  }
}

void FakeAccessibility::setTrusted(bool trusted) {
  if (isTrusted == trusted) return;
  isTrusted = trusted;
  std::weak_ptr<bool> alive = m_alive;
  m_executor.post([this, alive, trusted] {
    if (!alive.expired()) trustChanged.emit(trusted);
  });
}

void FakeAccessibility::read(std::function<void(FocusReader&)> job) {
  ++reads;
  m_executor.post([this, job = std::move(job)] { job(reader); });
}

}  // namespace vuro
