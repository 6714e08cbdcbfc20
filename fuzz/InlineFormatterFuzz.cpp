// Service-written Markdown through the inline formatter: its rich text holds only the tags the
// formatter writes itself, balanced, with links only to what may be opened; no tag of the input
// survives.
#include <QString>

#include <vector>

#include "FuzzSupport.h"
#include "ui/kit/InlineFormatter.h"

using namespace vuro;

namespace {

const QString kOpen = QStringLiteral("<div style=\"white-space: pre-wrap\">");
const QString kClose = QStringLiteral("</div>");

QString unescaped(QString text) {
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

// Every & starts one of the four escapes the formatter writes.
void checkEntities(QStringView text) {
  for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
    const QStringView rest = text.mid(at);
    VURO_FUZZ_CHECK(rest.startsWith(u"&amp;") || rest.startsWith(u"&lt;") || rest.startsWith(u"&gt;") ||
                    rest.startsWith(u"&quot;"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString markdown = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString html = InlineFormatter::formatted(markdown);
  VURO_FUZZ_CHECK(html.startsWith(kOpen) && html.endsWith(kClose));
  const QStringView body = QStringView(html).mid(kOpen.size(), html.size() - kOpen.size() - kClose.size());
  std::vector<QString> open;
  qsizetype i = 0;
  while (i < body.size()) {
    const qsizetype lt = body.indexOf(u'<', i);
    const QStringView text = body.mid(i, (lt < 0 ? body.size() : lt) - i);
    VURO_FUZZ_CHECK(!text.contains(u'>') && !text.contains(u'"'));
    checkEntities(text);
    if (lt < 0) break;
    const qsizetype gt = body.indexOf(u'>', lt);
    VURO_FUZZ_CHECK(gt > lt);
    const QStringView tag = body.mid(lt + 1, gt - lt - 1);
    if (tag.startsWith(u'/')) {
      VURO_FUZZ_CHECK(!open.empty() && open.back() == tag.mid(1));
      open.pop_back();
    } else if (tag.startsWith(u"a href=\"")) {
      VURO_FUZZ_CHECK(tag.endsWith(u'"'));
      const QStringView url = tag.mid(8, tag.size() - 9);
      VURO_FUZZ_CHECK(!url.contains(u'"') && !url.contains(u'<'));
      checkEntities(url);
      VURO_FUZZ_CHECK(InlineFormatter::isOpenableLink(unescaped(url.toString())));
      open.push_back(QStringLiteral("a"));
    } else {
      VURO_FUZZ_CHECK(tag == u"i" || tag == u"b" || tag == u"s" || tag == u"code");
      open.push_back(tag.toString());
    }
    i = gt + 1;
  }
  VURO_FUZZ_CHECK(open.empty());
  return 0;
}
