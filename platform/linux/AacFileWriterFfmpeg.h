#pragma once
#include <filesystem>
#include <memory>

#include "platform/AacFileWriter.h"

namespace vuro {

// The FFmpeg writer; an AacFileWriter::Factory.
Result<std::unique_ptr<AacFileWriter>> openAacFileWriter(const std::filesystem::path& file);

}  // namespace vuro
