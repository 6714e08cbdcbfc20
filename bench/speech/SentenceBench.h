#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vuro::bench {

using EditDistance = std::function<std::size_t(const std::vector<std::string>&, const std::vector<std::string>&)>;

// The vocabulary's and the sentence writer's figures (SentenceBench.cpp); `verbose` prints
// every sentence as heard.
void vocabularyFigures(const EditDistance& distance, bool verbose);

}  // namespace vuro::bench
