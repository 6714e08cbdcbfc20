#include "dictation/ui/HUD.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vuro {
namespace {

QFont labelFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  return font;
}

// The capsule; it draws the HUD's view and nothing else.
class Panel final : public QWidget {
 public:
  explicit Panel(const HUD::View& view)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                             Qt::X11BypassWindowManagerHint),
        m_view(view) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_turn.setInterval(80);
    QObject::connect(&m_turn, &QTimer::timeout, [this] {
      m_angle = (m_angle + 30) % 360;
      update();
    });
  }

  void spin(bool on) {
    if (on && !m_turn.isActive()) m_turn.start();
    if (!on) m_turn.stop();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14), 1));
    painter.setBrush(QColor::fromRgbF(0.08, 0.08, 0.08, 0.92));
    painter.drawRoundedRect(capsule, HUD::kHeight / 2.0, HUD::kHeight / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (m_view.form == HUD::Form::levels) {
      if (m_view.locked) {  // a padlock
        painter.drawRoundedRect(QRectF(16, 16, 14, 9), 2, 2);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(19, 9, 8, 12), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
      }
      if (m_view.command) {  // a wand with a star
        qreal x = 16 + (m_view.locked ? HUD::kIconStep : 0);
        painter.save();
        painter.translate(x + 8, 17);
        painter.rotate(-45);
        painter.drawRoundedRect(QRectF(-7, -1.5, 14, 3), 1.5, 1.5);
        painter.restore();
        painter.drawEllipse(QPointF(x + 13, 12), 2, 2);
      }
      int start = HUD::barsStart(m_view.locked, m_view.command);
      for (int i = 0; i < HUD::kBars; ++i) {
        int h = HUD::barHeight(m_view.levels[static_cast<std::size_t>(i)]);
        painter.drawRoundedRect(QRectF(start + HUD::kBarStep * i, (HUD::kHeight - h) / 2.0, HUD::kBarWidth, h), 1.5,
                                1.5);
      }
      return;
    }
    int left = HUD::kMargin;
    if (m_view.spinning) {
      painter.setPen(QPen(Qt::white, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawArc(QRectF(17, 10, 14, 14), -m_angle * 16, 270 * 16);
      left += HUD::kSpinnerWidth;
    }
    // Plain text only: drawText never reads markup.
    painter.setPen(Qt::white);
    painter.setFont(labelFont());
    QFontMetrics metrics(labelFont());
    int width = rect().width() - left - HUD::kMargin;
    QString text = metrics.elidedText(QString::fromStdString(m_view.text), Qt::ElideRight, width);
    painter.drawText(QRect(left, 0, width, HUD::kHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     text);
  }

 private:
  const HUD::View& m_view;
  QTimer m_turn;
  int m_angle = 0;
};

Panel& panel(QWidget& widget) { return static_cast<Panel&>(widget); }

}  // namespace

HUD::HUD(Executor& executor) : m_executor(executor), m_panel(std::make_unique<Panel>(m_view)) {}

HUD::~HUD() = default;

QWidget& HUD::window() { return *m_panel; }

QRect HUD::geometry() const { return m_panel->geometry(); }

int HUD::barsStart(bool locked, bool command) {
  return kMargin + (locked ? kIconStep : 0) + (command ? kIconStep : 0);
}

int HUD::listeningWidth(bool locked, bool command) {
  return 2 * kMargin + (locked ? kIconStep : 0) + (command ? kIconStep : 0) + kBarStep * kBars - kBarWidth;
}

int HUD::barHeight(float level) {
  float clamped = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
  return static_cast<int>(std::lround(clamped * 20 + 4));
}

void HUD::present(int width) {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect visible = screen->availableGeometry();
  m_panel->setGeometry(visible.center().x() - width / 2, visible.bottom() + 1 - kAboveBottom - kHeight, width,
                       kHeight);
  m_panel->show();
  m_panel->raise();
  m_panel->update();
}

void HUD::showListening(bool locked, bool command) {
  m_hide = TimerHandle();
  m_view.form = Form::levels;
  m_view.locked = locked;
  m_view.command = command;
  m_view.spinning = false;
  m_view.levels.fill(0);
  panel(*m_panel).spin(false);
  present(listeningWidth(locked, command));
}

void HUD::setLevel(float level) {
  std::rotate(m_view.levels.begin(), m_view.levels.begin() + 1, m_view.levels.end());
  m_view.levels.back() = level;
  if (m_view.form == Form::levels) m_panel->update();
}

void HUD::showText(std::string text, bool spinning) {
  m_hide = TimerHandle();
  m_view.form = Form::text;
  m_view.spinning = spinning;
  m_view.text = std::move(text);
  QFontMetrics metrics(labelFont());
  int measured = metrics.horizontalAdvance(QString::fromStdString(m_view.text));
  int width = std::min(measured + 6, kTextCap);
  panel(*m_panel).spin(spinning);
  present((spinning ? kSpinnerWidth : 0) + 2 * kMargin + width);
}

void HUD::flash(std::string text, double seconds) {
  showText(std::move(text), false);
  auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
  m_hide = m_executor.postAfter(delay, [this] { hide(); });
}

void HUD::hide() {
  m_hide = TimerHandle();
  panel(*m_panel).spin(false);
  m_view.form = Form::hidden;
  m_panel->hide();
}

}  // namespace vuro
