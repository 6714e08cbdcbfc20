#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "mcp/MCPServer.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

struct FramingCase {
  const char* name;
  std::string line;
  std::string reply;  // "<none>": no output at all
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }

std::string replyText(const std::string& line) {
  auto reply = MCPServer::replyTo(line);
  return reply ? reply->dump() : "<none>";
}

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, AnswersLikeTheTable) {
  const auto& c = GetParam();
  std::string expected = c.reply == "<none>" ? c.reply : Json::parse(c.reply).dump();
  EXPECT_EQ(replyText(c.line), expected) << c.line;
}

const std::string kInvalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
const std::string kParse = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

INSTANTIATE_TEST_SUITE_P(
    Messages, Framing,
    ::testing::Values(
        FramingCase{"EmptyBatch", "[]", kInvalid},
        FramingCase{"TwoNotifications", R"([{"method":"a"},{"method":"ping"}])", "<none>"},
        FramingCase{"NotificationAndPing", R"([{"method":"x"},{"jsonrpc":"2.0","id":5,"method":"ping"}])",
                    R"([{"jsonrpc":"2.0","id":5,"result":{}}])"},
        FramingCase{"NumberInBatch", "[1]", "[" + kInvalid + "]"},
        FramingCase{"ArrayInBatch", "[[]]", "[" + kInvalid + "]"},
        FramingCase{"OnlyNumber", "42", kParse},
        FramingCase{"OnlyText", R"("ping")", kParse},
        FramingCase{"OnlyNull", "null", kParse},
        FramingCase{"NotJson", "{method: ping}", kParse},
        FramingCase{"TrailingGarbage", R"({"id":1,"method":"ping"} x)", kParse},
        FramingCase{"NulAfterTheObject", std::string("{\"id\":1,\"method\":\"ping\"}\0x", 26), kParse},
        FramingCase{"NulInText", std::string("{\"id\":\"a\0b\",\"method\":\"ping\"}", 28), kParse},
        FramingCase{"InvalidUtf8", "{\"id\":1,\"method\":\"p\xff\"}", kParse},
        FramingCase{"LoneSurrogate", R"({"id":1,"method":"\ud800"})", kParse},
        FramingCase{"HugeNumber", R"({"id":1e999,"method":"ping"})", kParse},
        FramingCase{"Notification", R"({"method":"ping"})", "<none>"},
        FramingCase{"DeepButFine", "{\"id\":" + std::string(500, '[') + std::string(500, ']') + ",\"method\":\"x\"}",
                    "{\"jsonrpc\":\"2.0\",\"id\":" + std::string(500, '[') + std::string(500, ']') +
                        ",\"error\":{\"code\":-32601,\"message\":\"Method not found: x\"}}"},
        FramingCase{"TooDeep", "{\"id\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"method\":\"ping\"}",
                    kParse},
        FramingCase{"BracketsInTextsDoNotNest", "{\"id\":\"" + std::string(100000, '[') + "\\\"\",\"method\":\"ping\"}",
                    "{\"jsonrpc\":\"2.0\",\"id\":\"" + std::string(100000, '[') + "\\\"\",\"result\":{}}"},
        FramingCase{"NotificationOfAnything", R"({"method":"tools/call","params":{"name":"nope"}})", "<none>"},
        FramingCase{"NullId", R"({"method":"ping","id":null})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        FramingCase{"ClientResult", R"({"id":1,"result":{}})", "<none>"},
        FramingCase{"ClientError", R"({"id":1,"error":{}})", "<none>"},
        FramingCase{"OnlyId", R"({"id":3})", R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request"}})"},
        FramingCase{"EmptyObject", "{}", kInvalid},
        FramingCase{"MethodNotText", R"({"method":5,"id":2})",
                    R"({"jsonrpc":"2.0","id":2,"error":{"code":-32600,"message":"Invalid Request"}})"},
        FramingCase{"UnknownMethod", R"({"jsonrpc":"2.0","id":"r1","method":"resources/list"})",
                    R"({"jsonrpc":"2.0","id":"r1","error":{"code":-32601,"message":"Method not found: resources/list"}})"},
        FramingCase{"MethodCaseMatters", R"({"id":1,"method":"Ping"})",
                    R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found: Ping"}})"},
        FramingCase{"NoJsonrpcMember", R"({"id":7,"method":"ping"})", R"({"jsonrpc":"2.0","id":7,"result":{}})"},
        FramingCase{"ObjectId", R"({"id":{"a":[1,"x"]},"method":"ping"})",
                    R"({"jsonrpc":"2.0","id":{"a":[1,"x"]},"result":{}})"},
        FramingCase{"ArrayId", R"({"id":[null,2.5],"method":"ping"})", R"({"jsonrpc":"2.0","id":[null,2.5],"result":{}})"},
        FramingCase{"UnknownTool", R"({"id":9,"method":"tools/call","params":{"name":"delete_notes"}})",
                    R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"Unknown tool: delete_notes"}})"},
        FramingCase{"ToolWithoutName", R"({"id":9,"method":"tools/call","params":[1]})",
                    R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"Unknown tool: "}})"}),
    [](const auto& p) { return std::string(p.param.name); });

