/*
 * Checks the photo-date reader on EXIF data built byte by byte. exifTiff writes a minimal TIFF in
 * either byte order and jpegWithExif wraps it in a real JPEG. PhotoTakenDateFromBytes must return
 * the taken date, fall back to the picture's own date, or give an invalid QDateTime for damaged or
 * missing data. PhotoTakenDate is then tried on a real file, a missing one, a directory and a
 * FIFO.
 */
#include "platform/image/PhotoDate.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kalido;

namespace {

// A TIFF structure holding the given dates (empty: tag left out), in either byte order.
QByteArray exifTiff(bool big, const QByteArray &original, const QByteArray &changed,
                    quint16 countOverride = 0)
{
    QByteArray out;
    // Writes the low 16 bits of v in the chosen order; u32 writes its halves high-first for
    // big-endian and low-first otherwise.
    const auto u16 = [&](quint32 v) {
        const char b[2] = {char(v & 0xFF), char(v >> 8 & 0xFF)};
        big ? out.append(b[1]).append(b[0]) : out.append(b[0]).append(b[1]);
    };
    const auto u32 = [&](quint32 v) {
        big ? (u16(v >> 16), u16(v & 0xFFFF)) : (u16(v & 0xFFFF), u16(v >> 16));
    };
    out += big ? "MM" : "II";
    u16(42);
    u32(8);
    // IFD0 at 8: DateTime and the Exif IFD pointer.
    const int ifd0Entries = 1 + (changed.isEmpty() ? 0 : 1);
    // Worked offsets: with both dates IFD0 has two entries, so the Exif IFD starts at 8+2+24+4 =
    // 38 and the date text at 38+2+12+4 = 56; with only the taken date these are 26 and 44.
    const quint32 exifIfd = 8 + 2 + 12 * ifd0Entries + 4;
    const quint32 data = exifIfd + 2 + 12 + 4;
    u16(countOverride ? countOverride : ifd0Entries);
    if (!changed.isEmpty()) {
        // Each entry is tag, type, count and value: type 2 is 20 bytes of ASCII stored at an
        // offset, and the pointer entry below has type 4 with the Exif IFD's offset as its value.
        u16(0x0132), u16(2), u32(20), u32(data + 20);
    }
    u16(0x8769), u16(4), u32(1), u32(exifIfd);
    u32(0);
    u16(1); // without a taken date, a user comment stands in its place
    u16(original.isEmpty() ? 0x9286 : 0x9003), u16(2), u32(20), u32(data);
    u32(0);
    // Truncating leftJustified makes each date exactly 20 bytes, so a 19-character date gets one
    // NUL and an empty one becomes 20 zeros.
    out += original.leftJustified(20, '\0', true);
    out += changed.leftJustified(20, '\0', true);
    return out;
}

// A real JPEG with an APP1 "Exif" segment holding tiff.
QByteArray jpegWithExif(const QByteArray &tiff)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray out("\xFF\xD8\xFF\xE1", 4);
    // The APP1 length is big-endian and counts its own two bytes; mid(2) drops the plain JPEG's
    // start marker, since out already begins with one.
    out.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return out + body + plain.mid(2);
}

} // namespace

TEST(PhotoDate, FromBytes)
{
    const QDateTime may(QDate(2019, 5, 4), QTime(10, 11, 12));
    const QDateTime june(QDate(2020, 6, 30), QTime(23, 59, 58));
    const QByteArray good = exifTiff(false, "2019:05:04 10:11:12", "2020:06:30 23:59:58");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QDateTime want;
    } cases[] = {
        {"JPEG, taken date first", jpegWithExif(good), may},
        {"JPEG, big-endian", jpegWithExif(exifTiff(true, "2019:05:04 10:11:12", {})), may},
        {"JPEG, only the picture's date", jpegWithExif(exifTiff(false, {}, "2020:06:30 23:59:58")), june},
        {"TIFF file", good, may},
        {"nonsense date", jpegWithExif(exifTiff(false, "2019:13:45 99:00:00", {})), {}},
        {"blank date", jpegWithExif(exifTiff(false, "0000:00:00 00:00:00", {})), {}},
        {"cut short", jpegWithExif(good).left(60), {}},
        {"TIFF cut in its data", good.left(good.size() - 25), {}},
        {"too many entries claimed", exifTiff(false, "2019:05:04 10:11:12", {}, 0xFFFF), may},
        {"no EXIF", jpegWithExif({}).mid(0, 2) + QByteArray("\xFF\xDA\0\2", 4), {}},
        {"not a picture", "hello world", {}},
        {"empty", {}, {}},
    };
    // With both dates the TIFF is 96 bytes, so the JPEG cut at 60 ends 48 bytes into it, before
    // any date, and the TIFF cut to 71 ends inside the taken date at 56..76.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhotoTakenDateFromBytes(c.bytes), c.want);
    }
    // Every prefix of a good file: no crash, no read out of bounds (checked under ASan).
    const QByteArray jpeg = jpegWithExif(good);
    for (int n = 0; n < jpeg.size() && n < 400; ++n)
        PhotoTakenDateFromBytes(QByteArrayView(jpeg.constData(), n));
}

TEST(PhotoDate, FromFiles)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    kalido::test::writeFile(photo, jpegWithExif(exifTiff(false, "2019:05:04 10:11:12", {})));
    EXPECT_EQ(PhotoTakenDate(photo), QDateTime(QDate(2019, 5, 4), QTime(10, 11, 12)));
    EXPECT_FALSE(PhotoTakenDate(dir.filePath("missing.jpg")).isValid());
    EXPECT_FALSE(PhotoTakenDate(dir.path()).isValid());
    const QString fifo = dir.filePath("fifo.jpg");
    // The FIFO carries a photo's name; opening such a file for reading normally blocks until some
    // writer opens it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(PhotoTakenDate(fifo).isValid()); // returns instead of waiting for a writer
}
