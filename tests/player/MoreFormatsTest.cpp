// The further picture and track formats that the photo and music pages offer: each one, made
// here with the same libraries' tools, is found by a scan only with its box ticked and is read
// by the player's picture reader or played to its end by the player's audio output.

#include "files/FileList.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/image/ImageReader.h"
#include "project/KDProperties.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalido;
using kalido::test::readFile;
using kalido::test::runShell;
using kalido::test::writeFile;

namespace {

QStringList scannedNames(const QString &folder, TWideStringHash &extensions)
{
    TFileList list;
    // The trailing slash makes this a folder entry; the test expects Scan to replace it with the
    // matching files, and the names come back in the list's order.
    list.Add(folder + u'/');
    list.Scan(&extensions);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << QFileInfo(list.FullName(i)).fileName();
    return names;
}

// How the stream ended: "ended", "failed" or "timeout".
QString playOut(audio::AudioPlayer &player, const QString &path)
{
    QString result;
    const quint64 id = player.play(audio::AudioTrack::fromFile(path));
    // Each handler compares the stream id, so an ended or failed signal for an earlier track on
    // the same player is ignored.
    const auto c1 = QObject::connect(&player, &audio::AudioPlayer::ended, [&](quint64 s) {
        if (s == id)
            result = QStringLiteral("ended");
    });
    const auto c2 = QObject::connect(&player, &audio::AudioPlayer::failed, [&](quint64 s) {
        if (s == id)
            result = QStringLiteral("failed");
    });
    // Events are processed in waits of up to 50 ms until one handler sets result or 20 seconds
    // pass; an empty result then reads as "timeout".
    QDeadlineTimer deadline(20000);
    while (result.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The lambdas capture the local result by reference, so they must be cut off before it goes
    // out of scope and the player plays the next track.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return result.isEmpty() ? QStringLiteral("timeout") : result;
}

} // namespace

TEST(MoreFormats, EachPictureFormatIsFoundAndRead)
{
    QTemporaryDir dir;
    const QColor colour(200, 120, 40);
    QImage base(96, 64, QImage::Format_RGB32);
    base.fill(colour);
    // Qt writes the JPEG and PNG itself; every other format is made by vips from the PNG, so all
    // files hold the same colour.
    ASSERT_TRUE(base.save(dir.filePath("a.jpg")));
    ASSERT_TRUE(base.save(dir.filePath("b.png")));
    const QStringList converted = {"c.webp", "d.heic", "e.heif", "f.avif", "g.jxl"};
    for (const QString &name : converted)
        ASSERT_EQ(runShell("vips copy '" + dir.filePath("b.png") + "' '" + dir.filePath(name) + "'"), 0)
            << name.toStdString();

    // Files that only look like pictures: passed over by the reader.
    writeFile(dir.filePath("bad/x.heic"), QByteArray("this is not a picture\n").repeated(50));
    // Broken inputs: text under a HEIC name, the first half of a real WebP, and an empty PNG.
    const QByteArray webp = readFile(dir.filePath("c.webp"));
    writeFile(dir.filePath("bad/y.webp"), webp.left(webp.size() / 2));
    writeFile(dir.filePath("bad/z.png"), {});

    TKDProperties settings;
    // With the default settings, only a.jpg of this folder matches the photo extensions; the
    // further formats need SetPhotoMoreFormats.
    EXPECT_EQ(scannedNames(dir.path(), settings.PhotoExtensions()), QStringList{"a.jpg"});
    settings.SetPhotoMoreFormats(true);
    const QStringList found = scannedNames(dir.path(), settings.PhotoExtensions());
    EXPECT_EQ(found, QStringList({"a.jpg", "b.png"}) + converted);

    for (const QString &name : found) {
        SCOPED_TRACE(name.toStdString());
        // 48x32 is exactly half of 96x64, so the fitted image fills the requested size with no
        // borders, and (24, 16) is its centre.
        const TPictureLoad load = TImageReader::LoadFitted(dir.filePath(name), QSize(48, 32));
        ASSERT_TRUE(load.Detected()) << load.error.toStdString();
        EXPECT_EQ(load.image.size(), QSize(48, 32));
        const QColor seen = load.image.pixelColor(24, 16);
        // A tolerance of 12 per channel allows for the colour shift of lossy encoders.
        EXPECT_NEAR(seen.red(), colour.red(), 12);
        EXPECT_NEAR(seen.green(), colour.green(), 12);
        EXPECT_NEAR(seen.blue(), colour.blue(), 12);
    }
    // The scan goes by extension only, so all three broken files are listed; only reading them
    // tells them apart.
    EXPECT_EQ(scannedNames(dir.filePath("bad"), settings.PhotoExtensions()),
              QStringList({"x.heic", "y.webp", "z.png"}));
    for (const char *name : {"bad/x.heic", "bad/y.webp", "bad/z.png"})
        EXPECT_FALSE(TImageReader::LoadFitted(dir.filePath(name), QSize(48, 32)).Detected()) << name;
}

TEST(MoreFormats, EachTrackFormatIsFoundAndPlayed)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        const char *codec;
    } tracks[] = {{"a.mp3", "libmp3lame"},
                  {"b.flac", "flac"},
                  {"c.opus", "libopus"},
                  {"d.m4a", "aac"},
                  {"e.wav", "pcm_s16le"}};
    for (const auto &t : tracks) {
        // ffmpeg's lavfi source makes half a second of a 440 Hz stereo tone, encoded with the
        // codec paired with each name.
        const QString cmd =
            QStringLiteral("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.5 "
                           "-ac 2 -c:a %1 '%2'")
                .arg(QLatin1String(t.codec), dir.filePath(QLatin1String(t.name)));
        ASSERT_EQ(runShell(cmd), 0) << cmd.toStdString();
    }
    // An empty file with a FLAC name is still found by the scan but cannot be played.
    writeFile(dir.filePath("bad/z.flac"), {});

    TKDProperties settings;
    EXPECT_EQ(scannedNames(dir.path(), settings.MusicExtensions()), QStringList{"a.mp3"});
    settings.SetMusicMoreFormats(true);
    const QStringList found = scannedNames(dir.path(), settings.MusicExtensions());
    EXPECT_EQ(found, QStringList({"a.mp3", "b.flac", "c.opus", "d.m4a", "e.wav"}));

    audio::AudioPlayer::Options output;
    // The GStreamer fakesink discards the sound, but sync=true keeps it to real time, so each
    // track ends after about its half second.
    output.sink = "fakesink sync=true";
    output.watchdogMs = 15000; // a loaded test machine can take seconds to start a good file
    audio::AudioPlayer player(output);
    for (const QString &name : found)
        EXPECT_EQ(playOut(player, dir.filePath(name)), "ended") << name.toStdString();
    EXPECT_EQ(scannedNames(dir.filePath("bad"), settings.MusicExtensions()), QStringList{"z.flac"});
    // The empty track must report failed, not time out.
    EXPECT_EQ(playOut(player, dir.filePath("bad/z.flac")), "failed");
}
