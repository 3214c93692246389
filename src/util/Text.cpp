/*
 * Small text helpers: word splitting by a delimiter set with 1-based positions, literal
 * replacement, ASCII-only case folding and comparison, integer parsing with decimal and hex forms,
 * and trimming of control characters. Case handling touches only A to Z, so other letters compare
 * and convert as they are.
 */
#include "util/Text.h"

#include <climits>

namespace kalido {

// Returns the 1-based start of word n, or 0 when there is none. Example: "  ab cd" with delimiter
// ' ' and n=2 returns 6, and "ab " with n=2 returns 0. Any n of 1 or less gives the first word.
int WordPosition(int n, const QString &s, const CharSet &delims)
{
    const int len = int(s.size());
    int i = 0; // 0-based here, 1-based in the result
    while (i < len && delims.contains(s[i]))
        ++i;
    int k = 1;
    while (k < n && i < len) {
        if (delims.contains(s[i])) {
            ++k;
            while (i < len && delims.contains(s[i]))
                ++i;
        } else {
            ++i;
        }
    }
    return i < len ? i + 1 : 0;
}

int WordCount(const QString &s, const CharSet &delims)
{
    // One pass: count the starts of runs of non-delimiters.
    int count = 0;
    bool inWord = false;
    for (QChar c : s) {
        const bool delim = delims.contains(c);
        // Example: "  ab  cd " counts 2, one for each switch from a delimiter to a non-delimiter.
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

QString ExtractWord(int n, const QString &s, const CharSet &delims)
{
    const int p = WordPosition(n, s, delims);
    if (p == 0)
        return {};
    const int q = WordPosition(n + 1, s, delims);
    // The piece runs from word n to the start of word n+1, so it carries the delimiters between
    // them, which the trimming below removes.
    QString piece = q == 0 ? s.mid(p - 1) : s.mid(p - 1, q - p);
    qsizetype from = 0;
    qsizetype to = piece.size();
    while (from < to && delims.contains(piece[from]))
        ++from;
    while (to > from && delims.contains(piece[to - 1]))
        --to;
    return piece.mid(from, to - from);
}

QString ReplaceAll(const QString &s, const QString &oldText, const QString &newText)
{
    // An empty search text would match everywhere, so the input is returned unchanged.
    if (oldText.isEmpty())
        return s;
    QString result;
    result.reserve(s.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(oldText, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        result += QStringView(s).mid(from, at - from);
        result += newText;
        // The search resumes after the replaced text, so newText is never searched again, even
        // when it contains oldText.
        from = at + oldText.size();
    }
    result += QStringView(s).mid(from);
    return result;
}

QString LowerAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

bool EqualText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

bool EqualTextAny(const QString &s, const QStringList &list)
{
    for (const QString &item : list)
        if (EqualText(s, item))
            return true;
    return false;
}

bool ParseInteger(QStringView s, int &value)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    // Hex is marked by "$" or "0x". A sign, a prefix or spaces alone with no digits is rejected.
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    quint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Any value over 32 bits fails at once, so the multiply never overflows.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    qint64 v;
    if (base == 16) {
        // Hex takes the 32-bit pattern as signed: "$FFFFFFFF" gives -1, and "-$1" also gives -1.
        v = static_cast<qint32>(static_cast<quint32>(magnitude));
    } else {
        // Decimal allows one more on the negative side, so "-2147483648" parses to INT_MIN and
        // "2147483648" fails.
        if (magnitude > quint64(INT_MAX) + (negative ? 1 : 0))
            return false;
        v = static_cast<qint64>(magnitude);
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

QStringView TrimControls(QStringView s)
{
    // Same rule as trimmedControl in Paths.cpp: code points up to 32 are dropped at both ends, and
    // the result is a view into s.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

QByteArrayView TrimControls(QByteArrayView s)
{
    qsizetype b = 0, e = s.size();
    // Bytes are compared unsigned, so high bytes such as 0xA0 are kept.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.sliced(b, e - b);
}

} // namespace kalido
