// What the caller-ID service reads out of a request before any lookup: the
// path with its escapes undone, the endpoint, the caller's number as
// telephone systems send it, and the token.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cid_request.h"

namespace numora::cli {
namespace {

// Calls the functions that read a request directly, with no server or dictionary, so each check
// depends only on the arguments it passes. The steps are tested apart, not as one chain: the
// routing cases take paths already unescaped, and the caller cases take the number without its
// endpoint. Larger tests walk a table and print the failing input; the token and written-form
// tests check single values. The tests share no state and can run in any order.
struct UnescapeCase {
  std::string_view raw;
  std::string_view path;  // when accepted
  bool accepted;
};

TEST(CidUnescapePath, EscapesUndoneAndHostileBytesRefused) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero byte inside the view, since a view made from a plain literal ends
  // at the first zero. That literal is also split after \0, because an octal escape takes up to
  // three digits: "\01234" would be a newline followed by "34".
  const UnescapeCase cases[] = {
      {"/cid/0312345678", "/cid/0312345678", true},
      {"/cid/%2B81312345678", "/cid/+81312345678", true},
      {"/cid/%2b81", "/cid/+81", true},
      {"/%63id/03", "/cid/03", true},
      {"/cid/%EF%BC%90%EF%BC%93", "/cid/\xEF\xBC\x90\xEF\xBC\x93", true},  // ０３
      {"/cid/03+1234", "/cid/03+1234", true},  // a plus in a path is a plus
      {"", "", true},
      {"/cid/03%001234", "", false},   // would be /cid/03 to a C string
      {"/cid/03\0" "1234"sv, "", false},
      {"/cid/%00", "", false},
      {"/cid/%FF", "", false},         // no UTF-8
      {"/cid/%C0%AF", "", false},      // an overlong '/'
      {"/cid/%ED%A0%80", "", false},   // a surrogate
      {"/cid/\xE6\x9D", "", false},    // a character cut short
      {"/cid/%", "", false},
      {"/cid/%4", "", false},
      {"/cid/%G0", "", false},
      {"/cid/%0G", "", false},
  };
  for (const UnescapeCase& c : cases) {
    // A fresh string for each case, so the path of an earlier case cannot pass for the result of
    // this one.
    std::string out;
    const std::string_view reason = UnescapePath(c.raw, out);
    // An empty reason is the sign of acceptance; a refusal must give some text, whose wording is
    // not checked.
    EXPECT_EQ(reason.empty(), c.accepted) << c.raw << ": " << reason;
    if (c.accepted) {
      EXPECT_EQ(out, c.path) << c.raw;
    }
  }
}

// A number is split off, not judged: "../../etc/passwd" comes through unchanged here and is
// refused only by ReadCallerNumber, as the next table shows.
TEST(CidRouteRequest, EndpointsAndTheirNumbers) {
  struct Case {
    std::string_view path;
    CidEndpoint endpoint;
    std::string_view number;
    // Tells "/cid/", whose number is present but empty, from "/cid", which has none in the path.
    bool inPath;
  };
  const Case cases[] = {
      {"/cid/0312345678", CidEndpoint::kCid, "0312345678", true},
      {"/cid/", CidEndpoint::kCid, "", true},
      {"/cid", CidEndpoint::kCid, "", false},
      {"/cid/../../etc/passwd", CidEndpoint::kCid, "../../etc/passwd", true},
      {"/lookup/090", CidEndpoint::kLookup, "090", true},
      {"/lookup", CidEndpoint::kNotFound, "", false},
      {"/health", CidEndpoint::kHealth, "", false},
      {"/health/", CidEndpoint::kNotFound, "", false},
      {"/cidx/03", CidEndpoint::kNotFound, "", false},
      {"/", CidEndpoint::kNotFound, "", false},
      {"", CidEndpoint::kNotFound, "", false},
      {"/CID/03", CidEndpoint::kNotFound, "", false},
  };
  for (const Case& c : cases) {
    const CCidRoute route = RouteRequest(c.path);
    EXPECT_EQ(route.m_nEndpoint, c.endpoint) << c.path;
    EXPECT_EQ(route.m_strNumber, c.number) << c.path;
    EXPECT_EQ(route.m_bNumberInPath, c.inPath) << c.path;
  }
}

// The country code in its forms 81, +81 and 0081 becomes a leading 0, so 81312345678 gives
// 0312345678. A written (0) is not doubled, and +81 with nothing after it is invalid. Blank text
// counts as withheld, not invalid.
TEST(CidReadCallerNumber, EveryFormTelephoneSystemsSend) {
  struct Case {
    std::string_view sent;  // UTF-8
    CallerKind kind;
    // Compared only for kNumber; in the other rows it is a filler.
    std::string_view digits;
  };
  const Case cases[] = {
      {"0312345678", CallerKind::kNumber, "0312345678"},
      {"+81312345678", CallerKind::kNumber, "0312345678"},
      {"81312345678", CallerKind::kNumber, "0312345678"},
      {" 81312345678", CallerKind::kNumber, "0312345678"},  // ?number=+81... with the plus as a space
      {"+81 (0)3-1234-5678", CallerKind::kNumber, "0312345678"},
      {"0081312345678", CallerKind::kNumber, "0312345678"},
      {"03-1234-5678", CallerKind::kNumber, "0312345678"},
      {"03 1234 5678", CallerKind::kNumber, "0312345678"},
      {"(03) 1234-5678", CallerKind::kNumber, "0312345678"},
      {"\xEF\xBC\x90\xEF\xBC\x93\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", CallerKind::kNumber, "031234"},
      {"\xEF\xBC\x8B\xEF\xBC\x98\xEF\xBC\x91\xEF\xBC\x93", CallerKind::kNumber, "03"},  // ＋８１３
      {"819012345678", CallerKind::kNumber, "09012345678"},
      {"110", CallerKind::kNumber, "110"},
      {"", CallerKind::kWithheld, ""},
      {"  ", CallerKind::kWithheld, ""},
      {"anonymous", CallerKind::kWithheld, ""},
      {"Anonymous", CallerKind::kWithheld, ""},
      {"ANONYMOUS", CallerKind::kWithheld, ""},
      {"\xE9\x9D\x9E\xE9\x80\x9A\xE7\x9F\xA5", CallerKind::kWithheld, ""},  // 非通知
      {"../../etc/passwd", CallerKind::kInvalid, ""},
      {"03/../../etc", CallerKind::kInvalid, ""},
      {"0312345678abc", CallerKind::kInvalid, ""},
      {"abc", CallerKind::kInvalid, ""},
      {"+12125550100", CallerKind::kInvalid, ""},  // another country
      {"+81", CallerKind::kInvalid, ""},
      {"81", CallerKind::kInvalid, ""},
      {"anonymousx", CallerKind::kInvalid, ""},
      {"03\x01" "1234", CallerKind::kInvalid, ""},
      {"\xF0\x9F\x93\x9E", CallerKind::kInvalid, ""},  // a telephone sign, no CP932 character
  };
  for (const Case& c : cases) {
    const CCallerNumber n = ReadCallerNumber(c.sent);
    EXPECT_EQ(n.m_nKind, c.kind) << c.sent;
    if (c.kind == CallerKind::kNumber) {
      EXPECT_EQ(n.m_strDigits, c.digits) << c.sent;
    }
    if (c.kind == CallerKind::kInvalid) {
      EXPECT_FALSE(n.m_strReason.empty()) << c.sent;
    }
  }
  // The limit is inclusive. Plain zeros are acceptable digits, so only the length decides between
  // these two calls.
  EXPECT_EQ(ReadCallerNumber(std::string(kLongestCallerText, '0')).m_nKind, CallerKind::kNumber);
  EXPECT_EQ(ReadCallerNumber(std::string(kLongestCallerText + 1, '0')).m_nKind, CallerKind::kInvalid);
}

// The written form changes only its encoding and loses its outer spaces: full-width digits stay
// full-width, six bytes becoming four, and the hyphen of "03-1" stays.
TEST(CidReadCallerNumber, KeepsTheNumberAsSentInCp932) {
  const CCallerNumber n = ReadCallerNumber("\xEF\xBC\x90\xEF\xBC\x93");  // ０３ in UTF-8
  EXPECT_EQ(n.m_strWritten, "\x82\x4F\x82\x52");                       // and in CP932
  EXPECT_EQ(ReadCallerNumber(" 03-1 ").m_strWritten, "03-1");
}

// The scheme name matches in either case and extra spaces around the token are dropped, but a
// space must separate the two.
TEST(CidTokens, BearerHeaderAndComparison) {
  EXPECT_EQ(BearerToken("Bearer abc"), std::optional<std::string_view>("abc"));
  EXPECT_EQ(BearerToken("bearer  abc "), std::optional<std::string_view>("abc"));
  EXPECT_EQ(BearerToken("Basic YWJj"), std::nullopt);
  EXPECT_EQ(BearerToken("Bearer"), std::nullopt);
  EXPECT_EQ(BearerToken("Bearerabc"), std::nullopt);
  EXPECT_TRUE(TokensMatch("s3cret", "s3cret"));
  EXPECT_FALSE(TokensMatch("s3cret", "s3cre"));
  EXPECT_FALSE(TokensMatch("s3cret", "s3crett"));
  EXPECT_FALSE(TokensMatch("s3cret", "S3cret"));
  EXPECT_FALSE(TokensMatch("s3cret", ""));
  EXPECT_FALSE(TokensMatch("", ""));  // no token is never a match
  // Three bytes against two: a comparison that stopped at the zero byte would call them equal.
  EXPECT_FALSE(TokensMatch("ab", std::string("ab\0", 3)));
}

}  // namespace
}  // namespace numora::cli
