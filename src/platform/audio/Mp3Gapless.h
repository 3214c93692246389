#pragma once

#include <QByteArray>
#include <optional>

namespace kalido::audio {

// Where the music lies in an MP3's decoded samples (counted per channel), from the encoder
// delay and padding its LAME/Xing header records: drop `skip` samples from the start (the
// decoder's own delay of 529 included), then keep `length`. `decoded` is what a decoder puts out
// for the whole file; length and decoded are -1 when the header does not count the frames.
struct Mp3Gapless
{
    qint64 skip = 0;
    qint64 length = -1;
    qint64 decoded = -1;
};

// Reads the header from the first bytes of a file (16 KiB beyond any ID3v2 tag are enough);
// fileSize is the size of the whole file. None when there is no LAME/Xing header or it does
// not hold together: a damaged header means the track plays untrimmed.
std::optional<Mp3Gapless> ParseMp3Gapless(const QByteArray &head, qint64 fileSize);
// The same for a file given by its file-system name; reads only what it needs.
std::optional<Mp3Gapless> ReadMp3Gapless(const QByteArray &path);

} // namespace kalido::audio
