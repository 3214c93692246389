/*
 * Checks that XML written by the xml package is valid UTF-8, passes xmllint, reads back to the
 * same values and rewrites to the same bytes. It also checks that files that are not valid UTF-8
 * are read as Windows-1252 and saved as UTF-8, and that malformed input still yields a tree whose
 * rewrite is valid UTF-8. xmllintComplaint runs the external xmllint tool on a saved file; the
 * test helpers read and write files and dump trees as text.
 */
#include "util/FsName.h"
#include "xml/CodePage.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

#include "TestSupport.h"
#include "XmlTestUtil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalido;

namespace {

// xmllint's verdict on a file: empty when it is well-formed, its complaint otherwise.
QByteArray xmllintComplaint(const QString &path)
{
    // --noout makes xmllint print only errors. If the tool cannot start, waitForFinished returns
    // false, so a missing xmllint gives a complaint and the test fails.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    if (!lint.waitForFinished(60000))
        return "xmllint did not finish";
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0)
        return {};
    return "xmllint: " + lint.readAllStandardError();
}

} // namespace

TEST(XmlEncoding, WriteLintReadWriteIsByteIdentical)
{
    // Each row's value goes into an attribute, a trimmed element text and a comment, and every
    // part must survive a save and a reload.
    const struct
    {
        const char *what;
        QString value;
    } rows[] = {
        {"e acute", QString::fromUtf8("caf\xc3\xa9")},
        {"sharp s", QString::fromUtf8("Stra\xc3\x9f"
                                      "e")},
        {"omega", QString::fromUtf8("\xce\xa9")},
        {"CJK", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")},
        {"emoji", QString::fromUtf8("\xf0\x9f\x98\x80 smile")},
        {"ampersand", QStringLiteral("Tom & Jerry")},
        {"less than", QStringLiteral("a < b > c")},
        {"quotes", QStringLiteral("say \"hi\" it's")},
        {"name not UTF-8", FsDecode("/photos/\xe9t\xe9 \xff.jpg")},
        {"tab and line break", QStringLiteral("a\tb\r\nc")},
        {"blank at the ends", QStringLiteral(" x ")},
    };
    QTemporaryDir tmp;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TxmlNode doc("Root");
        TxmlNode *comment = doc.AddChild();
        comment->IsComment = true;
        comment->SetText("old-x - a-b &amp; " + row.value.toUtf8());
        TxmlNode *e = doc.AddNamedChild("project");
        // Marking the node decoded first means its first read will not decode the values set next
        // a second time.
        e->Decode(); // values stored from here on are kept as given
        e->SetAttribute("path", row.value);
        TxmlNode *item = e->AddNamedChild("Item");
        item->Decode();
        // The text is trimmed beforehand because GetText trims when it reads; ToAnsi and FromAnsi
        // convert between QString and the node's byte text.
        item->SetText(ToAnsi(row.value.trimmed()));

        const QString path = tmp.filePath(QStringLiteral("round.xml"));
        doc.SaveToFile(path);
        const QByteArray first = test::readFile(path);
        EXPECT_TRUE(IsValidUtf8(first));
        EXPECT_EQ(xmllintComplaint(path), QByteArray());

        auto back = LoadXmlFile(path);
        TxmlNode *project = back->FindChild("project");
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->Attribute("path"), row.value);
        EXPECT_EQ(FromAnsi(project->FindChild("Item")->GetText()), row.value.trimmed());
        EXPECT_EQ(back->Child(1)->GetText(), comment->Text); // the comment comes back as written
        // Rewriting the reloaded tree must give the first file byte for byte, which shows that the
        // load lost nothing.
        EXPECT_EQ(WriteXml(*back), first);
    }
}

// The writer's exact layout: declaration, header comment, CRLF line ends, and a two-space indent
// under the root. Non-ASCII is written as raw UTF-8, not as character references.
TEST(XmlEncoding, CharactersAreWrittenAsThemselves)
{
    TxmlNode doc("Root");
    TxmlNode *e = doc.AddNamedChild("\xc3\xa9t\xc3\xa9");
    e->Decode();
    e->SetAttribute("v", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"));
    e->SetText("\xe2\x82\xac");
    EXPECT_EQ(WriteXml(doc),
              "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n"
              "  <\xc3\xa9t\xc3\xa9 v=\"\xe6\x97\xa5\xe6\x9c\xac\">\xe2\x82\xac</\xc3\xa9t\xc3\xa9>\r\n");
}

// The file holds bytes that are not valid UTF-8, so the whole file is decoded as Windows-1252. The
// save writes UTF-8 and keeps the layout, including the blank before ">".
TEST(XmlEncoding, Windows1252FilesOpenAndAreSavedAsUtf8)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("old.xml"));
    test::writeFile(path, "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n"
                          "  <project path=\"/home/\xe9t\xe9\" price=\"5 \x80\" >\r\n"
                          "    <Item>caf\xe9</Item>\r\n"
                          "  </project>\r\n");
    auto doc = LoadXmlFile(path);
    TxmlNode *project = doc->FindChild("project");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Attribute("path"), QString::fromUtf8("/home/\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(project->Attribute("price"), QString::fromUtf8("5 \xe2\x82\xac"));
    EXPECT_EQ(project->FindChild("Item")->GetText(), "caf\xc3\xa9");

    doc->SaveToFile(path);
    EXPECT_EQ(test::readFile(path),
              "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n"
              "  <project path=\"/home/\xc3\xa9t\xc3\xa9\" price=\"5 \xe2\x82\xac\" >\r\n"
              "    <Item>caf\xc3\xa9</Item>\r\n"
              "  </project>\r\n");
    EXPECT_EQ(xmllintComplaint(path), QByteArray());
}

// Malformed inputs must still give a tree. In the first row one invalid byte causes the already
// valid first value to be reinterpreted byte by byte as well.
TEST(XmlEncoding, BadInputGivesATree)
{
    const struct
    {
        const char *what;
        QByteArray xml;
        QByteArray tree;
    } rows[] = {
        // One byte that is not UTF-8 makes the whole file Windows-1252.
        {"half UTF-8, half Windows-1252", "<a v=\"\xc3\xa9\"/><b v=\"\xe9\"/>",
         "a[v=\xc3\x83\xc2\xa9],b[v=\xc3\xa9]"},
        {"overlong", "<a v=\"\xc0\xaf\"/>", "a[v=\xc3\x80\xc2\xaf]"},
        {"truncated", "<a v=\"\xe6\x97\"/>", "a[v=\xc3\xa6\xe2\x80\x94]"},
        {"encoded surrogate", "<a v=\"\xed\xb3\xa9\"/>", "a[v=\xc3\xad\xc2\xb3\xc2\xa9]"},
        {"byte-order mark alone", "\xef\xbb\xbf", ""},
        {"byte-order mark twice", "\xef\xbb\xbf\xef\xbb\xbf<a/>", "a"},
        {"empty", "", ""},
        {"references beyond Unicode", "<a v=\"&#x110000;\">&#99999999999;</a>",
         "a[v=&#x110000;]'&#99999999999;'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto doc = LoadXmlBytes(row.xml);
        EXPECT_EQ(test::dumpTree(*doc), row.tree);
        // Whatever came in, writing the tree must produce valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(WriteXml(*doc)));
    }
}
