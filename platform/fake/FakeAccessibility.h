#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Executor.h"
#include "platform/Accessibility.h"

namespace vuro {

// A scripted focused field. Texts are indexed by code point, as GTK counts; every read is
// logged so tests can see what was asked of the application.
class FakeFocusReader final : public FocusReader {
 public:
  std::optional<FrontApp> app = FrontApp{"Editor", "editor"};
  std::optional<std::string> title = "Untitled";
  bool focused = true;
  std::optional<std::string> roleName = "text";
  bool password = false;
  std::vector<std::string> labelCandidates;
  std::optional<TextSpan> span;
  bool textInterface = true;  // count and text answer
  std::u32string value;
  // Reads after this many answer nothing, as past a deadline.
  int answersLeft = 1000;

  std::optional<FrontApp> application() override;
  std::optional<std::string> windowTitle() override;
  bool findFocus() override;
  std::optional<std::string> role() override;
  bool isPassword() override;
  std::vector<std::string> labels() override;
  std::optional<TextSpan> selection() override;
  std::optional<int> characterCount() override;
  std::optional<std::string> text(int start, int end) override;

  void setValue(std::string utf8);
  // Every read in order: "app", "title", "focus", "role", "password", "labels", "selection",
  // "count", "text a b".
  std::vector<std::string> log;

 private:
  bool answer(std::string what);
};

// The accessibility layer of tests: trust by a flag, reads run from the executor's queue.
class FakeAccessibility final : public Accessibility {
 public:
  explicit FakeAccessibility(Executor& executor) : m_executor(executor) {}

  // What trusted() answers. Set directly it changes silently, as a desktop that announces
  // nothing; setTrusted() also announces the change from the executor's queue.
  bool isTrusted = true;
  void setTrusted(bool trusted);
  std::string advice;  // what trustAdvice() says
  int trustRequests = 0;
  FakeFocusReader reader;
  int reads = 0;

  bool trusted() override { return isTrusted; }
  void requestTrust() override { ++trustRequests; }
  std::string trustAdvice() override { return advice; }
  void read(std::function<void(FocusReader&)> job) override;

 private:
  Executor& m_executor;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vuro
