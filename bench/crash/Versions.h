#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AccountFile.h"
#include "core/Config.h"
#include "core/Dictation.h"
#include "core/Note.h"

namespace vuro::crash {

// Each kind of write the program makes, as the probe drives it.
enum class Kind { noteSmall, noteLarge, noteLive, historyAppend, historyRewrite, config, account, log };

const std::vector<Kind>& allKinds();
std::string_view nameOf(Kind kind);
std::optional<Kind> kindNamed(std::string_view name);
bool isNote(Kind kind);
bool isHistory(Kind kind);

// What version n of each file holds, the same in the writer and the checker, so that a file on
// disk is known to be one whole version and which one (n counts from 1).
Uuid noteId(Kind kind);
Note noteVersion(Kind kind, std::uint64_t n);
std::optional<std::uint64_t> versionOfNote(const Note& note);

// History entries are numbered; a history holds a run of them, the newest the highest.
Dictation historyEntry(std::uint64_t index);
std::optional<std::uint64_t> indexOfEntry(const Dictation& entry);
// Whether two entries would be stored alike.
bool sameEntry(const Dictation& a, const Dictation& b);

Config configVersion(std::uint64_t n);
std::optional<std::uint64_t> versionOfConfig(const Config& config);

AccountFile accountVersion(std::uint64_t n);
std::optional<std::uint64_t> versionOfAccount(const AccountFile& account);

std::string logMessage(std::uint64_t n);
// The n of a log line "<stamp> probe line <n>", none for any other line.
std::optional<std::uint64_t> versionOfLogLine(std::string_view line);

}  // namespace vuro::crash
