/*
 * Finds when a photo was taken from EXIF dates in JPEG or bare TIFF bytes. PhotoTakenDate reads at
 * most HeadBytes from a regular file and passes the bytes to PhotoTakenDateFromBytes. That
 * function either parses a TIFF directly or walks JPEG segments to an APP1 Exif block and parses
 * the TIFF inside it. dateFromTiff follows IFD0 to the Exif sub-IFD and tries tags 0x9003, then
 * 0x9004, then IFD0's 0x0132. Every read goes through TiffReader's bounds checks, so truncated or
 * malformed data gives an invalid date rather than a bad read.
 */
#include "platform/image/PhotoDate.h"

#include "util/FsName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace kalido {

namespace {

// Only this prefix is searched; dates stored beyond it are not found.
constexpr qsizetype HeadBytes = 256 * 1024;

// Bounds-checked reads of a TIFF structure in either byte order.
class TiffReader
{
public:
    // Offsets are counted from the start of the TIFF header, as EXIF offsets are.
    TiffReader(QByteArrayView data, bool bigEndian) : data_(data), big_(bigEndian) {}

    // For example, bytes 12 34 give 0x1234 in big-endian order and 0x3412 in little-endian order;
    // a read past the end gives nullopt.
    std::optional<quint32> u16(qint64 at) const
    {
        if (at < 0 || at + 2 > data_.size())
            return std::nullopt;
        const auto b = [&](qint64 i) { return quint32(quint8(data_[i])); };
        return big_ ? (b(at) << 8 | b(at + 1)) : (b(at + 1) << 8 | b(at));
    }
    // For example, little-endian bytes 78 56 34 12 give 0x12345678.
    std::optional<quint32> u32(qint64 at) const
    {
        const auto hi = u16(at + (big_ ? 0 : 2));
        const auto lo = u16(at + (big_ ? 2 : 0));
        if (!hi || !lo)
            return std::nullopt;
        return *hi << 16 | *lo;
    }

    // The value of tag in the IFD at offset ifd: its 4-byte value field, and its count.
    struct Field
    {
        quint32 type = 0;
        quint32 count = 0;
        qint64 valueAt = 0; // where the value field is
    };
    // Scans the entry count, then the 12-byte entries (tag, type, count, value field), returning
    // the first entry with the tag. A missing tag or a truncated table gives nullopt.
    std::optional<Field> find(qint64 ifd, quint32 tag) const
    {
        const auto entries = u16(ifd);
        if (!entries)
            return std::nullopt;
        for (quint32 i = 0; i < *entries; ++i) {
            const qint64 at = ifd + 2 + qint64(i) * 12;
            const auto t = u16(at);
            if (!t)
                return std::nullopt;
            if (*t == tag) {
                const auto type = u16(at + 2);
                const auto count = u32(at + 4);
                if (!type || !count)
                    return std::nullopt;
                return Field{*type, *count, at + 8};
            }
        }
        return std::nullopt;
    }

    QDateTime date(qint64 ifd, quint32 tag) const
    {
        const auto field = find(ifd, tag);
        // ASCII, "YYYY:MM:DD HH:MM:SS" and its terminator: never inline.
        if (!field || field->type != 2 || field->count < 19)
            return {};
        // The value field holds an offset from the TIFF start; exactly 19 characters are read
        // there, ignoring the terminator.
        const auto offset = u32(field->valueAt);
        if (!offset || qint64(*offset) + 19 > data_.size())
            return {};
        const QString text = QString::fromLatin1(data_.sliced(*offset, 19));
        QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        // Years at or before 1800 are rejected along with text that does not parse.
        return when.isValid() && when.date().year() > 1800 ? when : QDateTime();
    }

private:
    QByteArrayView data_;
    bool big_;
};

QDateTime dateFromTiff(QByteArrayView tiff)
{
    // Eight bytes hold the byte order, the 42 and the IFD0 offset.
    if (tiff.size() < 8)
        return {};
    bool big = false;
    if (tiff.startsWith("MM"))
        big = true;
    else if (!tiff.startsWith("II"))
        return {};
    const TiffReader r(tiff, big);
    if (r.u16(2) != 42u)
        return {};
    const auto ifd0 = r.u32(4);
    if (!ifd0)
        return {};
    // The value field of this IFD0 entry holds the offset of the Exif sub-IFD.
    if (const auto exif = r.find(*ifd0, 0x8769)) {
        if (const auto exifIfd = r.u32(exif->valueAt)) {
            for (quint32 tag : {0x9003u, 0x9004u}) {
                const QDateTime when = r.date(*exifIfd, tag);
                if (when.isValid())
                    return when;
            }
        }
    }
    // IFD0's DateTime is the fallback, also when there is no Exif sub-IFD.
    return r.date(*ifd0, 0x0132);
}

} // namespace

QDateTime PhotoTakenDateFromBytes(QByteArrayView head)
{
    if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)))
        return dateFromTiff(head);
    // JPEG must begin with the FF D8 start marker.
    if (head.size() < 4 || quint8(head[0]) != 0xFF || quint8(head[1]) != 0xD8)
        return {};
    // JPEG: walk the marker segments up to the start of the picture data.
    qsizetype pos = 2;
    while (pos + 4 <= head.size()) {
        if (quint8(head[pos]) != 0xFF)
            return {};
        const quint8 marker = quint8(head[pos + 1]);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // These markers stand alone with no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        // Start of scan or end of image: picture data or the end follows, so no more metadata is
        // searched.
        if (marker == 0xDA || marker == 0xD9)
            return {};
        // The length counts its own two bytes but not the marker. For example, length 16 at pos 2
        // puts the body at 6 and the next marker at 20.
        const qsizetype length = quint8(head[pos + 2]) << 8 | quint8(head[pos + 3]);
        if (length < 2)
            return {};
        const qsizetype body = pos + 4;
        // Clamped to the bytes read, so a segment running past the prefix is parsed as far as it
        // goes.
        const qsizetype end = std::min(pos + 2 + length, head.size());
        if (marker == 0xE1 && end - body > 6 && head.sliced(body, 6) == QByteArrayView("Exif\0\0", 6)) {
            const QDateTime when = dateFromTiff(head.sliced(body + 6, end - body - 6));
            if (when.isValid())
                return when;
        }
        // A segment that runs past head ends the loop on its condition.
        pos += 2 + length;
    }
    return {};
}

QDateTime PhotoTakenDate(const QString &path)
{
    const QByteArray name = FsEncode(path);
    // O_NONBLOCK: a FIFO named like a photo must not hang the reader.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    // Only regular files are read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    QByteArray head(std::min<qint64>(HeadBytes, st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    // read may return fewer bytes than asked for; the loop stops at end of file (0) or an error
    // (-1) and keeps what it got.
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    head.truncate(got);
    return PhotoTakenDateFromBytes(head);
}

} // namespace kalido
