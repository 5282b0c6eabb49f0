// Which rows may become a mail link: the plain host name rule that both the
// list (the mail card) and the mail handler ask.
#include <gtest/gtest.h>

#include "mail_link.h"
#include "result_entry.h"

namespace numora::test {
namespace {

TEST(MailLinkRule, PlainHostNamesOnly) {
  for (const char* yes : {"docomo.ne.jp", "ezweb-2.ne.jp", "a", "X.JP", "1.2.3"}) {
    EXPECT_TRUE(IsPlainHostName(yes)) << yes;
  }
  // The refused names hold characters that could change what a mail link means, such as '?', ','
  // and '@', or a space, a line end or non-ASCII bytes. An empty label fails in any place: first,
  // last or between two dots.
  for (const char* no : {"", "a b.jp", "x.jp?body=", "javascript:alert(1)", "x..jp", ".x.jp", "x.jp.", "x_y.jp",
                         "x.jp,y@z.jp", "\x82\x60.jp", "x.jp\n"}) {
    EXPECT_FALSE(IsPlainHostName(no)) << no;
  }
  // The length limit is inclusive: 253 characters pass, one more fails.
  EXPECT_TRUE(IsPlainHostName(std::string(253, 'a')));
  EXPECT_FALSE(IsPlainHostName(std::string(254, 'a')));
}

TEST(MailLinkRule, TheShownKindIsTheMailCardOnlyWhereTheAddressOpens) {
  struct Case {
    int32_t kind;
    const char* number;
    const char* domain;
    int32_t shown;
  };
  // A mail row keeps its kind only if domain and number both pass. Otherwise the number's prefix
  // picks the fallback, so 070 gives kind070. The stray byte in "0901234567\x82" costs the mail
  // card despite a good domain.
  const Case cases[] = {
      {kindMail, "09012345678", "docomo.ne.jp", kindMail},
      {kindMail, "07012345678", "docomo.ne.jp", kindMail},
      {kindMail, "09012345678", "a b.jp", kind090},
      {kindMail, "09012345678", "x.jp?body=", kind090},
      {kindMail, "07012345678", "javascript:alert(1)", kind070},
      {kindMail, "0901234567\x82", "docomo.ne.jp", kind090},
      {kind090, "0901", "docomo.ne.jp", kind090},
      {kindNamed, "03", "", kindNamed},
      {kindNone, "", "", kindNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownKind(c.kind, c.number, c.domain), c.shown) << c.number << "@" << c.domain;
  }
}

}  // namespace
}  // namespace numora::test
