// The notification server's signals as anyone on the bus may send them: arguments of any number
// and type. Only ActionInvoked (UINT32, STRING) and NotificationClosed (UINT32[, UINT32]) say
// anything, and what they say is their arguments' value.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "FuzzSupport.h"
#include "platform/qt/NotificationSignals.h"

using namespace vuro;

namespace {

enum Kind { uint32, int32, text, number, boolean, bytes, list, kinds };

QVariant argument(FuzzedDataProvider& in, Kind& kind) {
  kind = static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, kinds - 1));
  switch (kind) {
    case uint32: return QVariant::fromValue<uint>(in.ConsumeIntegral<uint>());
    case int32: return QVariant::fromValue<int>(in.ConsumeIntegral<int>());
    case text: return QString::fromStdString(in.ConsumeRandomLengthString(16));
    case number: return in.ConsumeFloatingPoint<double>();
    case boolean: return in.ConsumeBool();
    case bytes: return QByteArray::fromStdString(in.ConsumeRandomLengthString(16));
    default: return QStringList{QString::fromStdString(in.ConsumeRandomLengthString(8))};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  QList<QVariant> arguments;
  std::vector<Kind> types;
  const int count = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < count; ++i) {
    Kind kind;
    arguments.push_back(argument(in, kind));
    types.push_back(kind);
  }
  auto action = notificationSignals::actionInvoked(arguments);
  VURO_FUZZ_CHECK(action.has_value() == (count == 2 && types[0] == uint32 && types[1] == text));
  if (action) {
    VURO_FUZZ_CHECK(action->id == arguments[0].value<uint>());
    VURO_FUZZ_CHECK(QString::fromStdString(action->key) == arguments[1].toString());
  }
  auto closed = notificationSignals::closed(arguments);
  VURO_FUZZ_CHECK(closed.has_value() ==
                  (count >= 1 && count <= 2 && types[0] == uint32 && (count == 1 || types[1] == uint32)));
  if (closed) VURO_FUZZ_CHECK(*closed == arguments[0].value<uint>());
  return 0;
}
