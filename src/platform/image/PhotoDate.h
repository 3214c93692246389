#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace kalido {

// When a photo was taken, from its EXIF data: DateTimeOriginal, else DateTimeDigitized, else
// the picture's DateTime; in JPEG (APP1 "Exif") and TIFF files. Invalid when the file has none,
// cannot be read or holds nonsense. Reads at most the first 256 KB; never throws. Safe from any
// thread.
QDateTime PhotoTakenDate(const QString &path);

// The same from the first bytes of a file.
QDateTime PhotoTakenDateFromBytes(QByteArrayView head);

} // namespace kalido
