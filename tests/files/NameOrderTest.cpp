/*
 * Tests TNameOrder, which works out the order a file manager shows for a list of byte-string names
 * under a locale. It reports that order as a vector of indexes and leaves the names where they
 * are. Expected orders ignore case, compare digit runs by value, and put bytes that are not valid
 * UTF-8 after the letters. AsciiKeys tells whether a locale takes the fast path; the tests check
 * that path against QCollator on random names and against locales whose collation joins letter
 * pairs.
 */
#include "files/NameOrder.h"

#include "TestSupport.h"

#include <QCollator>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace kalido;

namespace {

// Arrange reads views of the names and fills indexes with a permutation of them; the views point
// into names, so names must outlive the call.
std::vector<std::string> arranged(TNameOrder &order, const std::vector<std::string> &names)
{
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::uint32_t> indexes;
    order.Arrange(views, indexes);
    std::vector<std::string> out;
    for (const std::uint32_t i : indexes)
        out.push_back(names[i]);
    return out;
}

// A fixed locale keeps the results apart from the machine's own settings.
const QLocale english(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(NameOrder, ShowsNamesAsAFileManagerDoes)
{
    // "x\xE9.jpg" is Latin-1, not UTF-8: it sorts by its byte, after every letter.
    const std::vector<std::string> mixed = {
        "01.jpg", "1.jpg",     "a.jpg",     "Album 2",    "Album 10", "B.jpg",  "e.jpg",     "\xC3\xA9.jpg",
        "éb.jpg", "IMG_2.jpg", "img_3.JPG", "IMG_10.jpg", "x.jpg",    "xz.jpg", "x\xE9.jpg", "y.jpg"};
    // The ASCII-only subset keeps the relative order of the full list, so both lists test the same
    // ordering, one with the non-ASCII names and one without.
    std::vector<std::string> ascii;
    std::copy_if(mixed.begin(), mixed.end(), std::back_inserter(ascii), [](const std::string &n) {
        return std::all_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    });
    // 13 of the 16 names are plain ASCII; the assert stops the loop below from running on a subset
    // that was cut wrongly.
    ASSERT_EQ(ascii.size(), 13u);

    for (const QLocale &locale :
         {english, QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        TNameOrder order(locale);
        EXPECT_TRUE(order.AsciiKeys());
        for (const std::vector<std::string> *expected :
             {&mixed, static_cast<const std::vector<std::string> *>(&ascii)}) {
            // Reversing and then rotating by 5 gives an input unlike the expected order, so an
            // Arrange that returned its input unchanged would fail.
            std::vector<std::string> shuffled = *expected;
            std::reverse(shuffled.begin(), shuffled.end());
            std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
            EXPECT_EQ(arranged(order, shuffled), *expected);
        }
    }
}

TEST(NameOrder, AsciiKeysAgreeWithTheCollator)
{
    // Names made of the characters where a hand-made order would go wrong: case, digit runs
    // with leading zeros, punctuation the collation ranks apart from its code, a control character.
    const std::string alphabet = "aAbBzZ0019_-. ~(#\t";
    // The fixed seed gives the same 3000 names on every run, so a failure can be repeated.
    std::mt19937 random(15);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        for (int n = 1 + int(random() % 8); n > 0; --n)
            name += alphabet[random() % alphabet.size()];
        names.push_back(name);
    }
    for (const QLocale &locale : {english, QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QCollator collator(locale);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::string> expected = names;
        // The reference order is the collator in numeric, case-insensitive mode, with plain byte
        // order breaking ties between names it holds equal, such as "a" and "A". Arrange must
        // break ties the same way. Latin-1 decoding is exact here because the alphabet is all
        // ASCII.
        std::sort(expected.begin(), expected.end(), [&](const std::string &a, const std::string &b) {
            const int r = collator.compare(QString::fromLatin1(a), QString::fromLatin1(b));
            return r != 0 ? r < 0 : a < b;
        });
        TNameOrder order(locale);
        ASSERT_TRUE(order.AsciiKeys());
        EXPECT_EQ(arranged(order, names), expected);
    }
}

TEST(NameOrder, LongNumbersCompareByValue)
{
    // Digit counts on both sides of the one-byte count.
    std::vector<std::string> names;
    // Each name is "n" then a 1 followed by digits-1 zeros, so more digits means a larger number.
    // Ordering by value therefore gives the input reversed: 1 digit, then 254, 255, 256, 300.
    for (std::size_t digits : {300, 256, 255, 254, 1})
        names.push_back("n" + std::string(1, '1') + std::string(digits - 1, '0'));
    std::vector<std::string> expected(names.rbegin(), names.rend());
    TNameOrder order(english);
    EXPECT_EQ(arranged(order, names), expected);
}

TEST(NameOrder, CollationsThatJoinLettersGoThroughTheCollator)
{
    // Danish sorts "aa" as "å", after "z"; Czech sorts "ch" after "h".
    TNameOrder danish(QLocale(QLocale::Danish, QLocale::Denmark));
    // AsciiKeys is false for both locales, so these names must be ordered through the collator,
    // which knows the joined letter pairs.
    EXPECT_FALSE(danish.AsciiKeys());
    EXPECT_EQ(arranged(danish, {"aa.jpg", "z.jpg", "ab.jpg"}),
              (std::vector<std::string>{"ab.jpg", "z.jpg", "aa.jpg"}));
    TNameOrder czech(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    EXPECT_FALSE(czech.AsciiKeys());
    EXPECT_EQ(arranged(czech, {"ch2", "h10", "ci", "h9"}),
              (std::vector<std::string>{"ci", "h9", "h10", "ch2"}));
}

TEST(NameOrder, TheUserCollationIsNeverPlainCodeOrder)
{
    TNameOrder order;
    // A default-built order uses the user's locale, which the test expects never to be C. Under C
    // ordering, "IMG_10" would come before "IMG_2" and capitals before lower case.
    EXPECT_NE(order.Collation().language(), QLocale::C);
    EXPECT_EQ(arranged(order, {"IMG_10.jpg", "b.jpg", "IMG_2.jpg", "A.jpg"}),
              (std::vector<std::string>{"A.jpg", "b.jpg", "IMG_2.jpg", "IMG_10.jpg"}));
}
