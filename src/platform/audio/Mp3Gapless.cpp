#include "platform/audio/Mp3Gapless.h"

#include "util/FsName.h"

#include <QFile>
#include <algorithm>

namespace kalido::audio {

namespace {

// Every layer III decoder delays its output by this many samples (the filter bank's overlap).
constexpr qint64 kDecoderDelay = 529;
// Without a matching tag checksum, values beyond what encoders write are taken as damage.
constexpr qint64 kLargestPlausiblePad = 2 * 1152 + kDecoderDelay;
constexpr int kLameTagSize = 36;

quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// CRC-16 with the polynomial 0x8005, least significant bit first, as LAME writes it.
quint16 crc16(const uchar *data, int size)
{
    quint16 crc = 0;
    for (int i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

struct FrameHeader
{
    bool mpeg1 = false;
    bool mono = false;
    int samplesPerFrame = 0;
    int length = 0;    // bytes, header included
    int minLength = 0; // bytes of a frame at the lowest bitrate
};

// A layer III frame header, or none.
std::optional<FrameHeader> parseHeader(const uchar *p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (p[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (p[1] >> 1) & 3;   // 1: layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const int kbpsV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kbpsV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    FrameHeader h;
    h.mpeg1 = version == 3;
    h.mono = (p[3] >> 6) == 3;
    const int rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = (h.mpeg1 ? kbpsV1 : kbpsV2)[bitrateIndex] * 1000;
    h.samplesPerFrame = h.mpeg1 ? 1152 : 576;
    h.length = (h.mpeg1 ? 144 : 72) * bitrate / rate + ((p[2] >> 1) & 1);
    h.minLength = (h.mpeg1 ? 144 : 72) * (h.mpeg1 ? kbpsV1 : kbpsV2)[1] * 1000 / rate;
    return h;
}

// Bytes an ID3v2 tag takes, footer included; -1 when its size field is broken.
qint64 id3v2Size(const uchar *t)
{
    if ((t[6] | t[7] | t[8] | t[9]) & 0x80)
        return -1;
    return 10 + ((qint64(t[6]) << 21) | (t[7] << 14) | (t[8] << 7) | t[9]) + ((t[5] & 0x10) ? 10 : 0);
}

bool isId3v2(const uchar *t)
{
    return t[0] == 'I' && t[1] == 'D' && t[2] == '3';
}

} // namespace

std::optional<Mp3Gapless> ParseMp3Gapless(const QByteArray &head, qint64 fileSize)
{
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    const qint64 size = std::min<qint64>(head.size(), fileSize);
    // The header lives in the first frame, right after any ID3v2 tags.
    qint64 pos = 0;
    while (pos + 10 <= size && isId3v2(data + pos)) {
        const qint64 tag = id3v2Size(data + pos);
        if (tag < 0)
            return std::nullopt;
        pos += tag;
    }
    if (pos + 4 > size)
        return std::nullopt;
    const std::optional<FrameHeader> frame = parseHeader(data + pos);
    if (!frame || pos + frame->length > size)
        return std::nullopt;
    const uchar *f = data + pos;
    const int sideInfo = frame->mpeg1 ? (frame->mono ? 17 : 32) : (frame->mono ? 9 : 17);
    int at = 4 + sideInfo;
    if (at + 8 > frame->length)
        return std::nullopt;
    const QByteArray magic(reinterpret_cast<const char *>(f + at), 4);
    if (magic != "Xing" && magic != "Info")
        return std::nullopt;
    const quint32 flags = be32(f + at + 4);
    at += 8;
    qint64 frames = -1;
    if (flags & 1) {
        if (at + 4 > frame->length)
            return std::nullopt;
        frames = be32(f + at);
        at += 4;
    }
    at += ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (at + kLameTagSize > frame->length)
        return std::nullopt;
    const uchar *lame = f + at;
    for (int i = 0; i < 4; ++i) // an encoder name such as "LAME3.100" or "Lavc59.37"
        if (lame[i] < 0x20 || lame[i] > 0x7E)
            return std::nullopt;
    const qint64 delay = (qint64(lame[21]) << 4) | (lame[22] >> 4);
    const qint64 padding = ((qint64(lame[22]) & 0x0F) << 8) | lame[23];
    const int crcAt = at + 34;
    const bool checksumOk = crcAt == 190 && crc16(f, 190) == ((lame[34] << 8) | lame[35]);
    if (!checksumOk && (delay > kLargestPlausiblePad || padding > kLargestPlausiblePad))
        return std::nullopt;
    // More frames than the file can hold: the count is damaged.
    if (frames > (fileSize - pos) / frame->minLength)
        return std::nullopt;
    const qint64 total = frames > 0 ? frames * frame->samplesPerFrame : -1;
    if (total >= 0 && delay + padding >= total)
        return std::nullopt;
    Mp3Gapless g;
    g.skip = delay + kDecoderDelay;
    if (total >= 0) {
        g.decoded = total;
        g.length = total - delay - padding;
    }
    return g;
}

std::optional<Mp3Gapless> ReadMp3Gapless(const QByteArray &path)
{
    QFile file(FsDecode(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // Skip ID3v2 tags (cover art can make them large) without reading them.
    qint64 start = 0;
    for (;;) {
        uchar t[10];
        if (!file.seek(start) || file.read(reinterpret_cast<char *>(t), 10) != 10 || !isId3v2(t))
            break;
        const qint64 tag = id3v2Size(t);
        if (tag < 0)
            return std::nullopt;
        start += tag;
    }
    if (!file.seek(start))
        return std::nullopt;
    return ParseMp3Gapless(file.read(16 * 1024), size - start);
}

} // namespace kalido::audio
