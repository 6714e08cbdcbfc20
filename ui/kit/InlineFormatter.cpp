#include "ui/kit/InlineFormatter.h"

#include <optional>
#include <vector>

namespace vuro {
namespace {

void appendEscaped(QString& out, QStringView text) {
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += u"&amp;"; break;
      case '<': out += u"&lt;"; break;
      case '>': out += u"&gt;"; break;
      case '"': out += u"&quot;"; break;
      default: out += c;
    }
  }
}

bool isAsciiPunctuation(QChar c) {
  return c.unicode() < 128 && c.isPrint() && !c.isLetterOrNumber() && !c.isSpace();
}
bool isPunctuation(QChar c) { return c.isPunct() || c.isSymbol() || isAsciiPunctuation(c); }

// One piece of the parsed line: text ready for output, or a run of * _ ~ that may become emphasis.
struct Node {
  QString html;  // escaped text or finished markup
  QChar delimiter;  // null for plain pieces
  int count = 0;    // delimiter characters not yet used
  int original = 0;
  bool canOpen = false, canClose = false;
  bool active = true;
  QString openTags, closeTags;
};

Node markup(QString html) {
  Node n;
  n.html = std::move(html);
  return n;
}

class Parser {
 public:
  explicit Parser(QStringView text) : m_text(text) {}

  QString run() {
    std::vector<Node> nodes;
    QString plain;
    auto flush = [&] {
      if (plain.isEmpty()) return;
      Node n;
      appendEscaped(n.html, plain);
      nodes.push_back(std::move(n));
      plain.clear();
    };
    qsizetype i = 0;
    const qsizetype size = m_text.size();
    while (i < size) {
      QChar c = m_text[i];
      if (c == u'\\' && i + 1 < size && isAsciiPunctuation(m_text[i + 1])) {
        plain += m_text[i + 1];
        i += 2;
      } else if (c == u'`') {
        qsizetype end = 0;
        if (auto code = codeSpan(i, end)) {
          flush();
          nodes.push_back(markup(std::move(*code)));
          i = end;
        } else {
          qsizetype run = runLength(i, u'`');
          plain += m_text.mid(i, run);
          i += run;
        }
      } else if (c == u'[' || c == u'<') {
        qsizetype end = 0;
        if (auto link = c == u'[' ? bracketLink(i, end) : autolink(i, end)) {
          flush();
          nodes.push_back(markup(std::move(*link)));
          i = end;
        } else {
          plain += c;
          ++i;
        }
      } else if (c == u'*' || c == u'_' || c == u'~') {
        flush();
        qsizetype run = runLength(i, c);
        nodes.push_back(delimiterRun(i, run));
        i += run;
      } else {
        plain += c;
        ++i;
      }
    }
    flush();
    matchEmphasis(nodes);
    QString out;
    for (const Node& n : nodes) {
      if (n.delimiter.isNull()) {
        out += n.html;
      } else {
        out += n.closeTags;
        out += QString(n.count, n.delimiter);
        out += n.openTags;
      }
    }
    return out;
  }

 private:
  qsizetype runLength(qsizetype at, QChar c) const {
    qsizetype n = 0;
    while (at + n < m_text.size() && m_text[at + n] == c) ++n;
    return n;
  }

  std::optional<QString> codeSpan(qsizetype at, qsizetype& end) const {
    qsizetype open = runLength(at, u'`');
    for (qsizetype j = at + open; j < m_text.size();) {
      if (m_text[j] != u'`') {
        ++j;
        continue;
      }
      qsizetype close = runLength(j, u'`');
      if (close == open) {
        QString html = QStringLiteral("<code>");
        appendEscaped(html, m_text.mid(at + open, j - at - open));
        html += u"</code>";
        end = j + close;
        return html;
      }
      j += close;
    }
    return std::nullopt;
  }

  static QString anchor(const QString& url, const QString& innerHtml) {
    QString html = QStringLiteral("<a href=\"");
    appendEscaped(html, url);
    html += u"\">";
    html += innerHtml;
    html += u"</a>";
    return html;
  }

