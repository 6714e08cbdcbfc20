// A Qt window with a text field and a password field for the desktop tests; the same line
// protocol as field-window.py (focus, set, select, get), offsets in Qt's UTF-16 units.
#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

void answer(const std::string& line) {
  std::cout << line << std::endl;
}

// A JSON string as the test sends it.
QString decode(const std::string& json) {
  auto doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"));
  return doc.array().at(0).toString();
}

std::string encode(const QString& text) {
  QJsonArray array{text};
  auto bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
  return bytes.mid(1, bytes.size() - 2).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("vuro-qt-field");
  QWidget window;
  window.setWindowTitle("Qt test field");
  auto* layout = new QVBoxLayout(&window);
  std::map<std::string, QLineEdit*> fields{{"field", new QLineEdit}, {"secret", new QLineEdit}};
  fields["field"]->setPlaceholderText("Message");
  fields["secret"]->setEchoMode(QLineEdit::Password);
  layout->addWidget(fields["field"]);
  layout->addWidget(fields["secret"]);
  window.show();

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line)) {
      app.quit();
      return;
    }
    auto space = line.find(' ');
    std::string op = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    auto space2 = rest.find(' ');
    std::string name = rest.substr(0, space2);
    std::string arg = space2 == std::string::npos ? "" : rest.substr(space2 + 1);
    auto it = fields.find(name);
    if (it == fields.end()) return answer("unknown " + line);
    QLineEdit* field = it->second;
    if (op == "focus") {
      window.activateWindow();
      field->setFocus();
      answer("ok");
    } else if (op == "set") {
      field->setText(decode(arg));
      answer("ok");
    } else if (op == "select") {
      int a = std::stoi(arg), b = std::stoi(arg.substr(arg.find(' ') + 1));
      if (a == b) {
        field->setCursorPosition(a);
      } else {
        field->setSelection(a, b - a);
      }
      answer("ok");
    } else if (op == "get") {
      answer(encode(field->text()));
    } else {
      answer("unknown " + op);
    }
  });
  // Told once the window is on the screen: the tests focus it by its id.
  QMetaObject::invokeMethod(&window, [&] { answer("ready " + std::to_string(window.winId())); }, Qt::QueuedConnection);
  return app.exec();
}
