#include "app/CommandLineMode.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>

#include "core/Config.h"
#include "core/ServerClient.h"
#include "core/Unicode.h"
#include "dictation/FocusContext.h"
#include "dictation/Inserter.h"
#include "dictation/Rewrite.h"
#include "dictation/Transcriber.h"
#include "mcp/MCPServer.h"

namespace vuro {

namespace {

using Watch = std::chrono::steady_clock;  // the step times printed

long long millisecondsSince(Watch::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Watch::now() - start).count();
}

std::optional<std::string> value(const CommandLineMode::Arguments& a, const std::string& name) {
  auto it = a.values.find(name);
  if (it == a.values.end()) return std::nullopt;
  return it->second;
}

int failed(std::ostream& err, const Failure& failure) {
  err << "error: " << failure.description() << '\n' << std::flush;
  return 1;
}

}  // namespace

const std::string& CommandLineMode::usage() {
  static const std::string text =
      "Usage:\n"
      "  Vuro --file <audio> [--cloud] [--app <name>] [--window <title>] [--before <text>] [--raw]\n"
      "  Vuro --text <transcript> [--app <name>] [--window <title>] [--before <text>]\n"
      "  Vuro --text <instruction> --selected <text> [--app <name>] [--window <title>]\n"
      "  Vuro --mcp\n"
      "\n"
      "  --file    transcribe an audio file with this computer's on-device model, then clean it up on the Vuro "
      "server\n"
      "  --cloud   with --file: send the file to the Vuro server instead, which hears Bulgarian and English\n"
      "  --text    skip speech recognition and clean up this transcript\n"
      "  --app, --window, --before   describe the field the text is meant for\n"
      "  --selected  command mode: the transcript is an instruction that rewrites this selected text\n"
      "  --raw     print what this computer heard, without the server\n"
      "  --mcp     serve the notes, read-only, to Claude and other AI apps (MCP over stdin and stdout)\n"
      "\n"
      "Everything but --raw and --mcp needs Vuro to be signed in (Settings > Account).";
  return text;
}

CommandLineMode::Arguments CommandLineMode::parse(const std::vector<std::string>& arguments) {
  Arguments parsed;
  for (std::size_t i = 0; i < arguments.size();) {
    const std::string& a = arguments[i];
    if (a == "--raw" || a == "--cloud") {
      parsed.flags.insert(a);
      i += 1;
    } else if (a.rfind("--", 0) == 0 && i + 1 < arguments.size()) {
      // The next argument is the value as it stands, even when it looks like an option.
      parsed.values[a] = arguments[i + 1];
      i += 2;
    } else {
      parsed.values["--help"] = "";
      i += 1;
    }
  }
  return parsed;
}

bool CommandLineMode::hasJob(const Arguments& a) {
  return !a.values.empty() && !a.values.count("--help") && (a.values.count("--file") || a.values.count("--text"));
}

int CommandLineMode::run(const std::vector<std::string>& arguments, Environment& environment) {
  // The notes server touches neither the settings nor the account; it ends the process.
  if (arguments.size() == 1 && arguments[0] == "--mcp") MCPServer::run();
  Arguments parsed = parse(arguments);
  // Values travel to the service as JSON text: ill-formed bytes become U+FFFD. The file path
  // stays as given, since a file name may hold any bytes.
  for (auto& [name, value] : parsed.values)
    if (name != "--file") value = unicode::repaired(value);
  if (!hasJob(parsed)) {
    environment.out << usage() << '\n' << std::flush;
    return 2;
  }
  // A FIFO or a device would be read for good: only a regular file is audio to transcribe. A
  // missing one is the reader's failure, with its reason.
  if (auto file = value(parsed, "--file")) {
    struct stat st {};
    if (::stat(file->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      environment.err << "error: Not a regular file: " << *file << '\n' << std::flush;
      environment.out << usage() << '\n' << std::flush;
      return 2;
    }
  }
  return job(parsed, environment);
}

int CommandLineMode::job(const Arguments& a, Environment& env) {
  // One reading of the settings serves the whole run, its service clients included.
  SettingsStore& settings = env.services.settings();
  settings.load();
  if (const auto& error = settings.error()) return failed(env.err, Failure::system(*error));
  const Config* config = &settings.config();
  ServerClient client = env.services.clients().make();

  FocusContext field;
  field.appName = value(a, "--app").value_or("TextEdit");
  field.bundleID = value(a, "--bundle").value_or("");
  field.windowTitle = value(a, "--window");
  field.role = "AXTextArea";
  field.textBefore = value(a, "--before").value_or("");
  field.textAfter = "";

  std::string text;
  Watch::time_point t1;
  if (auto file = value(a, "--file")) {
    auto t0 = Watch::now();
    if (a.flags.count("--cloud")) {
      auto answer = client.dictation(*file, field.fields(), config->vocabulary);
      if (!answer) return failed(env.err, answer.failure());
      env.out << "heard: " << answer->raw << '\n';
      env.out << "server " << millisecondsSince(t0) << " ms: " << answer->text << '\n' << std::flush;
      return 0;
    }
    auto transcript = Transcriber::transcribe(*env.platform.speech, *env.platform.audioFiles, *file, config->locale,
                                              config->vocabulary);
    if (!transcript) return failed(env.err, transcript.failure());
    env.out << "speech " << millisecondsSince(t0) << " ms: " << *transcript << '\n' << std::flush;
    if (a.flags.count("--raw")) return 0;
    text = std::move(transcript).value();
    t1 = Watch::now();
  } else {
    if (a.flags.count("--raw")) return 0;
    text = *value(a, "--text");
    t1 = Watch::now();
  }

  if (auto selected = value(a, "--selected")) {
    field.selectedText = *selected;
    auto selection = Rewrite::selection(field);
    if (!selection) return failed(env.err, selection.failure());
    std::optional<FocusFields> context;
    if (config->useAppContext) context = field.fields();
    auto answer = env.services.clients().make().command(*selection, text, std::nullopt, context, config->vocabulary);
    if (!answer) return failed(env.err, answer.failure());
    env.out << "server " << millisecondsSince(t1)
            << " ms: " << (answer->unchanged ? std::string("(unchanged)") : Inserter::keepingEdges(*selection, answer->text))
            << '\n' << std::flush;
    return 0;
  }

  auto cleaned = client.cleanup(text, field.fields(), config->vocabulary);
  if (!cleaned) return failed(env.err, cleaned.failure());
  env.out << "server " << millisecondsSince(t1) << " ms: " << *cleaned << '\n' << std::flush;
  return 0;
}

}  // namespace vuro
