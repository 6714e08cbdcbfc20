#include "ui/dictionary/DictionaryModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <fstream>
#include <sstream>

#include "core/Config.h"
#include "tests/support/TextFile.h"
#include "tests/ui/WindowFixture.h"

namespace vuro {
namespace {

std::string fileText() { return testing::readText(Config::file()); }

std::vector<std::string> stored() { return Config::load().value().vocabulary; }

class DictionaryModelTest : public testing::WindowFixture {
 protected:
  // A file as a hand would write it: showing it must leave it byte for byte.
  void writeByHand(const std::string& words) {
    std::ofstream(Config::file()) << "{ \"vocabulary\" : [" << words << "],\n  \"serverURL\": \"" << service.baseURL()
                                  << "\" }\n";
  }
  std::unique_ptr<DictionaryModel> page() {
    auto made = std::make_unique<DictionaryModel>();
    testers.push_back(std::make_unique<QAbstractItemModelTester>(made.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    made->setWindow(&window());
    return made;
  }
  QStringList rows(const DictionaryModel& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), DictionaryModel::WordRole).toString();
    return out;
  }
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Showing the page re-reads the file, which is never written back; typing writes nothing.
TEST_F(DictionaryModelTest, ShowingAndTypingWriteNothing) {
  (void)model();
  writeByHand("\"Anna\", \"Anna\", \"Sofia\"");
  const std::string before = fileText();
  auto dictionary = page();
  EXPECT_EQ(rows(*dictionary), QStringList({"Anna", "Anna", "Sofia"}));
  dictionary->setWord("Plovdiv");
  auto again = page();
  EXPECT_EQ(fileText(), before);
  EXPECT_EQ(model().configError.get(), std::nullopt);
}

TEST_F(DictionaryModelTest, AddsTrimmedNewWordsAtTheEnd) {
  writeByHand("\"Anna\"");
  auto dictionary = page();
  QSignalSpy inserted(dictionary.get(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(dictionary.get(), &QAbstractItemModel::modelReset);
  struct Case {
    QString typed;
    std::vector<std::string> after;
  } cases[] = {
      {"  Sofia Petrova \n", {"Anna", "Sofia Petrova"}},
      {"Anna", {"Anna", "Sofia Petrova"}},              // already there
      {"anna", {"Anna", "Sofia Petrova", "anna"}},      // other capitals: another entry
      {" \t\n ", {"Anna", "Sofia Petrova", "anna"}},    // blank
      {"\u00a0Zo\u00eb \u00c5ngstr\u00f6m\u2003", {}},
      {"\u041f\u043b\u043e\u0432\u0434\u0438\u0432", {}},
  };
  // Non-ASCII words arrive whole (the table's last two spelled out here).
  cases[4].after = {"Anna", "Sofia Petrova", "anna", "Zo\u00eb \u00c5ngstr\u00f6m"};
  cases[5].after = {"Anna", "Sofia Petrova", "anna", "Zo\u00eb \u00c5ngstr\u00f6m", "\u041f\u043b\u043e\u0432\u0434\u0438\u0432"};
  for (const auto& c : cases) {
    dictionary->setWord(c.typed);
    EXPECT_EQ(dictionary->canAdd(), !DictionaryModel::trimmed(c.typed).isEmpty());
    dictionary->add();
    EXPECT_EQ(dictionary->word(), QString()) << c.typed.toStdString();
    EXPECT_EQ(stored(), c.after) << c.typed.toStdString();
    EXPECT_EQ(model().config().vocabulary, c.after);
  }
  EXPECT_EQ(inserted.count(), 4);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(rows(*dictionary).size(), 5);
  // The order survives a reload.
  auto again = page();
  EXPECT_EQ(rows(*again), rows(*dictionary));
}

// A click on a row drawn before the list changed removes nothing; a current one removes
// exactly its row, also among equal words.
TEST_F(DictionaryModelTest, RemovesOnlyTheWordShown) {
  writeByHand("\"Anna\", \"Boris\", \"Anna\", \"Vera\"");
  auto dictionary = page();
  QSignalSpy removed(dictionary.get(), &QAbstractItemModel::rowsRemoved);
  const std::string before = fileText();
  EXPECT_FALSE(dictionary->remove(1, "Vera"));
  EXPECT_FALSE(dictionary->remove(4, "Vera"));
  EXPECT_FALSE(dictionary->remove(-1, "Anna"));
  EXPECT_EQ(fileText(), before);
  EXPECT_EQ(removed.count(), 0);

  EXPECT_TRUE(dictionary->remove(2, "Anna"));
  EXPECT_EQ(stored(), (std::vector<std::string>{"Anna", "Boris", "Vera"}));
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 2);
  EXPECT_TRUE(dictionary->remove(1, "Boris"));
  EXPECT_EQ(rows(*dictionary), QStringList({"Anna", "Vera"}));
  EXPECT_TRUE(dictionary->remove(0, "Anna"));
  EXPECT_TRUE(dictionary->remove(0, "Vera"));
  EXPECT_EQ(dictionary->count(), 0);
  EXPECT_EQ(stored(), std::vector<std::string>{});
}

// An edit of the file seen at the next showing replaces the rows.
TEST_F(DictionaryModelTest, AReloadShowsTheFile) {
  writeByHand("\"Anna\"");
  auto dictionary = page();
  writeByHand("\"Vera\", \"Anna\"");
  model().reloadConfig();
  EXPECT_EQ(rows(*dictionary), QStringList({"Vera", "Anna"}));
}

// The window shown again on the vocabulary page reads the file again; hidden, it reads nothing.
TEST_F(DictionaryModelTest, ShownAgainThePageShowsTheFile) {
  writeByHand("\"Anna\"");
  auto dictionary = page();
  dictionary->setShown(false);
  writeByHand("\"Vera\", \"Anna\"");
  EXPECT_EQ(rows(*dictionary), QStringList({"Anna"}));
  dictionary->setShown(true);
  EXPECT_EQ(rows(*dictionary), QStringList({"Vera", "Anna"}));
}

}  // namespace
}  // namespace vuro
