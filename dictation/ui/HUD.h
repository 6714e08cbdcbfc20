#pragma once
#include <QRect>
#include <array>
#include <memory>
#include <string>

#include "core/async/Executor.h"
#include "core/async/TimerHandle.h"

class QWidget;

namespace vuro {

// The small capsule near the bottom of the screen under the pointer: the microphone's level
// while listening, a spinner with a text while working, short messages that hide by
// themselves. It never takes the focus or the mouse. Main thread only.
class HUD {
 public:
  static constexpr int kHeight = 34;
  static constexpr int kMargin = 16;
  static constexpr int kBars = 13;
  static constexpr int kBarWidth = 3;
  static constexpr int kBarStep = 6;
  static constexpr int kIconStep = 22;
  static constexpr int kSpinnerWidth = 24;
  static constexpr int kTextCap = 520;
  static constexpr int kAboveBottom = 28;

  explicit HUD(Executor& executor);
  ~HUD();
  HUD(const HUD&) = delete;
  HUD& operator=(const HUD&) = delete;

  void showListening(bool locked, bool command);
  void setLevel(float level);
  void showText(std::string text, bool spinning);
  void flash(std::string text, double seconds);
  void hide();

  // What is shown, for the tests and the painter.
  enum class Form { hidden, levels, text };
  struct View {
    Form form = Form::hidden;
    bool locked = false;
    bool command = false;
    bool spinning = false;
    std::string text;
    std::array<float, kBars> levels{};
  };
  const View& view() const { return m_view; }
  QRect geometry() const;
  QWidget& window();

  static int listeningWidth(bool locked, bool command);
  static int barHeight(float level);
  static int barsStart(bool locked, bool command);

 private:
  void present(int width);

  Executor& m_executor;
  View m_view;
  TimerHandle m_hide;
  std::unique_ptr<QWidget> m_panel;
};

}  // namespace vuro
