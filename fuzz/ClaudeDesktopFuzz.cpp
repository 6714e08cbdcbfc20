// Claude Desktop's configuration file as found: our entry is added, everything else is kept.
#include "FuzzSupport.h"
#include "mcp/MCPSetup.h"

using namespace vuro;

namespace {

Json without(Json object, const char* key) {
  object.erase(key);
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  const auto file = MCPSetup::claudeDesktopFile();
  fuzz::putFile(file, text);

  auto original = json::parse(text);
  const bool usable = original && original->is_object() &&
                      (!original->contains("mcpServers") || (*original)["mcpServers"].is_object());
  const auto state = MCPSetup::claudeDesktopState();
  VURO_FUZZ_CHECK((state.kind == MCPSetup::State::Kind::unreadable) == !usable);

  auto added = MCPSetup::addToClaudeDesktop();
  VURO_FUZZ_CHECK(added.ok() == usable);
  if (!added) {
    VURO_FUZZ_CHECK(fuzz::fileText(file) == text);
    return 0;
  }
  auto now = json::parse(fuzz::fileText(file));
  VURO_FUZZ_CHECK(now.ok() && now->is_object());
  VURO_FUZZ_CHECK(without(*now, "mcpServers") == without(*original, "mcpServers"));
  const Json servers = original->value("mcpServers", Json::object());
  VURO_FUZZ_CHECK(without((*now)["mcpServers"], "vuro") == without(servers, "vuro"));
  VURO_FUZZ_CHECK((*now)["mcpServers"]["vuro"] == MCPSetup::entry());
  VURO_FUZZ_CHECK((MCPSetup::claudeDesktopState() == MCPSetup::State{MCPSetup::State::Kind::added, {}}));
  return 0;
}
