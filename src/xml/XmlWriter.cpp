#include "xml/XmlWriter.h"

#include "util/FsName.h"
#include "xml/CodePage.h"
#include "xml/XmlNode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalido {

namespace {

const QByteArray kMarker = QByteArrayLiteral("created by Tessel XML package");

// Indentation stops growing here, so that a pathologically deep tree still writes in linear
// space; the reader ignores indentation.
constexpr int kMaxIndentLevel = 32;

qsizetype indentOf(int level)
{
    return 2 * qsizetype(std::min(level, kMaxIndentLevel));
}

// Bytes that need a look when escaping: NUL ends the input, the rest become entities.
constexpr bool needsEscape(unsigned char c)
{
    return c == 0 || c == '"' || c == '&' || c == '<' || c == '>';
}

// The output bytes, written through a raw pointer: each line reserves its worst case first.
class Output
{
public:
    Output()
    {
        buf_.resize(4096);
        p_ = buf_.data();
        end_ = p_ + buf_.size();
    }

    void reserve(qsizetype more)
    {
        if (end_ - p_ < more)
            grow(more);
    }
    void put(char c) { *p_++ = c; }
    void put(const char *s, qsizetype n)
    {
        if (n > 0)
            std::memcpy(p_, s, n);
        p_ += n;
    }
    void put(const QByteArray &s) { put(s.constData(), s.size()); }
    template <qsizetype N> void put(const char (&s)[N]) { put(s, N - 1); }
#ifdef __SSE2__
    void putEight(__m128i bytes)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p_), bytes);
        p_ += 8;
    }
#endif
    void spaces(qsizetype n)
    {
        std::memset(p_, ' ', n);
        p_ += n;
    }
    void entity(unsigned char c)
    {
        switch (c) {
        case '"':
            put("&quot;");
            break;
        case '&':
            put("&amp;");
            break;
        case '<':
            put("&lt;");
            break;
        default:
            put("&gt;");
            break;
        }
    }
    QByteArray finish()
    {
        buf_.resize(p_ - buf_.data());
        return std::move(buf_);
    }

private:
    void grow(qsizetype more)
    {
        const qsizetype used = p_ - buf_.data();
        buf_.resize(std::max(buf_.size() * 2, used + more));
        p_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }

    QByteArray buf_;
    char *p_;
    char *end_;
};

// File-name bytes that are not UTF-8 (escape code points U+DC80..U+DCFF in a QString, the
// bytes themselves in 8-bit text) are written as references to U+EF80..U+EFFF: a surrogate is no
// XML character, and a reference to one is rejected by every other XML reader. The reader takes
// a reference in that range back to the byte; the same characters written as themselves stay.
constexpr char32_t kRawByteReference = 0xEF00;

// A character reference "&#N;".
void putReference(Output &out, char32_t code)
{
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "&#%u;", static_cast<unsigned>(code));
    out.put(digits, len);
}

void putUtf8(Output &out, char32_t c)
{
    if (c < 0x80) {
        out.put(char(c));
    } else if (c < 0x800) {
        out.put(char(0xC0 | (c >> 6)));
        out.put(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.put(char(0xE0 | (c >> 12)));
        out.put(char(0x80 | ((c >> 6) & 0x3F)));
        out.put(char(0x80 | (c & 0x3F)));
    } else {
        out.put(char(0xF0 | (c >> 18)));
        out.put(char(0x80 | ((c >> 12) & 0x3F)));
        out.put(char(0x80 | ((c >> 6) & 0x3F)));
        out.put(char(0x80 | (c & 0x3F)));
    }
}

// Element text (8-bit, UTF-8): escaped, the rest copied. A byte that is not part of valid
// UTF-8 (a file-name byte) is written as a reference that reads back as that byte. At most 8
// bytes per byte.
// A NUL ends text and comments; what stands before it loses its trailing blanks, as a reader
// would trim them.
QByteArrayView beforeNul(const QByteArray &text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul < 0)
        return text;
    qsizetype end = nul;
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return QByteArrayView(text).first(end);
}

