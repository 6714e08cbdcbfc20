#include "app/AppDelegate.h"

#include <utility>

namespace vuro {

AppDelegate::AppDelegate(Platform& platform, Services& services, Inserter& inserter, Shell shell)
    : m_session(platform, services, inserter, std::move(shell)) {}

AppDelegate::~AppDelegate() = default;

}  // namespace vuro
