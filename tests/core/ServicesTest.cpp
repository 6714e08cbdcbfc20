#include "core/Services.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/AccountFile.h"
#include "core/Config.h"
#include "core/Dictation.h"
#include "core/Json.h"
#include "core/Note.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/ScriptedTransport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"

namespace vuro::testing {
namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void writeFiles() {
    Dictation d;
    d.text = "hello";
    std::filesystem::create_directories(Note::folder());
    std::ofstream(Note::folder().parent_path() / "history.jsonl") << *json::write(d.toJson()) << "\n";
    Note n;
    n.title = "standup";
    std::ofstream(Note::fileFor(n.id)) << *n.fileText();
    ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  }

  TempHome home;
  ManualExecutor executor;
};

TEST_F(ServicesTest, TheStartSweepsWhatCutWritesLeftOfOurFiles) {
  writeFiles();
  const auto data = Config::directory();
  auto put = [](const std::filesystem::path& file, bool old) {
    std::ofstream(file) << "left";
    if (old) std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
  };
  struct Case {
    std::filesystem::path file;
    bool old, goes;
  };
  const Case cases[] = {
      {data / ".account.json.a1B2c3", true, true},
      {data / ".config.json.Zz9y8X", true, true},
      {data / ".history.jsonl.000000", true, true},
      {Note::folder() / ".0E6C7A8B-1111-4222-8333-444455556666.json.q1w2e3", true, true},
      {data / ".account.json.a1B2c4", false, false},  // a write going on now
      {Note::folder() / ".0E6C7A8B-1111-4222-8333-444455556666.json.q1w2e4", false, false},
      {data / ".notes.txt.a1B2c3", true, false},  // not a file of ours
      {data / ".account.json.a1B2c", true, false},
      {data / "account.json.a1B2c3", true, false},
      {Note::folder() / ".todo.txt.q1w2e3", true, false},
  };
  for (const auto& c : cases) put(c.file, c.old);
  // A link is never followed nor removed, even by a name of ours.
  std::filesystem::create_symlink(data / ".notes.txt.a1B2c3", data / ".config.json.LiNk00");
  const timespec longAgo[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (data / ".config.json.LiNk00").c_str(), longAgo, AT_SYMLINK_NOFOLLOW), 0);
  {
    Services services(executor, testServices());
    services.loadInBackground();
    services.workers().shutdown();
    executor.runUntilIdle();
  }
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.file), !c.goes) << c.file;
  EXPECT_TRUE(std::filesystem::is_symlink(data / ".config.json.LiNk00"));
  EXPECT_TRUE(AccountFile::read());
}

TEST_F(ServicesTest, StoresReadNothingUntilLoaded) {
  writeFiles();
  Services services(executor, testServices());
  EXPECT_TRUE(services.history().entries().empty());
  EXPECT_TRUE(services.notes().notes().empty());
  EXPECT_FALSE(services.account().signedIn());
  services.load();
  ASSERT_EQ(services.history().entries().size(), 1u);
  EXPECT_EQ(services.history().entries()[0].text, "hello");
  ASSERT_EQ(services.notes().notes().size(), 1u);
  EXPECT_EQ(services.notes().notes()[0].title, "standup");
  EXPECT_EQ(services.account().email(), "ann@example.com");
}

TEST_F(ServicesTest, ABackgroundLoadPublishesTheNotesThroughTheExecutor) {
  writeFiles();
  {
    Services services(executor, testServices());
    services.loadInBackground();
    // The rest is read at once; the notes come in one change on the executor.
    ASSERT_EQ(services.history().entries().size(), 1u);
    EXPECT_EQ(services.account().email(), "ann@example.com");
    EXPECT_TRUE(services.notes().loading());
    services.workers().shutdown();  // the load's job is done once the pool has ended
    executor.runUntilIdle();
    EXPECT_FALSE(services.notes().loading());
    ASSERT_EQ(services.notes().notes().size(), 1u);
    EXPECT_EQ(services.notes().notes()[0].title, "standup");
  }
  // Services that go before their load has published: nothing runs on what is gone.
  {
    Services services(executor, testServices());
    services.loadInBackground();
  }
  executor.runUntilIdle();
}

TEST_F(ServicesTest, SharedAccessorsAnswerWithTheInstanceAliveNow) {
  EXPECT_FALSE(Services::exists());
  {
    Services services(executor, testServices());
    EXPECT_TRUE(Services::exists());
    EXPECT_EQ(&Services::shared(), &services);
    EXPECT_EQ(&HistoryStore::shared(), &services.history());
    EXPECT_EQ(&NotesStore::shared(), &services.notes());
    EXPECT_EQ(&AccountStore::shared(), &services.account());
    EXPECT_EQ(&SettingsStore::shared(), &services.settings());
    EXPECT_EQ(&services.executor(), &executor);
    EXPECT_EQ(services.history().file(), home.path() / "Library/Application Support/Vuro/history.jsonl");
    EXPECT_EQ(services.logFolder(), home.path() / "Library/Logs");
  }
  EXPECT_FALSE(Services::exists());
  // A second run (the next test, say) has its own executor and its own stores.
  ManualExecutor other;
  Services again(other, testServices());
  EXPECT_EQ(&AccountStore::shared(), &again.account());
  EXPECT_EQ(&again.executor(), &other);
}

TEST_F(ServicesTest, ClientsNameThisComputerFollowTheAccountFileAndUseTheGivenTransport) {
  auto transport = std::make_shared<ScriptedTransport>();
  transport->script.push_back(HttpResponse{200, R"({"email":"ann@example.com"})"});
  auto options = testServices();
  options.transport = transport;
  Services services(executor, options);
  EXPECT_EQ(services.clients().make().device, testDevice());
  EXPECT_EQ(services.clients().make().token, std::nullopt);
  ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  ServerClient client = services.clients().make();
  EXPECT_EQ(client.token, "tok");
  EXPECT_EQ(client.account().value().email, "ann@example.com");
  ASSERT_EQ(transport->sent().size(), 1u);
  EXPECT_EQ(transport->sent()[0].url, Config::defaultServerURL() + "/account");
  // The address follows the settings store, on whichever thread the client is made.
  Config config;
  config.serverURL = "https://other.example/api/v1";
  ASSERT_TRUE(services.settings().set(config).ok());
  std::string made;
  std::thread([&] { made = services.clients().make().baseURL; }).join();
  EXPECT_EQ(made, config.serverURL);
}

}  // namespace
}  // namespace vuro::testing