void putEncodedText(Output &out, QByteArrayView text)
{
    // A "/" right before the end tag's "<" would take that "<" into the text when read back.
    const bool slashLast = text.endsWith('/');
    if (slashLast)
        text.chop(1);
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = s + text.size();
    const unsigned char *run = s;
    const unsigned char *p = s;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (!needsEscape(c)) {
                ++p;
                continue;
            }
            out.put(reinterpret_cast<const char *>(run), p - run);
            if (c == 0)
                return;
            out.entity(c);
            run = ++p;
            continue;
        }
        const int n = Utf8SequenceLength(p, end);
        if (n > 0) {
            p += n;
            continue;
        }
        out.put(reinterpret_cast<const char *>(run), p - run);
        putReference(out, kRawByteReference + c);
        run = ++p;
    }
    out.put(reinterpret_cast<const char *>(run), end - run);
    if (slashLast)
        out.put("&#47;");
}

// Names and comment bodies cannot hold references: a byte that is not part of valid UTF-8
// becomes U+FFFD, so that the file stays UTF-8. At most 3 bytes per byte.
void putName(Output &out, QByteArrayView name)
{
    const auto *s = reinterpret_cast<const unsigned char *>(name.data());
    const auto *end = s + name.size();
    const unsigned char *run = s;
    const unsigned char *p = s;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = Utf8SequenceLength(p, end);
        if (n > 0) {
            p += n;
            continue;
        }
        out.put(reinterpret_cast<const char *>(run), p - run);
        out.put("\xEF\xBF\xBD");
        run = ++p;
    }
    out.put(reinterpret_cast<const char *>(run), p - run);
}

// An attribute value: escaped and written as UTF-8. References stand for what the file could
// not carry otherwise: the escapes of file-name bytes that are not UTF-8,
// tabs and line breaks (a reader turns literal ones into spaces), and a blank at either end (a
// reader trims literal ones). At most 8 bytes per UTF-16 unit ("&#56553;").
void putEncodedValue(Output &out, const QString &value)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(value.constData());
    qsizetype n = value.size();
    const qsizetype nul = QStringView(value).indexOf(QChar(0));
    if (nul >= 0)
        n = nul; // a NUL ends the value
    const qsizetype last = n - 1;
    for (qsizetype i = 0; i < n; ++i) {
#ifdef __SSE2__
        // Eight plain ASCII characters at a time: nothing to escape, no control character,
        // nothing above 127, and not the last character (which may need a reference).
        while (i > 0 && last - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            __m128i bad = _mm_xor_si128(
                _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128()),
                _mm_set1_epi16(-1));
            bad = _mm_or_si128(
                bad, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFFE0))), _mm_setzero_si128()));
            bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
            bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('&')));
            bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
            bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
            if (_mm_movemask_epi8(bad) != 0)
                break;
            out.putEight(_mm_packus_epi16(v, v));
            i += 8;
        }
        if (i >= n)
            break;
#endif
        const char16_t c = s[i];
        if (c <= 32) {
            if (c == u'\t' || c == u'\n' || c == u'\r' || i == 0 || i == last)
                putReference(out, c);
            else
                out.put(static_cast<char>(c));
            continue;
        }
        if (c < 0x80) {
            if (needsEscape(static_cast<unsigned char>(c)))
                out.entity(static_cast<unsigned char>(c));
            else
                out.put(static_cast<char>(c));
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                putUtf8(out, QChar::surrogateToUcs4(c, s[i + 1]));
                ++i;
            } else if (c >= 0xDC80 && c <= 0xDCFF) {
                putReference(out, kRawByteReference + (c - 0xDC00));
            } else {
                out.put("\xEF\xBF\xBD"); // no file name holds it, and XML has no form for it
            }
            continue;
        }
        putUtf8(out, c);
    }
}

