#include <memory>

#include "tests/ui/WindowFixture.h"
#include "ui/kit/WindowBinding.h"

namespace vuro {
namespace {

// A model's side of the binding: what each hook was called with, and whether the binding
// still held a window when refresh ran.
struct Owner : QObject {
  QStringList calls;
  std::unique_ptr<WindowBinding> binding;
  Owner() {
    binding = std::make_unique<WindowBinding>(
        *this,
        WindowBinding::Hooks{
            .release = [this] { calls << "release"; },
            .bind = [this](WindowContext& window) { calls << "bind " + window.objectName(); },
            .refresh =
                [this] { calls << (binding->get() ? "refresh " + binding->get()->objectName() : "refresh none"); },
            .changed = [this] { calls << "changed"; }});
  }
};

class WindowBindingTest : public testing::WindowFixture {
 protected:
  std::unique_ptr<WindowContext> another(const QString& name) {
    auto context = std::make_unique<WindowContext>(WindowContext::Parts{services, fake.platform, model(), formats, {}});
    context->setObjectName(name);
    return context;
  }
};

TEST_F(WindowBindingTest, BindsReplacesAndUnbinds) {
  auto a = another("a"), b = another("b");
  Owner owner;
  owner.binding->set(a.get());
  owner.binding->set(a.get());  // the one bound already: nothing
  owner.binding->set(b.get());
  owner.binding->set(nullptr);
  EXPECT_EQ(owner.calls, (QStringList{"release", "bind a", "refresh a", "changed",  // a
                                      "release", "bind b", "refresh b", "changed",  // b
                                      "release", "refresh none", "changed"}));      // none
  EXPECT_EQ(owner.binding->get(), nullptr);
}

TEST_F(WindowBindingTest, AWindowThatGoesFirstIsReleasedAndNoLongerSeen) {
  auto a = another("a");
  Owner owner;
  owner.binding->set(a.get());
  owner.calls.clear();
  a.reset();
  EXPECT_EQ(owner.calls, (QStringList{"release", "refresh none", "changed"}));
  EXPECT_EQ(owner.binding->get(), nullptr);
}

// A window bound earlier and replaced reaches the model no more when it goes.
TEST_F(WindowBindingTest, AReplacedWindowGoingLaterChangesNothing) {
  auto a = another("a"), b = another("b");
  Owner owner;
  owner.binding->set(a.get());
  owner.binding->set(b.get());
  owner.calls.clear();
  a.reset();
  EXPECT_EQ(owner.calls, QStringList());
  EXPECT_EQ(owner.binding->get(), b.get());
}

// A model that goes first leaves nothing for the window's end to call (the sanitizer sees
// any call into the model's remains).
TEST_F(WindowBindingTest, AModelThatGoesFirstIsNotCalledWhenItsWindowGoes) {
  auto a = another("a");
  for (bool bindingFirst : {true, false}) {
    auto owner = std::make_unique<Owner>();
    owner->binding->set(a.get());
    if (bindingFirst) owner->binding.reset();
    owner.reset();
  }
  a.reset();
}

}  // namespace
}  // namespace vuro