  // [text](destination) or [text](destination "title"); no nested links.
  std::optional<QString> bracketLink(qsizetype at, qsizetype& end) const {
    int depth = 0;
    qsizetype close = -1;
    for (qsizetype j = at; j < m_text.size(); ++j) {
      QChar c = m_text[j];
      if (c == u'\\') {
        ++j;
      } else if (c == u'[') {
        ++depth;
      } else if (c == u']' && --depth == 0) {
        close = j;
        break;
      }
    }
    if (close < 0 || close + 1 >= m_text.size() || m_text[close + 1] != u'(') return std::nullopt;
    qsizetype j = close + 2;
    QString url;
    if (j < m_text.size() && m_text[j] == u'<') {
      qsizetype gt = m_text.indexOf(u'>', j);
      if (gt < 0) return std::nullopt;
      url = m_text.mid(j + 1, gt - j - 1).toString();
      if (url.contains(u'\n')) return std::nullopt;
      j = gt + 1;
    } else {
      int parens = 0;
      for (; j < m_text.size(); ++j) {
        QChar c = m_text[j];
        if (c.isSpace() || c.category() == QChar::Other_Control) break;
        if (c == u'(') ++parens;
        if (c == u')' && parens-- == 0) break;
        url += c;
      }
    }
    while (j < m_text.size() && (m_text[j] == u' ' || m_text[j] == u'\t')) ++j;
    if (j < m_text.size() && (m_text[j] == u'"' || m_text[j] == u'\'')) {
      qsizetype endQuote = m_text.indexOf(m_text[j], j + 1);
      if (endQuote < 0) return std::nullopt;
      j = endQuote + 1;
      while (j < m_text.size() && (m_text[j] == u' ' || m_text[j] == u'\t')) ++j;
    }
    if (j >= m_text.size() || m_text[j] != u')') return std::nullopt;
    end = j + 1;
    QString inner = Parser(m_text.mid(at + 1, close - at - 1)).run();
    // A link to anything else keeps its words and loses the link.
    return InlineFormatter::isOpenableLink(url) ? anchor(url, inner) : inner;
  }

  // <https://...> or <mailto:...>.
  std::optional<QString> autolink(qsizetype at, qsizetype& end) const {
    qsizetype gt = at + 1;
    while (gt < m_text.size() && m_text[gt] != u'>' && m_text[gt] != u'<' && !m_text[gt].isSpace()) ++gt;
    if (gt >= m_text.size() || m_text[gt] != u'>') return std::nullopt;
    QString url = m_text.mid(at + 1, gt - at - 1).toString();
    if (!InlineFormatter::isOpenableLink(url)) return std::nullopt;
    end = gt + 1;
    QString label;
    appendEscaped(label, url);
    return anchor(url, label);
  }

  Node delimiterRun(qsizetype at, qsizetype run) const {
    QChar before = at > 0 ? m_text[at - 1] : QChar(u' ');
    QChar after = at + run < m_text.size() ? m_text[at + run] : QChar(u' ');
    bool left = !after.isSpace() && (!isPunctuation(after) || before.isSpace() || isPunctuation(before));
    bool right = !before.isSpace() && (!isPunctuation(before) || after.isSpace() || isPunctuation(after));
    Node n;
    n.delimiter = m_text[at];
    n.count = n.original = static_cast<int>(run);
    if (n.delimiter == u'_') {
      n.canOpen = left && (!right || isPunctuation(before));
      n.canClose = right && (!left || isPunctuation(after));
    } else {
      n.canOpen = left;
      n.canClose = right;
    }
    return n;
  }

  // Pairs closers with the nearest fitting opener, innermost first.
  static void matchEmphasis(std::vector<Node>& nodes) {
    for (std::size_t c = 0; c < nodes.size(); ++c) {
      Node& closer = nodes[c];
      if (closer.delimiter.isNull() || !closer.canClose) continue;
      while (closer.count > 0) {
        std::size_t o = c;
        bool found = false;
        while (o-- > 0) {
          Node& opener = nodes[o];
          if (!opener.active || opener.delimiter != closer.delimiter || !opener.canOpen || opener.count == 0) continue;
          if (closer.delimiter == u'~') {
            if (opener.count != closer.count || opener.count > 2) continue;
          } else if ((opener.canClose || closer.canOpen) && (opener.original + closer.original) % 3 == 0 &&
                     !(opener.original % 3 == 0 && closer.original % 3 == 0)) {
            continue;
          }
          found = true;
          break;
        }
        if (!found) break;
        Node& opener = nodes[o];
        int used = closer.delimiter == u'~' ? opener.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
        const char16_t* tag = closer.delimiter == u'~' ? u"s" : used == 2 ? u"b" : u"i";
        opener.openTags = QStringLiteral("<%1>").arg(tag) + opener.openTags;
        closer.closeTags += QStringLiteral("</%1>").arg(tag);
        opener.count -= used;
        closer.count -= used;
        // Runs between the pair can no longer pair across it.
        for (std::size_t k = o + 1; k < c; ++k) nodes[k].active = false;
      }
    }
  }

  QStringView m_text;
};

}  // namespace

QString InlineFormatter::formatted(const QString& markdown) {
  // pre-wrap keeps every space and line break as written; nothing else is styled here.
  QString out = QStringLiteral("<div style=\"white-space: pre-wrap\">");
  QString text = markdown;
  // A CR, alone or before LF, is one line break as the reader sees it.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  out += Parser(text).run();
  out += u"</div>";
  return out;
}

bool InlineFormatter::isOpenableLink(const QString& url) {
  const qsizetype colon = url.indexOf(u':');
  if (colon <= 0) return false;
  const QString scheme = url.left(colon).toLower();
  if (scheme == u"mailto") return colon + 1 < url.size();
  return (scheme == u"http" || scheme == u"https") && url.mid(colon + 1).startsWith(u"//") && url.size() > colon + 3;
}

}  // namespace vuro