bool isLeftOut(const TxmlNode &node, const TStrAttrHash *attrs)
{
    return node.Name.isEmpty() && node.Text.isEmpty() && node.ChildCount() == 0 &&
           (!attrs || attrs->Count() == 0);
}

void writeStartLine(Output &out, TxmlNode &node, int level)
{
    const QByteArray &text = node.Text;
    const TStrAttrHash *attrs = node.Attributes();
    const qsizetype indent = indentOf(level);
    if (node.IsComment && node.ChildCount() == 0 && !text.isEmpty()) {
        // As in text and values, a NUL ends the body; an empty comment is no line at all (read
        // back, "<!---->" would end the document).
        const QByteArrayView body = beforeNul(text);
        if (body.isEmpty())
            return;
        out.reserve(indent + 3 * body.size() + 9);
        out.spaces(indent);
        out.put("<!--");
        putName(out, body);
        out.put("-->\r\n");
        return;
    }
    if (isLeftOut(node, attrs))
        return;
    qsizetype bound = indent + 6 * node.Name.size() + 8 * text.size() + 16;
    if (attrs)
        for (int i = 0; i < attrs->Count(); ++i)
            bound += 3 * attrs->Item(i).Name.size() + 8 * attrs->Item(i).Value.size() + 4;
    out.reserve(bound);
    out.spaces(indent);
    out.put('<');
    putName(out, node.Name);
    if (attrs) {
        for (int i = 0; i < attrs->Count(); ++i) {
            const TAttrRec &rec = attrs->Item(i);
            out.put(' ');
            putName(out, rec.Name);
            out.put("=\"");
            putEncodedValue(out, rec.Value);
            out.put('"');
        }
    }
    if (node.ChildCount() > 0) {
        if (attrs)
            out.put(" >");
        else
            out.put('>');
        putEncodedText(out, beforeNul(text));
    } else if (!text.isEmpty()) {
        out.put('>');
        putEncodedText(out, beforeNul(text));
        out.put("</");
        putName(out, node.Name);
        out.put('>');
    } else {
        out.put(" />");
    }
    out.put("\r\n");
}

void writeEndLine(Output &out, const TxmlNode &node, int level)
{
    const qsizetype indent = indentOf(level);
    out.reserve(indent + 3 * node.Name.size() + 5);
    out.spaces(indent);
    out.put("</");
    putName(out, node.Name);
    out.put(">\r\n");
}

} // namespace

QByteArray WriteXml(TxmlNode &document, const QByteArray &encoding)
{
    Output out;
    out.reserve(100 + encoding.size());
    out.put("<?xml version=\"1.0\"");
    if (!encoding.isEmpty()) {
        out.put(" encoding=\"");
        out.put(encoding);
        out.put('"');
    }
    out.put("?>\r\n<!-- ");
    out.put(kMarker);
    out.put(" -->\r\n");

    // Depth-first with an explicit stack, so that any depth of nesting is safe.
    struct Frame
    {
        TxmlNode *node;
        int next;
    };
    std::vector<Frame> stack{{&document, 0}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        const int level = static_cast<int>(stack.size()) - 1;
        if (top.next >= top.node->ChildCount()) {
            if (level > 0)
                writeEndLine(out, *top.node, level);
            stack.pop_back();
            continue;
        }
        TxmlNode *child = top.node->Child(top.next++);
        child->Decode();
        if (beforeNul(child->Text) == kMarker)
            continue;
        writeStartLine(out, *child, level + 1);
        if (child->ChildCount() > 0)
            stack.push_back({child, 0});
    }
    return out.finish();
}

void WriteXmlFile(TxmlNode &document, const QString &fileName, const QByteArray &encoding)
{
    const QByteArray bytes = WriteXml(document, encoding);
    const int fd = FsOpen(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFileStreamError(QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw EFileStreamError(QStringLiteral("Cannot write file \"%1\". %2")
                                       .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
        }
        done += n;
    }
    if (::close(fd) != 0)
        throw EFileStreamError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace kalido
