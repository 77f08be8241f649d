// The fuzz targets' checks must reject what is wrong and nothing else: msgdump's JSON lines of
// known faults, JSON documents against nlohmann-json's strict parser, and HTML pages with markup
// that a demo text brought in unescaped or that refers outside the page.
#include "fuzz/fuzz_checks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "report/figures.h"
#include "report/html_report.h"
#include "report/test_state.h"
#include "tests/utf8_lines.h"

namespace fuzzing {
namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A case of a check's table: the text `from` of a sound input replaced by `to`, and the fault
// the check must name.
struct Change {
  std::string from;
  std::string to;
  const char* fault;
};

// The text with the page writer's character references read back.
std::string Unescaped(const std::string& html) {
  const std::pair<std::string, char> references[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string text;
  for (size_t i = 0; i < html.size();) {
    bool replaced = false;
    for (const auto& [reference, c] : references) {
      if (html.compare(i, reference.size(), reference) == 0) {
        text += c;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += html[i++];
  }
  return text;
}

TEST(JsonLinesMismatch, NamesTheFirstFaultOfADump) {
  const std::string header = "{\"block\":1,\"kind\":\"BlockHeader\",\"size\":9}\n";
  const std::string print = "{\"block\":1,\"kind\":\"Message\",\"id\":8,\"text\":\"a\\\"b\"}\n";
  const struct {
    std::string dump;
    const char* fault;
  } cases[] = {
      {"", nullptr},
      {header + print + Replaced(header, "1", "2") + Replaced(print, "1", "2"), nullptr},
      {header + "{\"kind\":\"Message\",\"id\":8,\"block\":1,\"list\":[{\"name\":\"x\"}]}\n",
       nullptr},
      {header + Replaced(print, "}", ",}"), "a line that does not parse"},
      {header + Replaced(print, "a\\\"b", "a\"b"), "a line that does not parse"},
      {header + "[1]\n", "a line that is not an object"},
      {header + Replaced(print, "\"text\"", "\"id\""), "an object with a key twice"},
      {header + "{\"block\":1,\"kind\":\"X\",\"list\":[{\"a\":1,\"a\":2}],\"id\":1}\n",
       "an object with a key twice"},
      {header + Replaced(print, "\"block\":1,", ""), "an object without block or kind"},
      {header + Replaced(print, "\"block\":1", "\"block\":\"1\""),
       "an object without block or kind"},
      {header + Replaced(print, "\"kind\":\"Message\"", "\"kind\":7"),
       "an object without block or kind"},
      {Replaced(header, "1", "2") + print, "block headers out of order"},
      {header + header, "block headers out of order"},
      {header + Replaced(print, ",\"id\":8", ""), "a message without its id or its block"},
      {header + Replaced(print, "\"block\":1", "\"block\":2"),
       "a message without its id or its block"},
      {print, "a message without its id or its block"},
      {header + print.substr(0, print.size() - 1), "the last line has no end"},
  };
  for (const auto& c : cases) {
    const char* fault = JsonLinesMismatch(c.dump);
    EXPECT_STREQ(fault, c.fault) << c.dump;
  }
}

// JSON documents the readers must judge as nlohmann-json's strict parser does: edge cases, and
// every single-byte change of a line like msgdump's.
std::vector<std::string> JsonDocuments() {
  std::vector<std::string> documents = {
      "", " ", "{}", "[]", "0", "-0", "01", "1.", ".5", "1.5e3", "1E+3", "1e-3", "1e", "-", "+1",
      "9223372036854775807", "9223372036854775808", "18446744073709551616", "true", "tru",
      "nul", "null x", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\" 1}", "{1:2}", "\"\\u00e9\"",
      "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83dx\"", "\"\\u12\"", "\"\\x\"",
      "\"\\/\\b\\f\\n\\r\\t\"", "\"a\tb\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"\xc0\xaf\"", " \t\r\n[ 1 , { } ]\n", "[[[[]]]]", "{}{}", "[1]]",
      "{\"block\":-0,\"kind\":\"\\u0041\",\"id\":\"x\"}", "{\"block\":1.0,\"kind\":3}",
      "{\"block\":\"1\",\"kind\":[\"a\"],\"x\":{\"id\":1,\"kind\":\"b\",\"block\":2}}",
      "{\"block\":99999999999999999999,\"id\":null}", "[{\"block\":1,\"kind\":\"a\",\"id\":1}]",
  };
  const std::string line =
      "{\"block\":12,\"kind\":\"UpdateEntity\",\"id\":129,\"origin\":[-1.5,2e3,0.0],"
      "\"name\":\"R\\u00e9\\\"x\",\"on\":true,\"off\":false,\"none\":null,\"list\":[{\"a\":[]}]}";
  const std::string bytes = "\"\\{}[],:0-.eE+ \x01\x80\xc3tfnu";
  for (size_t i = 0; i < line.size(); ++i) {
    documents.push_back(line.substr(0, i) + line.substr(i + 1));
    for (char b : bytes) documents.push_back(line.substr(0, i) + b + line.substr(i + 1));
  }
  return documents;
}

// The check's reader takes a document exactly when nlohmann-json's strict parser does.
TEST(IsJsonDocument, AgreesWithAStrictParser) {
  for (const std::string& document : JsonDocuments()) {
    EXPECT_EQ(IsJsonDocument(document), nlohmann::json::accept(document)) << document;
  }
}

// The one-pass reading of a line takes every document that the full reading takes, with the
// same fields, and rejects nothing that the strict parser takes.
TEST(ReadJsonLine, TheShapeTakesWhatTheFullReadingTakes) {
  size_t rejected = 0;
  for (const std::string& document : JsonDocuments()) {
    JsonLineFields full;
    JsonLineFields shape;
    const bool shaped = ReadJsonLine(document, false, shape);
    if (ReadJsonLine(document, true, full)) {
      ASSERT_TRUE(shaped) << document;
      EXPECT_EQ(shape.object, full.object) << document;
      EXPECT_EQ(shape.hasBlock, full.hasBlock) << document;
      EXPECT_EQ(shape.block, full.block) << document;
      EXPECT_EQ(shape.hasKind, full.hasKind) << document;
      EXPECT_EQ(shape.kind, full.kind) << document;
      EXPECT_EQ(shape.hasId, full.hasId) << document;
    }
    if (!shaped) {
      EXPECT_FALSE(nlohmann::json::accept(document)) << document;
      ++rejected;
    }
  }
  EXPECT_GT(rejected, 200u);  // most of the changed lines are faults a pass over the bytes sees
}

// A line read only for its shape: every fault of its strings, brackets and bytes is found; a
// fault of its grammar only where the line is read in full, the first of its kind or the one
// that the dump's length picks.
TEST(JsonLinesMismatch, FindsShapeFaultsOnEveryLine) {
  const std::string header = "{\"block\":1,\"kind\":\"BlockHeader\",\"size\":9}\n";
  const std::string print = "{\"block\":1,\"kind\":\"Message\",\"id\":8,\"text\":\"a\\\"b\"}\n";
  // The dump of the header, the print and `third`, a print too, with the third line (index 2)
  // read in full or not: blanks in the header move the dump's length.
  auto dump = [&](const std::string& third, bool full) {
    std::string padded = header;
    while ((padded.size() + print.size() + third.size()) % 16 != (full ? 2u : 3u)) {
      padded.insert(padded.size() - 2, " ");
    }
    return padded + print + third;
  };
  const Change cases[] = {
      {"}", "", "a line that does not parse"},
      {"}", "]", "a line that does not parse"},
      {"}", "}}", "a line that does not parse"},
      {"}", "} 1", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a\"b\"", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a\\qb\"", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a\\u12\"", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a\\ud800\"", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a\x01\"", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a\xc3(\"", "a line that does not parse"},
      {"\"a\\\"b\"", "\"a", "a line that does not parse"},
      {"\"a\\\"b\"", "x", "a line that does not parse"},
      {"\"a\\\"b\"", "'a'", "a line that does not parse"},
      {"\"block\":1", "\"block\":2", "a message without its id or its block"},
      {",\"id\":8", "", "a message without its id or its block"},
      {",\"id\":8", ",\"x\":{\"id\":8}", "a message without its id or its block"},
      {"\"kind\":\"Message\"", "\"kind\":[\"Message\"]", "an object without block or kind"},
      {"\"block\":1", "\"block\":1.0", "an object without block or kind"},
  };
  for (const auto& c : cases) {
    const std::string third = Replaced(print, c.from, c.to);
    for (bool full : {false, true}) {
      EXPECT_STREQ(JsonLinesMismatch(dump(third, full)), c.fault) << third << full;
    }
  }
  const std::string grammar[] = {
      Replaced(print, "}", ",}"), Replaced(print, ":8", ":08"), Replaced(print, ":8", ":tru"),
      Replaced(print, "\"id\":8", "\"id\" 8"), Replaced(print, ",\"id\":8", ",\"id\":8,\"id\":9"),
  };
  for (const std::string& third : grammar) {
    EXPECT_EQ(JsonLinesMismatch(dump(third, false)), nullptr) << third;
    EXPECT_NE(JsonLinesMismatch(dump(third, true)), nullptr) << third;
    // The first line of its kind is read in full wherever it stands.
    EXPECT_NE(JsonLinesMismatch(header + Replaced(third, "Message", "Print")), nullptr) << third;
  }
}

// Where the reader is stricter than the parser: nesting beyond any document of the programs, and
// numbers beyond a double.
TEST(IsJsonDocument, RejectsDeepNestingAndNumbersBeyondADouble) {
  EXPECT_TRUE(IsJsonDocument(std::string(64, '[') + std::string(64, ']')));
  EXPECT_FALSE(IsJsonDocument(std::string(65, '[') + std::string(65, ']')));
  EXPECT_FALSE(IsJsonDocument("1e400"));
  EXPECT_FALSE(IsJsonDocument(std::string(400, '9')));
}

// The one-pass check of the UTF-8 view gives the line-by-line comparison's verdict: on pairs of
// views that show and that do not, and on every one-byte change of either text of a pair.
TEST(ShowsInUtf8View, AgreesWithTheLineByLineComparison) {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"|Bob |\r\n \xb1\xfa\x02\xb0\r\n", "|Bob |\n \u2592\u00b7\u263b\u2591\n"},
      {"|\xc2\xef\xe2 |\r\n\"a\r\nb\"\r\n", "|Bob |\n\"a>\nb\"\n"},
      {"a\r\n\r\nb", "a\n\nb"}, {"a\r\nb", "a\nb\n"}, {"a\r", "a"}, {"\r\r\n", "?\n"},
      {"x\r\r\n", "x?\n"}, {"", ""}, {"\n", "\n"}, {"a\r\n", "a\n\n"}, {"abc\n", "ab\n"},
      {"\xb1\r\n", "\u2591\n"}, {"\x01\xff\r\n", "\xf0\x9f\x98\x80\xc3\xa9\n"}, {"a\r\n", "a\r\n"},
  };
  const std::string bytes = "\r\n a?\x02\x80\xb1\xc3\xe2\xed\xf0\xf4\xff";
  for (size_t p = 0, count = pairs.size(); p < count; ++p) {
    for (const bool second : {false, true}) {
      const std::string text = second ? pairs[p].second : pairs[p].first;
      for (size_t i = 0; i <= text.size(); ++i) {
        std::vector<std::string> changed;
        if (i < text.size()) changed.push_back(text.substr(0, i) + text.substr(i + 1));
        for (char b : bytes) {
          changed.push_back(text.substr(0, i) + b + text.substr(i));
          if (i < text.size()) changed.push_back(text.substr(0, i) + b + text.substr(i + 1));
        }
        for (std::string& c : changed) {
          pairs.push_back(second ? std::make_pair(pairs[p].first, std::move(c))
                                 : std::make_pair(std::move(c), pairs[p].second));
        }
      }
    }
  }
  size_t shown = 0;
  for (const auto& [cp437, utf8] : pairs) {
    const bool expected = utf8_testing::Utf8ViewMismatch(cp437, utf8).empty();
    shown += expected ? 1 : 0;
    EXPECT_EQ(ShowsInUtf8View(cp437, utf8), expected) << cp437 << " | " << utf8;
  }
  EXPECT_GT(shown, 100u);  // the changes keep many pairs that show
}

const std::string kPage =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>A &amp; B \xe2\x80\x93 morvane</title>\n<style>td>b{color:red}</style>\n"
    "<script>if(a<b&&c>d){}</script>\n</head>\n"
    "<body><p class=\"x\" title=\"&quot;Q&quot;\" hidden>1 &lt; 2&nbsp;&#39;&#x41;&middot;</p>\n"
    "<a href=\"#top\">top</a><svg viewBox=\"0 0 1 1\"><rect x=\"0\" y=\"0\"/>"
    "<g><line x1=\"0\"/></g></svg>\n<!-- <b> -->\n</body>\n</html>\n";

TEST(HtmlPageMismatch, FindsMarkupThatDoesNotBelong) {
  ASSERT_EQ(HtmlPageMismatch(kPage), "");
  const Change cases[] = {
      {"<!DOCTYPE html>", "", "no <!DOCTYPE html> first"},
      {"1 &lt; 2", "1 < 2", "a < that opens no tag"},
      {"2&nbsp;", "2 & ", "an & that starts no character reference"},
      {"&#39;", "&#;", "an & that starts no character reference"},
      {"&amp; B", "&amp B", "an & that starts no character reference"},
      {">top<", ">to>p<", "a > in text"},
      {"\"&quot;Q&quot;\"", "\"\"Q\"\"", "followed by more than its quote"},
      {"\"&quot;Q&quot;\"", "\"<b>\"", "a < in an attribute's value"},
      {"class=\"x\"", "class=x", "is not double-quoted"},
      {"class=\"x\"", "onclick=\"x()\"", "has the event handler onclick"},
      {"class=\"x\"", "style=\"background:URL (a.png)\"", "a style that loads a resource"},
      {"class=\"x\"", "style=\"url(a.png)\"", "a style that loads a resource"},
      {"class=\"x\"", "style=\"b:eXpression\n (1)\"", "a style that loads a resource"},
      {"color:red", "@import 'a.css'", "a style sheet that loads a resource"},
      {"color:red", "color:red}@IMPORT", "a style sheet that loads a resource"},
      {"color:red", "background:image-set(\"a.png\" 1x)", "a style sheet that loads a resource"},
      {"href=\"#top\"", "href=\"https://example.org/\"", "refers outside the page"},
      {"<a href", "<img src=\"a.png\"><a href", "refers outside the page"},
      {"<a href", "<link rel=\"stylesheet\"><a href", "a <link> element"},
      {"<a href", "<IFRAME><a href", "a <IFRAME> element"},
      {"<a href", "<script></script><a href", "a second script"},
      {"<a href", "<div/><a href", "closes itself outside SVG"},
      {"</p>", "</b>", "</b> closes <p>"},
      {"</p>", "</p></meta>", "of a void element"},
      {"</html>", "", "<html> is never closed"},
      {"</html>\n", "</html>\n</div>", "with no element open"},
      {"-->", "", "a comment that does not end"},
      {"</style>", "", "<style> is never closed"},
      {"top</a>", "t\xff</a>", "bytes that are not UTF-8"},
      {"top</a>", "t\x01</a>", "a control character"},
      {"top</a>", "t\r</a>", "a control character"},
      {"top</a>", "t\xc2\x85</a>", "a control character"},
      {"<html lang=\"en\">", "<html lang=\"en\"lang=\"x\">", "followed by more than its quote"},
      {"<body>", "<body hidden\"x\">", "attributes run together"},
  };
  for (const auto& c : cases) {
    const std::string fault = HtmlPageMismatch(Replaced(kPage, c.from, c.to));
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.to << ": " << fault;
  }
}

// The analyzer's own page of players whose names are markup passes; the same page with one name
// written as it reads, unescaped, does not.
TEST(HtmlPageMismatch, TakesTheAnalyzersPageAndNotAnUnescapedName) {
  analyzer::GameFigures g;
  g.demo = analyzer::testing::DemoOf("/games/<b>.dem", 1000, 20, true);
  g.levels = {analyzer::testing::LevelOf("maps/dm4.bsp", "The \xBC" "Bad\xBE Place", 15, 0, 300)};
  g.length = 300;
  g.timeUnit = 5;
  g.columns = 61;
  const std::vector<std::string> names = {"<i>&'\"", "\xBCscript\xBE", "Q & A"};
  for (size_t i = 0; i < names.size(); ++i) {
    analyzer::PlayerFigures p;
    p.slot = static_cast<analyzer::PlayerSlot>(i + 1);
    p.name = names[i];
    p.frags = p.deaths = p.score = 1;
    p.killsOf = analyzer::PlaceCounts(names.size());
    p.telefragsOf = analyzer::PlaceCounts(names.size());
    p.killsOf.Append((i + 1) % names.size(), 1);
    p.timeline.push_back({static_cast<int64_t>(10 + i), analyzer::Bucket{1, 1, 0}});
    g.players.push_back(p);
  }
  const std::string page = analyzer::HtmlReportText(g);
  ASSERT_EQ(HtmlPageMismatch(page), "");
  for (const std::string& name : names) {
    const std::string escaped = analyzer::HtmlDemoText(name);
    const std::string readable = Unescaped(escaped);
    for (size_t at = page.find(escaped); at != std::string::npos;
         at = page.find(escaped, at + 1)) {
      std::string planted = page;
      planted.replace(at, escaped.size(), readable);
      EXPECT_NE(HtmlPageMismatch(planted), "") << readable << " at byte " << at;
    }
  }
}

}  // namespace
}  // namespace fuzzing
