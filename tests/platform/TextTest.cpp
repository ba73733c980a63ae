#include <gtest/gtest.h>

#include "platform/Text.h"

namespace lumiwand {
namespace {

struct EscapeCase {
  const char* input;
  const char* escaped;
};

class PercentEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PercentEscapeTest, EscapesEverythingOutsideTheUnreservedSet) {
  EXPECT_EQ(percentEscape(GetParam().input), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Table, PercentEscapeTest,
                         ::testing::Values(EscapeCase{"", ""}, EscapeCase{"1.0b1", "1.0b1"},
                                           EscapeCase{"A-Z_a~z.09", "A-Z_a~z.09"},
                                           EscapeCase{"1.0 beta", "1.0%20beta"},
                                           EscapeCase{"a\nb", "a%0Ab"},
                                           EscapeCase{"%&?#=+/:@", "%25%26%3F%23%3D%2B%2F%3A%40"},
                                           EscapeCase{"Caf\xC3\xA9", "Caf%C3%A9"},
                                           EscapeCase{"\x7F\x01", "%7F%01"}));

class EscapeControlCharactersTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlCharactersTest, ShowsControlsAndBrokenUtf8AsHexAndKeepsTheRest) {
  EXPECT_EQ(escapeControlCharacters(GetParam().input), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeControlCharactersTest,
    ::testing::Values(
        EscapeCase{"", ""}, EscapeCase{"Specs: 4, MacBookPro5,4", "Specs: 4, MacBookPro5,4"},
        EscapeCase{"tab\tstays", "tab\tstays"}, EscapeCase{"a\nb\rc", "a\\x0ab\\x0dc"},
        EscapeCase{"\x1b]0;OWNED\x07\x1b[2J", "\\x1b]0;OWNED\\x07\\x1b[2J"},
        EscapeCase{"nul\x01 del\x7f", "nul\\x01 del\\x7f"},
        // C1 controls written as UTF-8: the 8-bit CSI and NEL.
        EscapeCase{"a\xC2\x9B"
                   "2J\xC2\x85",
                   "a\\xc2\\x9b"
                   "2J\\xc2\\x85"},
        // Direction controls: a right-to-left override that makes "txt.motion" of
        // "noitom.txt", an isolate, a mark; their neighbours U+200D and U+202F stay.
        EscapeCase{"evil\xE2\x80\xAEnoitom.txt", "evil\\xe2\\x80\\xaenoitom.txt"},
        EscapeCase{"\xE2\x81\xA6x\xE2\x81\xA9 \xE2\x80\x8F \xD8\x9C",
                   "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9 \\xe2\\x80\\x8f \\xd8\\x9c"},
        EscapeCase{"a\xE2\x80\x8D"
                   "b\xE2\x80\xAF",
                   "a\xE2\x80\x8D"
                   "b\xE2\x80\xAF"},
        // The first character past C1 and real text in two, three and four bytes stay.
        EscapeCase{"\xC2\xA0"
                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                   "\xC2\xA0"
                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Bytes that are no UTF-8: a lone continuation, a cut sequence, an overlong form, a
        // surrogate, a code point past U+10FFFF, raw C1 bytes.
        EscapeCase{"\x9B"
                   "2J",
                   "\\x9b"
                   "2J"},
        EscapeCase{"cut \xE2\x82", "cut \\xe2\\x82"}, EscapeCase{"\xC0\xAF", "\\xc0\\xaf"},
        EscapeCase{"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        EscapeCase{"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        EscapeCase{"\xFF\xFE", "\\xff\\xfe"}));

}  // namespace
}  // namespace lumiwand
