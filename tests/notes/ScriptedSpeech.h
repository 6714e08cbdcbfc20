#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/SpeechRecognizer.h"

namespace vuro::testing::notes {

// A recognizer whose results the test speaks: every open keeps its callback, in open order,
// and say() hands it a result as the recognizer would from its feeding thread. A stuck
// recognizer's finish() holds its worker until release().
class ScriptedSpeech final : public SpeechRecognizer {
 public:
  // A released finish() may still be on its worker, and a stream given up is destroyed there
  // afterwards: wait until they are out.
  ~ScriptedSpeech() override {
    release();
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_finishing == 0 && m_live == 0; });
  }

  void say(std::size_t stream, Recognized result) {
    OnRecognized callback;
    {
      std::lock_guard lock(m_mutex);
      callback = m_callbacks.at(stream);
    }
    callback(result);
  }
  std::size_t opened() const {
    std::lock_guard lock(m_mutex);
    return m_callbacks.size();
  }
  // The vocabulary the stream was opened with.
  std::vector<std::string> vocabulary(std::size_t stream) const {
    std::lock_guard lock(m_mutex);
    return m_vocabularies.at(stream);
  }
  std::size_t samples(std::size_t stream) const {
    std::lock_guard lock(m_mutex);
    return m_samples.at(stream);
  }
  // Finals every stream's finish() reports before it ends (per stream index).
  void atFinish(std::size_t stream, Recognized result) {
    std::lock_guard lock(m_mutex);
    m_atFinish.emplace_back(stream, std::move(result));
  }
  void stick() {
    std::lock_guard lock(m_mutex);
    m_stuck = true;
  }
  // Only that stream's finish() holds.
  void stick(std::size_t stream) {
    std::lock_guard lock(m_mutex);
    m_stuckStreams.insert(stream);
  }
  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_stuck = false;
      m_stuckStreams.clear();
    }
    m_cv.notify_all();
  }
  // Streams opened and not yet destroyed.
  int live() const {
    std::lock_guard lock(m_mutex);
    return m_live;
  }
  std::optional<Failure> openFailure;

  std::optional<std::string> supportedLocale(const std::string& identifier) const override {
    if (identifier == "en-US" || identifier == "en") return std::string("en-US");
    return std::nullopt;
  }
  bool hasModel(const std::string&) const override { return true; }
  Result<void> prepare(const std::string&) override { return {}; }
  Result<std::unique_ptr<Stream>> open(const std::string&, const std::vector<std::string>& vocabulary,
                                       OnRecognized onRecognized) override {
    if (openFailure) return *openFailure;
    std::lock_guard lock(m_mutex);
    m_vocabularies.push_back(vocabulary);
    m_callbacks.push_back(std::move(onRecognized));
    m_samples.push_back(0);
    ++m_live;
    return std::unique_ptr<Stream>(new ScriptedStream(*this, m_callbacks.size() - 1));
  }

 private:
  class ScriptedStream final : public Stream {
   public:
    ScriptedStream(ScriptedSpeech& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    // Notified under the lock: the owner's destructor may go as soon as it sees the count.
    ~ScriptedStream() override {
      std::lock_guard lock(m_owner.m_mutex);
      --m_owner.m_live;
      m_owner.m_cv.notify_all();
    }
    Result<void> feed(std::span<const float> samples) override {
      std::lock_guard lock(m_owner.m_mutex);
      m_owner.m_samples[m_index] += samples.size();
      return {};
    }
    Result<std::vector<Recognized>> finish() override {
      std::vector<Recognized> finals;
      OnRecognized callback;
      {
        std::unique_lock lock(m_owner.m_mutex);
        ++m_owner.m_finishing;
        m_owner.m_cv.wait(lock, [this] { return !m_owner.m_stuck && !m_owner.m_stuckStreams.contains(m_index); });
        for (auto& [stream, result] : m_owner.m_atFinish)
          if (stream == m_index) finals.push_back(result);
        callback = m_owner.m_callbacks[m_index];
      }
      for (auto& r : finals) {
        if (callback) callback(r);
      }
      std::lock_guard lock(m_owner.m_mutex);
      --m_owner.m_finishing;
      m_owner.m_cv.notify_all();
      return finals;
    }

   private:
    ScriptedSpeech& m_owner;
    std::size_t m_index;
  };

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_stuck = false;
  std::set<std::size_t> m_stuckStreams;
  int m_finishing = 0;
  int m_live = 0;
  std::vector<OnRecognized> m_callbacks;
  std::vector<std::vector<std::string>> m_vocabularies;
  std::vector<std::size_t> m_samples;
  std::vector<std::pair<std::size_t, Recognized>> m_atFinish;
};

}  // namespace vuro::testing::notes
