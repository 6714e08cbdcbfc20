#include "ui/kit/WindowContext.h"

#include "core/Services.h"

namespace vuro {

WindowContext::WindowContext(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {}

WindowContext::~WindowContext() = default;

Executor& WindowContext::executor() const { return m_parts.services.executor(); }

}  // namespace vuro