struct VersionCase {
  const char* params;
  const char* version;
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, NegotiatesTheProtocolVersion) {
  std::string line = std::string(R"({"id":1,"method":"initialize")") + GetParam().params + "}";
  auto reply = MCPServer::replyTo(line);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["result"]["protocolVersion"], GetParam().version) << line;
}

INSTANTIATE_TEST_SUITE_P(Initialize, Versions,
                         ::testing::Values(VersionCase{R"(,"params":{"protocolVersion":"2025-03-26"})", "2025-03-26"},
                                           VersionCase{R"(,"params":{"protocolVersion":"2024-11-05"})", "2024-11-05"},
                                           VersionCase{R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
                                           VersionCase{R"(,"params":{"protocolVersion":"2024-10-07"})", "2025-11-25"},
                                           VersionCase{R"(,"params":{"protocolVersion":20250326})", "2025-11-25"},
                                           VersionCase{R"(,"params":[{"protocolVersion":"2025-03-26"}])", "2025-11-25"},
                                           VersionCase{"", "2025-11-25"}));

TEST(Initialize, ResultHasExactlyTheServerMembers) {
  Json result = MCPServer::initialize(Json::object());
  Json expected = {
      {"protocolVersion", "2025-11-25"},
      {"capabilities", {{"tools", {{"listChanged", false}}}}},
      {"serverInfo", {{"name", "vuro"}, {"title", "Vuro"}, {"version", "0.4.0"}}},
      {"instructions",
       "Vuro keeps the owner's notes from meetings and calls on this computer: a live transcript, the owner's own typed "
       "notes, a summary by Claude and earlier questions and answers. In transcripts \"Me\" is the owner and \"Them\" is "
       "everyone else on the call. Find a note with search_notes or list_notes, then read it with get_note. Transcripts "
       "come from speech recognition and contain errors; the owner's typed notes are spelled as meant."},
  };
  EXPECT_EQ(result, expected);
}

TEST(ToolsList, DefinesTheThreeToolsInOrder) {
  auto reply = MCPServer::replyTo(R"({"id":2,"method":"tools/list"})");
  ASSERT_TRUE(reply);
  const Json& tools = (*reply)["result"]["tools"];
  ASSERT_EQ(tools.size(), 3u);
  const Json limit = {{"type", "integer"}, {"minimum", 1}, {"description", "How many notes to return."}};
  const Json annotations = {{"readOnlyHint", true}, {"openWorldHint", false}};
  EXPECT_EQ(tools[0], (Json{{"name", "list_notes"},
                            {"title", "List notes"},
                            {"description",
                             "The owner's notes, newest first: id, title, date, length and the first line of Claude's "
                             "summary. Returns 20 notes unless limit says otherwise."},
                            {"inputSchema", {{"type", "object"}, {"properties", {{"limit", limit}}}, {"required", Json::array()}}},
                            {"annotations", annotations}}));
  EXPECT_EQ(tools[1]["name"], "search_notes");
  EXPECT_EQ(tools[1]["title"], "Search notes");
  EXPECT_EQ(tools[1]["inputSchema"]["required"], Json::array({"query"}));
  EXPECT_EQ(tools[1]["inputSchema"]["properties"]["limit"], limit);
  EXPECT_EQ(tools[1]["inputSchema"]["properties"]["query"],
            (Json{{"type", "string"}, {"description", "The word or phrase to find."}}));
  EXPECT_EQ(tools[1]["description"],
            "Find notes containing a word or phrase, ignoring case, in the title, the summary, the owner's typed notes "
            "or the transcript. The phrase must appear exactly, so search for one or two distinctive words. Returns note "
            "ids, newest first, with short snippets around the matches.");
  EXPECT_EQ(tools[2]["name"], "get_note");
  EXPECT_EQ(tools[2]["title"], "Read a note");
  EXPECT_EQ(tools[2]["inputSchema"]["required"], Json::array({"id"}));
  EXPECT_EQ(tools[2]["inputSchema"]["properties"]["part"],
            (Json{{"type", "integer"}, {"minimum", 1}, {"description", "Which part of a long transcript, 1 if left out."}}));
  EXPECT_EQ(tools[2]["inputSchema"]["properties"]["id"],
            (Json{{"type", "string"}, {"description", "The note id from list_notes or search_notes."}}));
  EXPECT_EQ(tools[2]["description"],
            "One note in full: title, date, length, Claude's summary, the owner's typed notes, earlier questions and "
            "answers, and the transcript with [m:ss] times and Me/Them labels. A long transcript comes in parts; the "
            "reply says when there is a next part.");
  for (const auto& t : tools) {
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t["annotations"], annotations);
    EXPECT_EQ(t["inputSchema"].size(), 3u);
  }
}

