/*
 * Checks that AddRecentlyUsed records a file in an XBEL recently-used list. It starts without a
 * list file, counts repeat uses of the same file in a single bookmark, keeps other programs'
 * bookmarks, and leaves a list it cannot read byte for byte as it was. bookmarkOf parses the list
 * file afresh on each call and finds the bookmark whose href equals the file's URL. application
 * walks down to the per-program entry that holds exec and count. The last test drives the wizard
 * to show that saving a project adds it to the list RecentlyUsedFile names.
 */
#include "AppFixture.h"

#include "app/RecentlyUsed.h"

#include <QDomDocument>

using namespace kalido;
using namespace kalido::test;

namespace {

class RecentlyUsedTest : public AppFixture
{
protected:
    // Returns a null element when no bookmark matches. The result of setContent is not checked, so
    // a list that fails to parse also gives a null element.
    QDomElement bookmarkOf(const QString &xbel, const QString &file)
    {
        QDomDocument doc;
        // Namespace processing is off, so prefixed tags such as bookmark:application and
        // mime:mime-type are matched by their literal qualified names.
        doc.setContent(readFile(xbel), false);
        for (QDomElement e = doc.documentElement().firstChildElement("bookmark"); !e.isNull();
             e = e.nextSiblingElement("bookmark"))
            if (e.attribute("href") == FileUrlOf(file))
                return e;
        return QDomElement();
    }
    // Each firstChildElement step yields a null element when its tag is missing. A broken chain
    // therefore ends in a null element whose attributes read as empty strings, and the
    // expectations fail rather than crash.
    static QDomElement application(const QDomElement &bookmark)
    {
        return bookmark.firstChildElement("info")
            .firstChildElement("metadata")
            .firstChildElement("bookmark:applications")
            .firstChildElement("bookmark:application");
    }
    // Two fixed UTC times a day and an hour and a half apart. The expected added and modified
    // strings are these times written with microseconds and a Z suffix.
    const QDateTime first = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    const QDateTime later = QDateTime(QDate(2026, 5, 2), QTime(11, 30), Qt::UTC);
};

} // namespace

TEST_F(RecentlyUsedTest, NewListThenTheSameFileAgain)
{
    const QString xbel = path("share/recently-used.xbel");
    const QString file = path("My Shows/holiday.kdp");
    // The space in the folder name must appear percent-encoded in href.
    ASSERT_TRUE(AddRecentlyUsed(xbel, file, "application/x-kalido-project", first));
    QDomElement b = bookmarkOf(xbel, file);
    ASSERT_FALSE(b.isNull()) << readFile(xbel).toStdString();
    EXPECT_TRUE(b.attribute("href").endsWith("/My%20Shows/holiday.kdp"));
    EXPECT_EQ(b.attribute("added"), "2026-05-01T10:00:00.000000Z");
    EXPECT_EQ(b.firstChildElement("info")
                  .firstChildElement("metadata")
                  .firstChildElement("mime:mime-type")
                  .attribute("type"),
              "application/x-kalido-project");
    EXPECT_EQ(application(b).attribute("exec"), "'kalido %u'");
    EXPECT_EQ(application(b).attribute("count"), "1");

    // Adding the same file at the later time keeps added from the first call, sets modified to the
    // later time and raises count from 1 to 2. The raw count of "<bookmark " shows that no second
    // bookmark was made.
    ASSERT_TRUE(AddRecentlyUsed(xbel, file, "application/x-kalido-project", later));
    b = bookmarkOf(xbel, file);
    EXPECT_EQ(b.attribute("added"), "2026-05-01T10:00:00.000000Z");
    EXPECT_EQ(b.attribute("modified"), "2026-05-02T11:30:00.000000Z");
    EXPECT_EQ(application(b).attribute("count"), "2");
    EXPECT_EQ(readFile(xbel).count("<bookmark "), 1);
}

TEST_F(RecentlyUsedTest, OtherProgramsEntriesStay)
{
    const QString xbel = path("recently-used.xbel");
    // A list as another program writes it, with one bookmark held by another application at count
    // 3. After a project is added, those attributes must still be in the file.
    const QByteArray theirs =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2025-01-01T00:00:00.000000Z\" "
        "modified=\"2025-01-01T00:00:00.000000Z\" visited=\"2025-01-01T00:00:00.000000Z\">\n"
        "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
        "<bookmark:applications><bookmark:application name=\"gedit\" exec=\"'gedit %u'\" "
        "modified=\"2025-01-01T00:00:00.000000Z\" count=\"3\"/></bookmark:applications>"
        "</metadata></info>\n  </bookmark>\n</xbel>\n";
    writeFile(xbel, theirs);
    ASSERT_TRUE(AddRecentlyUsed(xbel, path("a.kdp"), "application/x-kalido-project", first));
    const QByteArray after = readFile(xbel);
    EXPECT_TRUE(after.contains("href=\"file:///home/u/notes.txt\"")) << after.toStdString();
    EXPECT_TRUE(after.contains("name=\"gedit\""));
    EXPECT_TRUE(after.contains("count=\"3\""));
    EXPECT_FALSE(bookmarkOf(xbel, path("a.kdp")).isNull());

    // A list that is not XBEL is not ours to rewrite.
    for (const QByteArray &broken : {QByteArray("<xbel><bookmark href="), QByteArray("<html/>")}) {
        writeFile(xbel, broken);
        // One input is an unterminated tag and the other is well-formed but has no xbel root. Both
        // must make AddRecentlyUsed return false and leave the file's bytes unchanged.
        EXPECT_FALSE(AddRecentlyUsed(xbel, path("a.kdp"), "application/x-kalido-project", first));
        EXPECT_EQ(readFile(xbel), broken);
    }
}

// New plus two Next clicks reaches the Options page. saveAnswer is set without an extension, and
// the bookmark is looked for under party.kdp, so saving must add .kdp to the name.
TEST_F(RecentlyUsedTest, SavingAProjectAddsIt)
{
    open();
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    next();
    next();
    ASSERT_EQ(page(), "Options");
    saveAnswer = path("Shows/party");
    click(frame<TKDOptionsWizardFrame>()->bnSaveProject());
    EXPECT_FALSE(bookmarkOf(RecentlyUsedFile(), path("Shows/party.kdp")).isNull());
}
