/*
 * Tests for the XML writer. They build TxmlNode trees by hand or load them with the parser, then
 * serialise them through WriteXml, SaveToFile or SaveToStream and compare the bytes with exact
 * expected text. Output uses CRLF line ends and two spaces of indentation per level, and each
 * document starts with a declaration and a marker comment. Many tests read the output back with
 * LoadXmlBytes, so they also check that the parser and writer agree: written values must read back
 * as the same strings and rewrite to identical bytes.
 */
#include "xml/XmlWriter.h"
#include "util/FsName.h"
#include "xml/CodePage.h"
#include "xml/XmlNode.h"

#include "TestSupport.h"
#include "XmlTestUtil.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalido;

namespace {

// Output starts with this head when no encoding is given. Passing an encoding adds an encoding
// attribute to the declaration, as the empty-node checks show.
const QByteArray kHead = "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n";

} // namespace

TEST(XmlWriter, EveryNodeShape)
{
    TxmlNode doc("Root");
    doc.AddNamedChild("projects");
    TxmlNode *window = doc.AddNamedChild("window");
    window->SetAttribute("left", "10");
    TxmlNode *project = window->AddNamedChild("project");
    // Once the node is decoded, the writer escapes quote, less-than, greater-than and ampersand in
    // attribute values but leaves the apostrophe alone, as the expected project line shows.
    project->Decode(); // from here on values are stored verbatim
    project->SetAttribute("path", "a\"b<c>&d");
    project->SetAttribute("x", "it's");
    window->AddNamedChild("Item")->SetText("first line");
    TxmlNode *comment = window->AddChild();
    comment->IsComment = true;
    comment->SetText("text");
    window->AddChild()->IsComment = true; // an empty comment writes nothing
    window->AddChild();                   // nor does a node without anything
    TxmlNode *list = doc.AddNamedChild("list");
    list->SetText("lost &amp; found"); // raw: decoded when written
    list->AddNamedChild("x");
    TxmlNode *emptyTable = doc.AddNamedChild("t");
    // An attribute table that exists but is empty still leaves a space after the element name,
    // giving "<t >".
    emptyTable->SetAttributes(std::make_unique<TStrAttrHash>());
    emptyTable->AddNamedChild("y");
    doc.AddNamedChild("multi")->SetText("one\r\ntwo");

    // When an element has both text and children, its text follows the opening tag directly and
    // each child goes on its own line. An element with only text stays on one line, even if the
    // text holds line breaks.
    const QByteArray expected = kHead + "  <projects />\r\n"
                                        "  <window left=\"10\" >\r\n"
                                        "    <project path=\"a&quot;b&lt;c&gt;&amp;d\" x=\"it's\" />\r\n"
                                        "    <Item>first line</Item>\r\n"
                                        "    <!--text-->\r\n"
                                        "  </window>\r\n"
                                        "  <list>lost &amp; found\r\n"
                                        "    <x />\r\n"
                                        "  </list>\r\n"
                                        "  <t >\r\n"
                                        "    <y />\r\n"
                                        "  </t>\r\n"
                                        "  <multi>one\r\ntwo</multi>\r\n";
    EXPECT_EQ(WriteXml(doc), expected);

    // A root with no name and no children writes only the head.
    TxmlNode empty;
    EXPECT_EQ(WriteXml(empty), kHead);
    EXPECT_EQ(WriteXml(empty, "UTF-8"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- created by Tessel XML package -->\r\n");
}

TEST(XmlWriter, WhatIsWrittenReadsBackAndWritesIdentically)
{
    // The input is already in the writer's exact layout: head, indentation and CRLF. That is why
    // reloading and rewriting it can be compared byte for byte.
    const QByteArray file = kHead +
                            "  <settings version=\"2\" >\r\n"
                            "    <window left=\"10\" top=\"-4\" caption=\"a&quot;b&lt;c&gt;&amp;d\" />\r\n"
                            "    <projects>\r\n"
                            "      <Item>/home/u/one.kdp</Item>\r\n"
                            "      <Item>multi\r\nline</Item>\r\n"
                            "      <!--note-->\r\n"
                            "    </projects>\r\n"
                            "    <dup v=\"1\" v=\"2\" />\r\n"
                            "  </settings>\r\n";
    auto doc = LoadXmlBytes(file);
    EXPECT_EQ(doc->Child(0)->IsComment, true); // the marker comes back as a comment node...
    EXPECT_EQ(WriteXml(*doc), file);           // ...and is not written twice
    EXPECT_EQ(doc->FindChild("settings")->FindChild("window")->Attribute("caption"), u"a\"b<c>&d");
    EXPECT_EQ(doc->FindChild("settings")->FindChild("projects")->Child(1)->GetText(), "multi\r\nline");
}

TEST(XmlWriter, ValuesAreWrittenAsUtf8AndFileNameBytesAsReferences)
{
    const QString values[] = {
        QString::fromUtf16(u"C:\\\u65e5\u672c\\\u03a9.jpg"),
        QString::fromUtf16(u"\u20ac \u00e9 \u0160 \U0001F600"),
        FsDecode("/photos/bad\xff\xfe name.jpg"), // lone surrogates standing for undecodable bytes
        QStringLiteral("&#300; stays literal"),
    };
    // Decoding a new node's values must not pass them through 8 bits.
    TxmlNode fresh;
    fresh.SetAttribute("v", values[0]);
    EXPECT_EQ(fresh.Attribute("v"), values[0]);

    TxmlNode doc("Root");
    TxmlNode *e = doc.AddNamedChild("e");
    e->Decode();
    for (int i = 0; i < int(std::size(values)); ++i)
        e->SetAttribute("v" + QByteArray::number(i), values[i]);

    const QByteArray bytes = WriteXml(doc);
    EXPECT_TRUE(bytes.contains("v0=\"C:\\\xe6\x97\xa5\xe6\x9c\xac\\\xce\xa9.jpg\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\xe2\x82\xac \xc3\xa9 \xc5\xa0 \xf0\x9f\x98\x80"));
    // Bytes that FsDecode could not decode are written as numeric references rather than UTF-8.
    // After the file is read back, FsEncode turns them into the original bytes again.
    EXPECT_TRUE(bytes.contains("bad&#61439;&#61438; name.jpg"));
    // The text "&#300;" is not treated as a reference. Its ampersand is escaped, so it reads back
    // exactly as typed.
    EXPECT_TRUE(bytes.contains("&amp;#300;"));
    auto back = LoadXmlBytes(bytes);
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(back->FindChild("e")->Attribute("v" + QByteArray::number(i)), values[i]) << i;
    EXPECT_EQ(FsEncode(back->FindChild("e")->Attribute("v2")), "/photos/bad\xff\xfe name.jpg");
    EXPECT_EQ(WriteXml(*back), bytes);
}

TEST(XmlWriter, FilesAndStreams)
{
    QTemporaryDir tmp;
    TxmlNode doc("Root");
    doc.AddNamedChild("a")->SetAttribute("k", "v");
    const QString path = tmp.filePath("out.xml");
    // The file is filled with 5000 bytes first, so the check below proves SaveToFile replaces the
    // old contents instead of writing over their start.
    test::writeFile(path, QByteArray(5000, 'x'));
    doc.SaveToFile(path);
    EXPECT_EQ(test::readFile(path), kHead + "  <a k=\"v\" />\r\n");
    // Saving into a folder that does not exist throws EFileStreamError.
    EXPECT_THROW(doc.SaveToFile(tmp.filePath("no/such/folder/out.xml")), EFileStreamError);

    QByteArray bytes = "pre";
    QBuffer buffer(&bytes);
    // The buffer is opened in append mode, so SaveToStream writes after the existing "pre" and
    // leaves it intact.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly | QIODevice::Append));
    doc.SaveToStream(buffer, "windows-1252");
    EXPECT_TRUE(bytes.startsWith("pre<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"));
}

TEST(XmlWriter, MillionLevelsOfNesting)
{
    // Parser, searches, Path, writer, merging and destruction all walk without recursion.
    const int depth = 1000000;
    QByteArray xml;
    // Reserving the space up front avoids repeated reallocation while a million tags are appended.
    xml.reserve(depth * 7 + 32);
    for (int i = 0; i < depth; ++i)
        xml += "<n>";
    xml += "<leaf k=\"v\"/>";
    auto doc = LoadXmlBytes(xml);

    TxmlNode *deepest = doc->FindDescendantByAttribute("leaf", "k", "v");
    ASSERT_NE(deepest, nullptr);
    const QByteArray path = deepest->Path();
    // "Root" is 4 characters, each of the million "n" levels adds a backslash plus "n", and the
    // final "\leaf" adds 5. That gives 4 + 2,000,000 + 5.
    EXPECT_EQ(path.size(), 4 + 2 * depth + 5);
    EXPECT_TRUE(path.endsWith("n\\n\\leaf"));

    const QByteArray out = WriteXml(*doc);
    EXPECT_TRUE(out.endsWith("    </n>\r\n  </n>\r\n"));
    // Indentation grows by two spaces per level but stops at 64 spaces. The leaf, more than a
    // million levels down, gets exactly 64.
    EXPECT_FALSE(out.contains(QByteArray(65, ' '))); // indentation stops growing at 32 levels
    EXPECT_TRUE(out.contains(QByteArray(64, ' ') + "<leaf k=\"v\" />\r\n"));

    // The first depth*3 bytes are the million "<n>" tags, so other holds the same chain with
    // <extra/> at the bottom. Merging puts extra beside the leaf, which gives the leaf's parent
    // two children.
    auto other = LoadXmlBytes(xml.first(depth * 3) + "<extra/>");
    doc->MergeFrom(other.get(), "");
    EXPECT_EQ(deepest->Parent()->ChildCount(), 2);
    // Both documents are reset inside the test, so destroying million-level trees is part of what
    // the test checks.
    doc.reset();
    other.reset();
}

TEST(XmlWriter, ValueEncodingAtEveryPosition)
{
    // Each special character, a two-byte and a three-byte UTF-8 character, a line break and a
    // blank at every position of a
    // longer value: the bulk path for plain runs must hand over to the careful one exactly.
    const QString specials[] = {
        "\"", "&", "<", ">", QString(QChar(0xE9)), QString(QChar(0x20AC)), QString(QChar(0x65E5)), "\n", " "};
    const QString plain = QStringLiteral("abcdefghijklmnopqrstu");
    for (const QString &special : specials) {
        for (qsizetype at = 0; at <= plain.size(); ++at) {
            QString value = plain;
            value.insert(at, special);
            TxmlNode doc;
            TxmlNode *e = doc.AddNamedChild("e");
            e->Decode();
            e->SetAttribute("v", value);
            const QByteArray bytes = WriteXml(doc);
            if (special[0] > u' ') { // blanks are written as references at the ends, breaks anywhere
                // For characters above space, the expected bytes come from EncodeEntities followed
                // by ToAnsi. The read-back check below runs for every special, including blanks
                // and line breaks.
                const QByteArray expected = ToAnsi(EncodeEntities(value));
                EXPECT_TRUE(bytes.contains("<e v=\"" + expected + "\" />")) << at;
            }
            EXPECT_EQ(LoadXmlBytes(bytes)->FindChild("e")->Attribute("v"), value) << at;
        }
    }
}