// The serving loop over a pipe: what goes in line by line, what comes out.
std::string served(const std::string& input) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[1]);
  MCPServer::serve(in[0], out[1]);
  close(in[0]);
  close(out[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  return result;
}

TEST(ServingLoop, SkipsBlankLinesAndAnswersInOrder) {
  testing::TempHome home;
  std::string out = served(" \t\r\n\r\n{\"id\":1,\"method\":\"ping\"}\r\n\n{\"method\":\"ping\"}\n  \n{\"id\":2,\"method\":\"ping\"}");
  EXPECT_EQ(out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(ServingLoop, RepliesAreSingleLinesWithUnescapedSlashes) {
  testing::TempHome home;
  // U+2028 inside a text must not split the reply line for readers that break lines there.
  std::string out = served("{\"id\":\"a/b\xE2\x80\xA8\",\"method\":\"nope/x\"}\n");
  EXPECT_EQ(out,
            "{\"error\":{\"code\":-32601,\"message\":\"Method not found: nope/x\"},\"id\":\"a/b\\u2028\",\"jsonrpc\":\"2.0\"}\n");
}

TEST(ServingLoop, AnIdNestedAsDeeplyAsTheReaderAllowsIsAnswered) {
  testing::TempHome home;
  auto nested = [](int depth) { return std::string(depth, '[') + "7" + std::string(depth, ']'); };
  // The request object and 511 arrays: the 512 containers a line may hold; in a batch one fewer.
  const std::string deepest = nested(511), inBatch = nested(510);
  std::string out = served("{\"id\":" + deepest + ",\"method\":\"ping\"}\n[{\"id\":" + inBatch +
                           ",\"method\":\"ping\"}]\n{\"id\":" + nested(512) + ",\"method\":\"ping\"}\n");
  EXPECT_EQ(out, "{\"id\":" + deepest + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n[{\"id\":" + inBatch +
                     ",\"jsonrpc\":\"2.0\",\"result\":{}}]\n" + Json::parse(kParse).dump() + "\n");
}

// The serving loop over memory files, for inputs larger than a pipe holds.
std::string servedFromMemory(const std::string& input) {
  int in = memfd_create("input", MFD_CLOEXEC), out = memfd_create("output", MFD_CLOEXEC);
  EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  EXPECT_EQ(lseek(in, 0, SEEK_SET), 0);
  MCPServer::serve(in, out);
  std::string result(static_cast<std::size_t>(lseek(out, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(out, result.data(), result.size(), 0), static_cast<ssize_t>(result.size()));
  close(in);
  close(out);
  return result;
}

struct LongLineCase {
  const char* name;
  std::size_t idBytes;  // the length of a text id in a ping
  bool answered;
};

class LongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, ALineOverTheBoundGetsOneParseErrorAndTheNextLinesAnswers) {
  testing::TempHome home;
  const std::string before = "{\"id\":1,\"method\":\"ping\"}\n", after = "{\"id\":2,\"method\":\"ping\"}";
  const std::string head = "{\"method\":\"ping\",\"id\":\"", tail = "\"}";
  const std::string id(GetParam().idBytes - head.size() - tail.size(), 'x');
  const std::string out = servedFromMemory(before + head + id + tail + "\n" + after);
  const std::string ping1 = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n", ping2 = "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n";
  const std::string middle = GetParam().answered ? "{\"id\":\"" + id + "\",\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                                                 : Json::parse(kParse).dump() + "\n";
  EXPECT_TRUE(out == ping1 + middle + ping2) << out.size();
}

INSTANTIATE_TEST_SUITE_P(Bound, LongLines,
                         ::testing::Values(LongLineCase{"AtTheBound", MCPServer::kMaxLineBytes, true},
                                           LongLineCase{"OneByteOver", MCPServer::kMaxLineBytes + 1, false},
                                           LongLineCase{"ManyReadsOver", 5 * MCPServer::kMaxLineBytes, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ServingLoop, ALongLineWithoutEndGetsOneParseError) {
  testing::TempHome home;
  EXPECT_EQ(servedFromMemory("{\"id\":1,\"method\":\"ping\"}\n" + std::string(MCPServer::kMaxLineBytes + 70000, '[')),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n" + Json::parse(kParse).dump() + "\n");
}

TEST(ServingLoop, ABatchIsAnsweredMemberByMemberUpToItsBound) {
  testing::TempHome home;
  auto batch = [](std::size_t size) {
    std::string line = "[";
    for (std::size_t i = 0; i < size; ++i) line += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"method\":\"ping\"}";
    return line + "]\n";
  };
  std::string expected = "[";
  for (std::size_t i = 0; i < MCPServer::kMaxBatch; ++i)
    expected += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"jsonrpc\":\"2.0\",\"result\":{}}";
  expected += "]\n";
  expected += R"({"error":{"code":-32600,"message":"Invalid Request: a batch holds at most 100 messages"},"id":null,"jsonrpc":"2.0"})";
  expected += "\n";
  EXPECT_EQ(served(batch(MCPServer::kMaxBatch) + batch(MCPServer::kMaxBatch + 1)), expected);
}

TEST(ServingLoop, NothingComesOutForNothingIn) {
  testing::TempHome home;
  EXPECT_EQ(served(""), "");
  EXPECT_EQ(served("\n\n"), "");
}

}  // namespace
}  // namespace vuro
