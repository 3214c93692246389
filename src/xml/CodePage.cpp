/*
 * Converts the program's 8-bit text to and from QString and picks the encoding of XML files.
 * FromAnsi and ToAnsi pass through FsDecode and FsEncode, with an ASCII shortcut on the way in.
 * IsValidUtf8 walks the bytes with Utf8SequenceLength, and XmlFileText uses it to decide whether a
 * file stays UTF-8 or is converted from Windows-1252 through kHigh. SameAnsiText compares bytes
 * first and decodes only when non-ASCII bytes appear.
 */
#include "xml/CodePage.h"

#include "util/FsName.h"

#include <algorithm>
#include <cstring>

namespace kalido {

namespace {

// 0x80..0x9F of Windows-1252; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t cp1252Char(unsigned char byte)
{
    // Only 0x80..0x9F differ from Latin-1; every other byte is its own code point.
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte);
}

bool asciiOnly(QByteArrayView s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

} // namespace

QString FromAnsi(QByteArrayView bytes)
{
    // ASCII is the same in Latin-1 and UTF-8, so the cheaper decoder gives the same text.
    if (asciiOnly(bytes))
        return QString::fromLatin1(bytes);
    return FsDecode(bytes);
}

QByteArray ToAnsi(QStringView text)
{
    return FsEncode(text);
}

int Utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    // p must lie before end.
    if (p[0] < 0x80)
        return 1;
    char32_t cp;
    return Utf8Sequence(p, end, cp);
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Plain ASCII eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // The mask tests the top bit of all eight bytes at once; memcpy avoids an unaligned
            // load.
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = Utf8SequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

QString FromCp1252(QByteArrayView bytes)
{
    QString out = QString::fromLatin1(bytes);
    const char *p = bytes.data();
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b >= 0x80 && b < 0xA0)
            out[i] = QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray Cp1252ToUtf8(QByteArrayView bytes)
{
    QByteArray out;
    // A first guess; each byte from 0x80 up takes two or three output bytes.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        const char16_t c = cp1252Char(b);
        // Two bytes below U+0800: byte 0xE9 gives 0xC3 0xA9.
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

QByteArray XmlFileText(const QByteArray &bytes)
{
    // A byte-order mark is only looked for in text that is valid UTF-8.
    if (IsValidUtf8(bytes))
        return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    return Cp1252ToUtf8(bytes);
}

bool SameAnsiText(QByteArrayView a, QByteArrayView b)
{
    // Names are nearly always ASCII, and often the very same (shared) bytes: fold A-Z byte by
    // byte and look at Unicode only when needed.
    if (a.size() == b.size() && a.data() == b.data())
        return true;
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char x = a[i], y = b[i];
        if ((static_cast<unsigned char>(x) | static_cast<unsigned char>(y)) >= 0x80)
            break;
        if (x != y && foldAscii(x) != foldAscii(y))
            return false;
    }
    if (i == n && a.size() == b.size())
        return true;
    // Reached with two ASCII rests only when one name is the other plus more, as "ab" and "abc".
    if (asciiOnly(a.sliced(i)) && asciiOnly(b.sliced(i)))
        return false;
    // Only the rests from the first non-ASCII byte on are decoded; the prefix before it has
    // already matched.
    return FromAnsi(a.sliced(i)).compare(FromAnsi(b.sliced(i)), Qt::CaseInsensitive) == 0;
}

} // namespace kalido
