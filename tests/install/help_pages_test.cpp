// The help pages shipped with the sample data: they are shown by a local HTML
// view with no network and no scripts, so each page must stand on its own
// files, declare its encoding, and link only to its neighbours or to web and
// mail addresses; and every page must be reachable from index.html and lead
// back to it, so that back and forward have somewhere to go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace numora {
namespace {

namespace fs = std::filesystem;

bool IsUtf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The count of bytes that must follow, read from the top bits of the lead byte: 0xE5 is 1110
    // 0101, so two follow. 99 marks a byte that cannot begin a character, such as 0x80.
    size_t more = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 99;
    // The length test keeps the loop below inside the string: 0xE5 as the first of only two bytes
    // wants index 2 and is refused.
    if (more == 99 || b == 0xC0 || b == 0xC1 || b > 0xF4 || i + more >= bytes.size()) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// Returns the first capture group of each match, not the whole match, so a pattern passed here
// needs one.
std::vector<std::string> Matches(const std::string& text, const std::regex& re) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

class HelpPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(NUMORA_HELP_DIR))
      if (entry.path().extension() == ".html")
        m_pages[entry.path().filename().string()] = test::ReadFileBytes(entry.path().string());
  }

  // The blank before id keeps out attributes such as data-id. at() throws for an unknown page, so
  // the caller looks the page up first.
  std::set<std::string> Ids(const std::string& page) const {
    const auto ids = Matches(m_pages.at(page), std::regex(R"re(\sid="([^"]*)")re"));
    return {ids.begin(), ids.end()};
  }

  std::map<std::string, std::string> m_pages;
};

TEST_F(HelpPagesTest, AreJapaneseUtf8PagesWithoutScriptsOrOutsideResources) {
  ASSERT_TRUE(m_pages.count("index.html"));
  ASSERT_GE(m_pages.size(), 2u);
  // The search runs over the raw text, so these forms fail a page even in a visible example; url(
  // is there for styles that would load a file.
  const std::regex forbidden(R"re(<\s*(script|iframe|object|embed|link|img|form)\b|\son[a-z]+\s*=|\ssrc\s*=|url\s*\()re",
                             std::regex::icase);
  for (const auto& [name, html] : m_pages) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsUtf8(html));
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<html lang=\"ja\">"), std::string::npos);
    EXPECT_NE(html.find("<title>"), std::string::npos);
    std::smatch bad;
    EXPECT_FALSE(std::regex_search(html, bad, forbidden)) << bad.str();
  }
}

TEST_F(HelpPagesTest, LinksGoToNeighbourPagesAndAnchorsThatExistOrToWebAndMail) {
  const std::regex href(R"re(\shref="([^"]*)")re");
  // Group 1 is the page and group 3 the anchor: "a.html#top" gives both, "#top" only the anchor,
  // and the page holding the link is then the target. A path with a folder does not match.
  const std::regex local(R"re(([a-z0-9_-]+\.html)?(#([A-Za-z0-9_-]+))?)re");
  for (const auto& [name, html] : m_pages) {
    for (const std::string& link : Matches(html, href)) {
      SCOPED_TRACE(name + ": " + link);
      if (link.starts_with("https://") || link.starts_with("http://") || link.starts_with("mailto:")) continue;
      std::smatch parts;
      // Both parts of the pattern are optional, so an empty link would match and needs its own
      // test.
      if (link.empty() || !std::regex_match(link, parts, local)) {
        ADD_FAILURE() << "neither a neighbour page nor a web or mail address";
        continue;
      }
      const std::string target = parts[1].matched ? parts[1].str() : name;
      if (!m_pages.count(target)) {
        ADD_FAILURE() << "missing page";
        continue;
      }
      if (parts[3].matched) {
        EXPECT_TRUE(Ids(target).count(parts[3])) << "missing anchor";
      }
    }
  }
}

TEST_F(HelpPagesTest, EveryPageIsReachableFromTheIndexAndLeadsBackToIt) {
  const std::regex pageLink(R"re(\shref="([a-z0-9_-]+\.html)[#"])re");
  std::set<std::string> reached{"index.html"};
  std::vector<std::string> todo{"index.html"};
  while (!todo.empty()) {
    const std::string page = todo.back();
    todo.pop_back();
    // insert reports a page as new only the first time, so pages that link in a circle do not
    // loop. Missing targets are passed over here, since the link test reports them.
    for (const std::string& target : Matches(m_pages.at(page), pageLink))
      if (m_pages.count(target) && reached.insert(target).second) todo.push_back(target);
  }
  for (const auto& [name, html] : m_pages) {
    EXPECT_TRUE(reached.count(name)) << name << " cannot be reached from index.html";
    if (name != "index.html") {
      // The closing quote is left out so that a link to index.html with an anchor counts too.
      EXPECT_NE(html.find("href=\"index.html"), std::string::npos) << name << " has no link back to index.html";
    }
  }
}

}  // namespace
}  // namespace numora
