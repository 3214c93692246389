/*
 * Tests text helpers: word splitting on a CharSet of delimiters, literal replacement, ASCII-only
 * case-insensitive comparison, strict integer parsing and trimming of control characters.
 */
#include "util/Text.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kalido;

namespace {

const CharSet kCondition("<=>");
const CharSet kComma(",");

// One table row holds the text and its delimiter set, the expected word count, and a 1-based word
// number n with the word ExtractWord should give for it.
struct WordCase
{
    const char *text;
    const CharSet *delims;
    int count;
    int n;
    const char *word;
};

} // namespace

TEST(Text, WordsSplitAtDelimiterRuns)
{
    // A run of delimiters counts as one break, and delimiters at either end make no empty word.
    // Asking for a word past the count gives an empty string.
    const WordCase cases[] = {
        {"Source<>CD", &kCondition, 2, 2, "CD"},
        {"Source<>CD", &kCondition, 2, 1, "Source"},
        {"=a==b=", &kCondition, 2, 1, "a"},
        {"=a==b=", &kCondition, 2, 2, "b"},
        {"a=", &kCondition, 1, 1, "a"},
        {"Prop=", &kCondition, 1, 2, ""},
        {"Prop<>Value", &kCondition, 2, 2, "Value"},
        {"a,b,", &kComma, 2, 3, ""},
        {"a,b,", &kComma, 2, 2, "b"},
        {"", &kComma, 0, 1, ""},
        {",,,", &kComma, 0, 1, ""},
        {" x , y ", &kComma, 2, 2, " y "}, // spaces are part of words
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WordCount(QString::fromUtf8(c.text), *c.delims), c.count);
        EXPECT_EQ(ExtractWord(c.n, QString::fromUtf8(c.text), *c.delims), QString::fromUtf8(c.word));
    }
    // Positions are 1-based: in "=a==b=", word 2 starts at the fifth character, and a word that
    // does not exist gives 0.
    EXPECT_EQ(WordPosition(2, QStringLiteral("=a==b="), kCondition), 5);
    EXPECT_EQ(WordPosition(3, QStringLiteral("=a==b="), kCondition), 0);
    EXPECT_EQ(WordPosition(0, QStringLiteral(",a"), kComma), 2); // N below 1 means the first word
    // Characters above 255 are never delimiters, even when their low byte is.
    EXPECT_EQ(WordCount(QString(QChar(0x013D)) + u'=', kCondition), 1);
}

TEST(Text, ReplaceAll)
{
    struct Case
    {
        const char *s, *oldText, *newText, *result;
    } cases[] = {
        {"a b  c", " ", "", "abc"},   {"abc", "", "x", "abc"},
        {"aaaa", "aa", "b", "bb"},    // adjacent matches, no overlap
        {"aaa", "a", "aa", "aaaaaa"}, // inserted text is not searched again
        {"AbA", "a", "x", "AbA"},     // letter case matters
        {"", "a", "b", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceAll(c.s, c.oldText, c.newText), QString(c.result)) << c.s;
}

TEST(Text, EqualTextFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(EqualText("NoGUI", "nogui"));
    EXPECT_FALSE(EqualText(QStringLiteral("Ä"), QStringLiteral("ä")));
    EXPECT_FALSE(EqualText("ab", "abc"));
    EXPECT_TRUE(EqualTextAny("LIST", {"log", "list"}));
    EXPECT_FALSE(EqualTextAny("x", {}));
}

TEST(Text, ParseInteger)
{
    // Leading whitespace and a sign may come before "$", "0x" or "0X". Hexadecimal accepts any
    // 32-bit pattern read as signed, while decimal must fit an int, so 2147483648 fails.
    const struct
    {
        const char *text;
        bool ok;
        int value;
    } rows[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"\t+3", true, 3},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, // hexadecimal covers all 32 bits
        {"$80000000", true, INT_MIN},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"12a", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"4 ", false, 0}, // nothing may follow
        {"0x", false, 0},
        {"$", false, 0},
        {"1.5", false, 0},
    };
    for (const auto &row : rows) {
        // The sentinel 12345 shows that value is written only on success.
        int value = 12345;
        EXPECT_EQ(ParseInteger(QString::fromLatin1(row.text), value), row.ok) << row.text;
        EXPECT_EQ(value, row.ok ? row.value : 12345) << row.text;
    }
}

TEST(Text, TrimControlsRemovesCodesUpTo32AtBothEnds)
{
    // Every code up to 32 is cut from both ends, while inner ones stay. 127 lies above that range,
    // so the byte version keeps it along with the non-ASCII bytes.
    EXPECT_EQ(TrimControls(QStringView(u"\t\r\n \x01"
                                       u"a b\x1f ")),
              u"a b");
    EXPECT_EQ(TrimControls(QByteArrayView("\x01 \xc3\xa9 \x7f\n")), QByteArrayView("\xc3\xa9 \x7f"));
    EXPECT_TRUE(TrimControls(QStringView(u" \t ")).isEmpty());
}
