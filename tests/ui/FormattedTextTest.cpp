#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <atomic>
#include <gtest/gtest.h>

#include "tests/ui/QtTestApp.h"
#include "ui/render/PageRenderer.h"

namespace vuro {
namespace {

// Counts every request the QML engine makes (images in rich text included).
class CountingFactory : public QQmlNetworkAccessManagerFactory {
 public:
  class Manager : public QNetworkAccessManager {
   public:
    Manager(std::atomic<int>& count, QObject* parent) : QNetworkAccessManager(parent), m_count(count) {}

   protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
      ++m_count;
      return QNetworkAccessManager::createRequest(op, request, data);
    }

   private:
    std::atomic<int>& m_count;
  };
  QNetworkAccessManager* create(QObject* parent) override { return new Manager(requests, parent); }
  std::atomic<int> requests{0};
};

// The markup that, shown as the toolkit's own rich text, fetches an image from the network.
const QString kHostile = QStringLiteral("Summary <img src=\"http://127.0.0.1:9/x.png\"> and ![pic](http://127.0.0.1:9/y.png)");

TEST(FormattedText, AServiceTextWithAnImageTagFetchesNothing) {
  testing::qtApp();
  testing::QtWarnings warnings;
  CountingFactory ours, control;
  PageRenderer formatted, raw;
  formatted.engine().setNetworkAccessManagerFactory(&ours);
  raw.engine().setNetworkAccessManagerFactory(&control);
  QString error;
  ASSERT_TRUE(formatted.load("FormattedText", {{"markdown", kHostile}}, {400, 200}, &error)) << error.toStdString();
  formatted.grab();
  // The control: the same text as plain rich text does reach for the image.
  ASSERT_TRUE(raw.load("Text", {{"text", kHostile}, {"textFormat", 1 /* Text.RichText */}}, {400, 200}, &error))
      << error.toStdString();
  raw.grab();
  QDeadlineTimer deadline(5000);
  while (control.requests == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GT(control.requests, 0);
  EXPECT_EQ(ours.requests, 0);
  EXPECT_EQ(formatted.page()->property("text").toString().count("<img"), 0);
  EXPECT_EQ(formatted.warnings(), QStringList());
}

// A screen reader hears the text as shown, not the Markdown marks around it.
TEST(FormattedText, ItsAccessibleNameIsTheShownText) {
  testing::qtApp();
  testing::QtWarnings warnings;
  PageRenderer renderer;
  QString error;
  ASSERT_TRUE(renderer.load("FormattedText", {{"markdown", "**Ship** it by *Friday*, see [the plan](https://x.test)"}},
                            {400, 200}, &error))
      << error.toStdString();
  renderer.grab();
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(renderer.page());
  ASSERT_TRUE(a11y);
  EXPECT_EQ(a11y->text(QAccessible::Name), "Ship it by Friday, see the plan");
  EXPECT_EQ(renderer.warnings(), QStringList());
  EXPECT_EQ(warnings.list(), QStringList());
}

}  // namespace
}  // namespace vuro
