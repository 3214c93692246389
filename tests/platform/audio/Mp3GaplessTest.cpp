/*
 * Checks the MP3 gapless reader on files ffmpeg encodes during the test. ReadMp3Gapless takes a
 * path, ParseMp3Gapless takes bytes and a byte count, and each yields an Mp3Gapless with skip,
 * length and decoded sample counts, or nothing. The tests check the counts against the known tone
 * length, hide the header behind a large ID3 tag, and damage single header fields, expecting the
 * parse to give up rather than return guessed numbers.
 */
#include "platform/audio/Mp3Gapless.h"

#include "AudioMedia.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kalido;
using audio::Mp3Gapless;

namespace {

// Offset of the LAME part of the header in an MPEG-1 stereo file, from the frame's start.
constexpr int kLameAt = 36 + 8 + 4 + 4 + 100 + 4;

// The Info tag sits 36 bytes past the frame's start in these files, so a file without "Info" gives
// -1 - 36 = -37, which the caller's ASSERT_GT rejects.
qsizetype frameStart(const QByteArray &file)
{
    return file.indexOf("Info") - 36;
}

} // namespace

TEST(Mp3Gapless, HeaderGivesTheMusicExactly)
{
    test::AudioMedia media;
    struct Row
    {
        const char *name;
        int rate, channels;
        qint64 samples, perFrame;
    };
    const Row rows[] = {{"stereo.mp3", 44100, 2, 44100, 1152}, {"mono22.mp3", 22050, 1, 22050, 576}};
    for (const Row &r : rows) {
        const QString file = media.tone(r.name, 1.0, 660, r.rate, r.channels);
        const std::optional<Mp3Gapless> g = audio::ReadMp3Gapless(file.toUtf8());
        ASSERT_TRUE(g) << r.name;
        // A one-second tone holds exactly rate samples; decoded must be whole frames of perFrame
        // samples and exceed skip plus length, leaving room after the music.
        EXPECT_EQ(g->length, r.samples) << r.name;
        EXPECT_GE(g->skip, 529) << r.name;
        EXPECT_EQ(g->decoded % r.perFrame, 0) << r.name;
        EXPECT_GT(g->decoded, g->skip + g->length) << r.name;
    }
}

TEST(Mp3Gapless, LargeId3TagsInFrontAreSkipped)
{
    test::AudioMedia media;
    const QByteArray mp3 = test::readFile(media.tone("t.mp3", 0.5));
    // Two tags in a row, the first one 300 KB (cover art), sizes in ID3's 7-bit bytes.
    QByteArray tag("ID3\x03\x00\x00", 6);
    // The size is split into four 7-bit bytes, high first: 300000 gives 0, 18, 39 and 96, because
    // 18*16384 + 39*128 + 96 = 300000.
    const int size = 300000;
    tag += char(size >> 21 & 0x7F);
    tag += char(size >> 14 & 0x7F);
    tag += char(size >> 7 & 0x7F);
    tag += char(size & 0x7F);
    tag += QByteArray(size, '\0');
    test::writeFile(media.path("tagged.mp3"), tag + mp3);
    const std::optional<Mp3Gapless> g = audio::ReadMp3Gapless(media.path("tagged.mp3").toUtf8());
    ASSERT_TRUE(g);
    // A 0.5 s tone at 44.1 kHz is 22050 samples, so this value shows that the reader got past the
    // whole 300000-byte tag to the real header.
    EXPECT_EQ(g->length, 22050);
}

TEST(Mp3Gapless, DamagedHeadersAreNotTrusted)
{
    test::AudioMedia media;
    const QByteArray good = test::readFile(media.tone("t.mp3", 1.0));
    const qsizetype f = frameStart(good);
    ASSERT_GT(f, 0);
    // The untouched file must parse, or every damaged row below would pass for the wrong reason.
    ASSERT_TRUE(audio::ParseMp3Gapless(good, good.size()));
    struct Row
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // Offsets count from the frame start f: f+36 is the Info tag, f+36+8 the four-byte frame
    // count, and the three bytes at kLameAt+21 hold delay and padding.
    const Row rows[] = {
        {"delay and padding out of range",
         [f](QByteArray &b) { b.replace(f + kLameAt + 21, 3, "\xFF\xFF\xFF"); }},
        {"more frames than the file holds",
         [f](QByteArray &b) { b.replace(f + 36 + 8, 4, "\x00\xFF\xFF\xFF"); }},
        {"padding and delay longer than the music",
         [f](QByteArray &b) {
             b.replace(f + 36 + 8, 4, QByteArray("\x00\x00\x00\x01", 4));
             b.replace(f + kLameAt + 21, 3, QByteArray("\x24\x04\x38", 3));
         }},
        {"no Info tag", [f](QByteArray &b) { b.replace(f + 36, 4, "Junk"); }},
        {"encoder name not text", [f](QByteArray &b) { b.replace(f + kLameAt, 4, QByteArray(4, '\x01')); }},
        {"header cut off", [f](QByteArray &b) { b.truncate(f + 100); }},
        {"frame header broken", [f](QByteArray &b) { b[f + 1] = '\x00'; }},
        {"ID3 size not 7-bit", [](QByteArray &b) { b[6] = '\x80'; }},
        {"nothing", [](QByteArray &b) { b.clear(); }},
    };
    for (const Row &r : rows) {
        QByteArray bytes = good;
        r.damage(bytes);
        EXPECT_FALSE(audio::ParseMp3Gapless(bytes, bytes.size())) << r.what;
    }
    // A file without the header has nothing to trim.
    const QString plain = media.path("plain.mp3");
    ASSERT_EQ(
        test::runShell(QStringLiteral("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=duration=0.5 "
                                      "-c:a libmp3lame -write_xing 0 '%1'")
                           .arg(plain)),
        0);
    EXPECT_FALSE(audio::ReadMp3Gapless(plain.toUtf8()));
    EXPECT_FALSE(audio::ReadMp3Gapless(media.path("missing.mp3").toUtf8()));
}
