#include "dictation/FocusContext.h"

#include <algorithm>
#include <utility>

#include "core/Unicode.h"
#include "core/async/Current.h"
#include "core/async/Executor.h"
#include "core/async/Completion.h"
#include "platform/Accessibility.h"

namespace vuro {

namespace {

// Names that other applications give themselves end up in log lines: one line, plain text.
std::string plainText(std::string_view raw) {
  std::string text = unicode::withoutControls(unicode::repaired(raw));
  for (const char* separator : {"\u2028", "\u2029"}) {
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, at)) text.replace(at, 3, " ");
  }
  return text;
}

// The one rule of both captures, for a focused field that was found: a password field is one
// that says so, or one whose kind could not be read in time (a slow application's password
// field must never be taken for an ordinary one). No focused field at all is not one.
struct FieldKind {
  std::optional<std::string> role;
  bool secure = false;
};

FieldKind kindOf(FocusReader& reader) {
  FieldKind kind;
  bool password = reader.isPassword();
  kind.role = reader.role();
  kind.secure = password || !kind.role;
  return kind;
}

}  // namespace

Task<std::optional<FocusContext>> FocusContext::capture(Accessibility& accessibility, int selectionLimit) {
  Executor& executor = co_await currentExecutor();
  Completion<std::optional<FocusContext>> done;
  accessibility.read([&executor, done, selectionLimit](FocusReader& reader) mutable {
    auto context = FocusContext::read(reader, selectionLimit);
    executor.post([done, context = std::move(context)]() mutable { done.set(std::move(context)); });
  });
  auto waiting = done.wait();
  co_return co_await waiting;
}

Task<bool> FocusContext::isSecureField(Accessibility& accessibility) {
  Executor& executor = co_await currentExecutor();
  Completion<bool> done;
  accessibility.read([&executor, done](FocusReader& reader) mutable {
    auto secure = FocusContext::readSecure(reader);
    executor.post([done, secure]() mutable { done.set(secure); });
  });
  auto waiting = done.wait();
  co_return co_await waiting;
}

bool FocusContext::readSecure(FocusReader& reader) {
  if (!reader.application() || !reader.findFocus()) return false;
  return kindOf(reader).secure;
}

std::optional<FocusContext> FocusContext::read(FocusReader& reader, int selectionLimit) {
  auto app = reader.application();
  if (!app) return std::nullopt;
  FocusContext context;
  context.appName = plainText(app->name);
  context.bundleID = plainText(app->id);
  // The focus and its kind come first, so that even a slow application has its password
  // field recognised before the deadline cuts the reads short.
  bool focused = reader.findFocus();
  bool secure = false;
  if (focused) {
    FieldKind kind = kindOf(reader);
    context.role = std::move(kind.role);
    secure = kind.secure;
  }
  context.windowTitle = reader.windowTitle();
  if (!focused) return context;
  if (secure) {
    context.isSecure = true;
    return context;
  }
  for (auto& candidate : reader.labels()) {
    if (!unicode::isBlankText(candidate)) {
      context.label = std::move(candidate);
      break;
    }
  }

  auto selection = reader.selection();
  if (!selection) return context;
  const long long loc = selection->start;
  const long long len = std::max(selection->length, 0);
  const long long end = loc + len;
  context.isSelectionCut = selectionLimit < len;
  auto count = reader.characterCount();
  if (!count) return context;
  const long long total = std::max(*count, 0);
  auto window = [&](long long from, long long to) {
    long long start = std::min(std::max(from, 0LL), total);
    long long stop = std::min(std::max(start, to), total);
    return reader.text(static_cast<int>(start), static_cast<int>(stop));
  };
  context.textBefore = window(loc - kTextBefore, loc);
  if (len >= 1) context.selectedText = window(loc, std::min(loc + selectionLimit, end));
  context.textAfter = window(end, end + kTextAfter);
  return context;
}

}  // namespace vuro
