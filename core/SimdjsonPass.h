#pragma once
// The one place that reaches into simdjson's internals: its first pass (the token list) and its
// string reader, which the public API does not offer on their own. Their layout is not part of
// simdjson's promise, so the build stops on any other version until this has been checked
// against it.
#include <cstddef>
#include <cstdint>

#include <simdjson.h>

static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3 && simdjson::SIMDJSON_VERSION_MINOR == 0 &&
                  simdjson::SIMDJSON_VERSION_REVISION == 1,
              "core/SimdjsonPass.h uses simdjson internals as of simdjson 3.0.1: check "
              "dom_parser_implementation (stage1, structural_indexes, parse_string) against the "
              "installed version, then update this check");

namespace vuro::notedecoder {

// simdjson's first pass, held by a DOM parser.
class FirstPass {
 public:
  explicit FirstPass(simdjson::dom::parser& parser) : m_pass(parser.implementation.get()) {}

  explicit operator bool() const { return m_pass != nullptr; }

  // Finds every token of bytes (followed by simdjson's padding), checking UTF-8 and control
  // characters, and adds one token more at the end of the bytes, where the padding begins (the
  // pass leaves room for it). False on any fault.
  bool tokenize(const std::uint8_t* bytes, std::size_t size) {
    if (m_pass->capacity() < size && m_pass->allocate(size, m_pass->max_depth()) != simdjson::SUCCESS) return false;
    if (m_pass->stage1(bytes, size, simdjson::stage1_mode::regular) != simdjson::SUCCESS) return false;
    m_pass->structural_indexes[m_pass->n_structural_indexes] = static_cast<std::uint32_t>(size);
    return true;
  }

  // The tokens' offsets, as of the last tokenize, without the one added at the end.
  const std::uint32_t* tokens() const { return m_pass->structural_indexes.get(); }
  std::size_t tokenCount() const { return m_pass->n_structural_indexes; }

  // The quoted text at src, its escapes undone, written at dst (which
  // may be written a block past the text's end). Its end, or null when it is not valid.
  std::uint8_t* parseString(const std::uint8_t* src, std::uint8_t* dst) const { return m_pass->parse_string(src, dst); }

 private:
  simdjson::internal::dom_parser_implementation* m_pass;
};

}  // namespace vuro::notedecoder
