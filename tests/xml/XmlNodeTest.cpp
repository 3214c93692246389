/*
 * Tests TxmlNode: lookup of children by name and attribute, lazy entity decoding, typed attribute
 * readers and writers, path creation, merging and copying of trees by key, moves of ownership, and
 * the TStrAttrHash attribute table. Loaded documents come back as a root node named "Root" whose
 * children are the top-level nodes, comments included. Most tests build trees with parse and
 * compare them through test::dumpTree or WriteXml.
 */
#include "xml/XmlNode.h"
#include "xml/CodePage.h"
#include "xml/XmlWriter.h"

#include "TestSupport.h"
#include "XmlTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalido;

namespace {

// Takes a view so tests can pass literals, and copies into the QByteArray that LoadXmlBytes takes.
std::unique_ptr<TxmlNode> parse(QByteArrayView xml)
{
    return LoadXmlBytes(xml.toByteArray());
}

} // namespace

TEST(XmlNode, FindChildMatchesNamesWithoutCaseAndNeverComments)
{
    auto doc = parse("<!--note--><Item name=\"a\"/><\xc3\x89t\xc3\x89/><\xce\xa9MEGA/>");
    // An empty name returns the node itself rather than a child.
    EXPECT_EQ(doc->FindChild(""), doc.get());
    ASSERT_NE(doc->FindChild("item"), nullptr);
    EXPECT_EQ(doc->FindChild("item")->Attribute("NAME"), u"a");
    EXPECT_EQ(doc->FindChild("\xc3\xa9t\xc3\xa9"), doc->Child(2)); // "été": every letter folds
    EXPECT_EQ(doc->FindChild("\xcf\x89mega"), doc->Child(3));      // "ωmega"
    // A prefix of a name is not a match.
    EXPECT_EQ(doc->FindChild("\xc3\xa9t"), nullptr);
    // The comment's text equals "note", but comments are never matched by name.
    EXPECT_EQ(doc->FindChild("note"), nullptr);
    EXPECT_TRUE(doc->Child(0)->IsComment);

    // FindNextChild searches after index and sets it to the hit. From -1 it skips the comment at 0
    // and finds child 1; when nothing is found it returns null and leaves index at 1.
    int index = -1;
    EXPECT_EQ(doc->FindNextChild("ITEM", index), doc->Child(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(doc->FindNextChild("ITEM", index), nullptr);
    EXPECT_EQ(index, 1);
    // Child past the end returns null, while a negative index throws; DeleteChild(4) throws even
    // though Child(4) is only null.
    EXPECT_EQ(doc->Child(4), nullptr);
    EXPECT_THROW(doc->Child(-1), EListError);
    EXPECT_THROW(doc->InsertChild(5), EListError);
    EXPECT_THROW(doc->DeleteChild(4), EListError);
}

// Attributes are trimmed and then decoded, while text is decoded and then trimmed, so the same
// "&#32;x" keeps its blank in v but loses it as text.
TEST(XmlNode, TextAndValuesAreDecodedAndTrimmedInThatOrder)
{
    auto doc = parse("<a v=\"&#32;x\" w=\"  a &amp; b  \">&#32;x</a><b>  a &amp; b  </b>");
    TxmlNode *a = doc->FindChild("a");
    EXPECT_EQ(a->Attribute("v"), u" x"); // trimmed before decoding: the blank survives
    EXPECT_EQ(a->Attribute("w"), u"a & b");
    EXPECT_EQ(a->GetText(), "x"); // decoded before trimming: the blank goes
    EXPECT_EQ(doc->FindChild("b")->GetText(), "a & b");
}

// One read decodes every attribute and the text at once. Values set after that are stored as
// given, so the second "a &amp; b" reads back raw.
TEST(XmlNode, DecodingHappensOnceAtTheFirstRead)
{
    TxmlNode node("n");
    node.SetAttribute("a", "a &amp; b");
    node.SetText("x &lt; y");
    EXPECT_FALSE(node.Decoded);
    EXPECT_EQ(node.Attribute("missing"), u""); // any read decodes the whole node
    EXPECT_TRUE(node.Decoded);
    EXPECT_EQ(node.Attribute("a"), u"a & b");
    EXPECT_EQ(node.Text, "x < y");

    node.SetAttribute("a", "a &amp; b");
    node.SetText("x &lt; y");
    EXPECT_EQ(node.Attribute("a"), u"a &amp; b");
    EXPECT_EQ(node.GetText(), "x &lt; y");

    TxmlNode bare;
    EXPECT_EQ(bare.Attribute("a"), u"");
    EXPECT_FALSE(bare.Decoded); // no table, nothing to decode yet
    bare.SetText("  a &amp; b ");
    EXPECT_EQ(bare.AttributesText(), u"");
    EXPECT_FALSE(bare.Decoded); // nothing to show: the text is left alone
    EXPECT_EQ(bare.Text, "  a &amp; b ");
}

// Byte version: the five XML entities and &nbsp; are known, hex uses "&#x" or "&#$", and any code
// point is written as UTF-8.
TEST(XmlNode, DecodeEntities)
{
    const struct
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"a&amp;b&lt;c&gt;d&quot;e", "a&b<c>d\"e"},
        {"x&nbsp;y", "x y"},
        {"&#x41;&#$42;&#67;", "ABC"},
        {"&#233;&#300;z", "\xc3\xa9\xc4\xacz"}, // references of any value, as UTF-8
        {"&#x1F600;", "\xf0\x9f\x98\x80"},
        {"&#61417;&#56553;", "\xe9\xe9"}, // the writer's and the old form of a file-name byte
        {"&#55296;", "\xef\xbf\xbd"},     // any other lone surrogate cannot be held
        {"&#1114112;", "&#1114112;"},     // beyond Unicode
        {"&copy;", "copy;"},              // an unknown "&" is dropped
        {"a&#65b", "aA"},                 // without ";" the reference runs to the end
        {"&#65 x;y", "Ay"},               // the number stops at the blank, the reference at ";"
        {"&#;x", "&#;x"},                 // no number
        {"&#0;x", "&#0;x"},               // no NUL in decoded text
        {"tail&", "tail"},
        {"&amp;amp;", "&amp;"}, // one pass only
    };
    // Each input is printed on failure so the failing row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeEntities(QByteArrayView(c.in)), c.out) << c.in.constData();

    // Values are decoded over UTF-16, the same way.
    EXPECT_EQ(DecodeEntities(u"&#300;&#x3A9;&#128512;"), QString::fromUtf16(u"\u012C\u03A9\U0001F600"));
    // 61417 is 0xEFE9 and 56553 is 0xDCE9; in UTF-16 both give the same lone surrogate code unit
    // 0xDCE9, which a QString can hold.
    EXPECT_EQ(DecodeEntities(u"&#128;&#56553;&#xEFE9;"), QString::fromUtf16(u"\u0080\xDCE9\xDCE9"));
    // A number too large for any code point is left as written.
    EXPECT_EQ(DecodeEntities(u"&#9999999999;"), u"&#9999999999;");
}

TEST(XmlNode, EncodeAndStripAmpersands)
{
    // Only double quote, "<", ">" and "&" are escaped; the apostrophe and non-ASCII pass through.
    // The next line shows that output stops at an embedded NUL.
    EXPECT_EQ(EncodeEntities(u"a\"b<c>&d'\u00e9"), u"a&quot;b&lt;c&gt;&amp;d'\u00e9");
    EXPECT_EQ(EncodeEntities(QStringView(u"ab\0cd", 5)), u"ab");
    const struct
    {
        const char16_t *in;
        const char16_t *out;
    } strip[] = {{u"&Next", u"Next"}, {u"a&&b", u"a&b"}, {u"&&&x", u"&x"}, {u"end&", u"end"}, {u"", u""}};
    for (const auto &c : strip)
        EXPECT_EQ(StripAmpersands(c.in), QString::fromUtf16(c.out));
}

TEST(XmlNode, IntegerAttribute)
{
    // The reader itself is util's ParseInteger (its table of rows is there); what is not a
    // number reads as 0.
    TxmlNode node;
    // "$" marks hex; FFFFFFFF read into a 32-bit int gives -1.
    node.SetAttribute("n", "$FFFFFFFF");
    EXPECT_EQ(node.AttributeAsInteger("n"), -1);
    node.SetAttribute("n", "12a");
    // A value with trailing non-digits, or a missing attribute, reads as 0.
    EXPECT_EQ(node.AttributeAsInteger("n"), 0);
    EXPECT_EQ(node.AttributeAsInteger("missing"), 0);
}

TEST(XmlNode, SetAttribute)
{
    // Items are split on "," and ";", and bit i stands for item i, so 0b101 is Photo and Cd.
    const QString items = "Photo,Music;Cd";
    TxmlNode node;
    node.SetAttributeAsSet("s", items, 0b101);
    EXPECT_EQ(node.Attribute("s"), u"[Photo,Cd]");
    node.SetAttributeAsSet("e", items, 0);
    EXPECT_EQ(node.Attribute("e"), u"[]");

    const struct
    {
        const char *value;
        quint64 set;
    } reads[] = {
        {"[Photo,Cd]", 0b101},
        {"{Cd, Photo}", 0b101},
        {"(music)", 0b010},
        {"Photo;;Other Cd", 0b101},
        {"[]", 0},
        {"[Photo", 0b001},
    };
    for (const auto &r : reads) {
        node.SetAttribute("s", QString::fromLatin1(r.value));
        EXPECT_EQ(node.AttributeAsSet("s", items, 0xFF), r.set) << r.value;
    }
    // An absent or empty attribute returns the default passed in, here 0xFF.
    EXPECT_EQ(node.AttributeAsSet("absent", items, 0xFF), 0xFFu);
    node.SetAttribute("s", "");
    EXPECT_EQ(node.AttributeAsSet("s", items, 0xFF), 0xFFu);

    // Item 63 is the last one a set can hold.
    QStringList many;
    // 70 items with all bits set: a quint64 holds 64 bits, so only i0..i63 are written, and
    // reading them back sets all 64 bits.
    for (int i = 0; i < 70; ++i)
        many << QStringLiteral("i%1").arg(i);
    node.SetAttributeAsSet("big", many.join(u','), ~quint64(0));
    EXPECT_TRUE(node.Attribute("big").endsWith(u"i63]"));
    EXPECT_EQ(node.AttributeAsSet("big", many.join(u','), 0), ~quint64(0));
}

TEST(XmlNode, IndexAttributeReaderCountsEmptyItemsWriterSkipsThem)
{
    TxmlNode node;
    // The writer counts only non-empty items, so index 1 of a,b,c writes "b". The reader counts
    // the empty item as well, so "b" reads as 2.
    node.SetAttributeAsIndex("i", "a,,b;c", 1);
    EXPECT_EQ(node.Attribute("i"), u"b");
    EXPECT_EQ(node.AttributeAsIndex("i", "a,,b;c", -1), 2);
    // An index out of range, or -1, writes an empty value.
    node.SetAttributeAsIndex("i", "a,b", 5);
    EXPECT_EQ(node.Attribute("i"), u"");
    node.SetAttributeAsIndex("i", "a,b", -1);
    EXPECT_EQ(node.Attribute("i"), u"");
    node.SetAttribute("i", "B");
    // The reader matches item names without case; an unknown name gives the default.
    EXPECT_EQ(node.AttributeAsIndex("i", "a,b", -1), 1);
    node.SetAttribute("i", "z");
    EXPECT_EQ(node.AttributeAsIndex("i", "a,b", -1), -1);
}

TEST(XmlNode, DateTimeAttribute)
{
    TxmlNode node;
    // A date alone is written as MMddyy, so 7 March 2024 gives "030724". A time on ZeroDate is
    // written alone as HH:mm:ss, and both together are joined by a blank.
    node.SetAttributeAsDateTime("d", QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_EQ(node.Attribute("d"), u"030724");
    node.SetAttributeAsDateTime("t", QDateTime(TxmlNode::ZeroDate(), QTime(9, 5, 3)));
    EXPECT_EQ(node.Attribute("t"), u"09:05:03");
    node.SetAttributeAsDateTime("dt", QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(node.Attribute("dt"), u"123119 23:59:58");

    EXPECT_EQ(node.AttributeAsDateTime("d"), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_EQ(node.AttributeAsDateTime("t"), QDateTime(TxmlNode::ZeroDate(), QTime(9, 5, 3)));
    EXPECT_EQ(node.AttributeAsDateTime("dt"), QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58)));

    // Nonsense falls back without failing: a time to midnight, a date to today.
    node.SetAttribute("bad", "25:61:00");
    // The hour 25 cannot be read, so the reader gives midnight on ZeroDate.
    EXPECT_EQ(node.AttributeAsDateTime("bad"), QDateTime(TxmlNode::ZeroDate(), QTime(0, 0)));
    node.SetAttribute("bad", "133224");
    // Month 13 falls back to today; the date before and after the read are both accepted in case
    // midnight passes between them.
    const QDate before = QDate::currentDate();
    const QDate read = node.AttributeAsDateTime("bad").date();
    EXPECT_TRUE(read == before || read == QDate::currentDate());
    node.SetAttribute("short", "7");
    EXPECT_EQ(node.AttributeAsDateTime("short").time(), QTime(0, 0));
}

TEST(XmlNode, ForcePathAndPath)
{
    auto doc = parse("<settings><window/></settings>");
    // Path joins node names from the root with backslashes.
    EXPECT_EQ(doc->FindChild("settings")->FindChild("window")->Path(), "Root\\settings\\window");

    // Empty segments from leading, doubled or trailing backslashes are ignored, and missing nodes
    // a and b are created.
    TxmlNode *b = doc->ForcePath("\\a\\\\b\\");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Name, "b");
    EXPECT_EQ(b->Parent()->Name, "a");
    EXPECT_EQ(b->Parent()->Parent(), doc.get());
    // Segments match existing children without case, so nothing new is created and the root keeps
    // settings and a.
    EXPECT_EQ(doc->ForcePath("A\\B"), b); // found again, not created
    EXPECT_EQ(doc->ChildCount(), 2);
    // A path with no segments gives null.
    EXPECT_EQ(doc->ForcePath(""), nullptr);
    EXPECT_EQ(doc->ForcePath("\\\\"), nullptr);
    EXPECT_EQ(doc->ForcePath("settings\\window"), doc->FindChild("settings")->Child(0));
}

TEST(XmlNode, AttributeSearchesIgnoreAcceleratorsAndAsciiCase)
{
    auto doc =
        parse("<m><item caption=\"&amp;Open\"/><item/><Item caption=\"Save &amp;As\">"
              "<sub caption=\"deep\"/></Item><other caption=\"x\"><item caption=\"deep\"/></other></m>");
    TxmlNode *m = doc->FindChild("m");
    // Names and values are compared with "&" removed and ASCII case ignored, so "&Open" matches
    // "open".
    EXPECT_EQ(m->FindChildByAttribute("item", "caption", "open"), m->Child(0));
    EXPECT_EQ(m->FindChildByAttribute("ITEM", "Caption", "save as"), m->Child(2));
    // An empty value matches a child that lacks the attribute; child 0 has a caption and is passed
    // over.
    EXPECT_EQ(m->FindChildByAttribute("item", "caption", ""), m->Child(1)); // the one without it
    // An empty name here matches any element name, unlike FindChildByAttributes below.
    EXPECT_EQ(m->FindChildByAttribute("", "caption", "x"), m->Child(3));
    // Only direct children are searched, so the deep captions are not found.
    EXPECT_EQ(m->FindChildByAttribute("item", "caption", "deep"), nullptr);

    // Each entry is "attribute=value", and the "&" in the query is stripped as well.
    EXPECT_EQ(m->FindChildByAttributes("item", {"caption=&Save As"}), m->Child(2));
    EXPECT_EQ(m->FindChildByAttributes("item", {}), m->Child(0));
    EXPECT_EQ(m->FindChildByAttributes("item", {"caption=x"}), nullptr);
    EXPECT_EQ(m->FindChildByAttributes("", {}), nullptr); // empty name: unnamed children only

    // Below the first child before the second: the hit under Item wins over the one under other.
    TxmlNode *hit = m->FindDescendantByAttribute("", "caption", "deep");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Name, "sub");
    EXPECT_EQ(m->FindDescendantByAttribute("item", "caption", "deep"), m->Child(3)->Child(0));
    EXPECT_EQ(m->FindDescendantByAttribute("m", "caption", ""), nullptr); // never the node itself
}

TEST(XmlNode, MergeFromWithKeyAttribute)
{
    auto target = parse("<list><item Name=\"a\" v=\"1\"><x/></item><item Name=\"b\"/></list>");
    auto source = parse("<list><item name=\"A\" v=\"2\"><x/><y/></item><item Name=\"c\"/></list><new/>");
    // A source child matches a target child with the same name and an equal key value, both
    // compared without case. Matched children merge recursively; unmatched ones are moved into the
    // target.
    target->MergeFrom(source.get(), "Name");

    TxmlNode *list = target->FindChild("list");
    ASSERT_EQ(list->ChildCount(), 3);
    TxmlNode *a = list->Child(0);
    // The new child y was moved in under the matched item, after its own x.
    EXPECT_EQ(a->Attribute("v"), u"1"); // matched nodes keep their own values
    ASSERT_EQ(a->ChildCount(), 2);
    EXPECT_EQ(a->Child(1)->Name, "y");
    EXPECT_EQ(list->Child(2)->Attribute("Name"), u"c");
    EXPECT_EQ(list->Child(2)->Parent(), list);
    EXPECT_NE(target->FindChild("new"), nullptr);

    // The source keeps only what had a match.
    TxmlNode *left = source->FindChild("list");
    ASSERT_EQ(source->ChildCount(), 1);
    ASSERT_EQ(left->ChildCount(), 1);
    EXPECT_EQ(left->Child(0)->ChildCount(), 1);
    EXPECT_EQ(left->Child(0)->Child(0)->Name, "x");

    // Without a key every attribute must agree.
    auto t2 = parse("<p a=\"1\" b=\"2\"/>");
    auto s2 = parse("<p B=\"2\" a=\"1\"><c/></p><p a=\"1\"/>");
    t2->MergeFrom(s2.get(), "");
    EXPECT_EQ(t2->ChildCount(), 2);
    EXPECT_EQ(t2->Child(0)->ChildCount(), 1);
}

TEST(XmlNode, MergeFileAndLoadFromFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("more.xml");
    test::writeFile(path, "<cfg><opt id=\"1\"/></cfg>");
    auto doc = parse("<cfg><opt id=\"0\"/></cfg>");
    // MergeFile loads the file and merges it with the key; a missing file changes nothing.
    doc->MergeFile(path, "id");
    EXPECT_EQ(doc->FindChild("cfg")->ChildCount(), 2);
    doc->MergeFile(tmp.filePath("missing.xml"), "id");
    EXPECT_EQ(doc->ChildCount(), 1);

    TxmlNode target("keep");
    target.SetText("own");
    target.SetAttribute("x", "1");
    target.AddNamedChild("old");
    // A missing file leaves the children alone. A file that loads replaces the children only and
    // keeps the node's name, text and attributes.
    target.LoadFromFile(tmp.filePath("missing.xml"));
    EXPECT_EQ(target.ChildCount(), 1);
    target.LoadFromFile(path);
    EXPECT_EQ(target.Name, "keep");
    EXPECT_EQ(target.GetText(), "own");
    EXPECT_EQ(target.Attribute("x"), u"1");
    ASSERT_EQ(target.ChildCount(), 1);
    EXPECT_EQ(target.Child(0)->Name, "cfg");

    // A missing file gives an empty root, but a folder throws.
    EXPECT_EQ(LoadXmlFile(tmp.filePath("missing.xml"))->ChildCount(), 0);
    EXPECT_THROW(LoadXmlFile(tmp.path()), EFileStreamError); // a folder cannot be read
}

TEST(XmlNode, CopyByNameMatchesOnTheNameAttribute)
{
    auto target = parse("<page Name=\"p1\" a=\"old\">old text<note raw=\"&amp;\"/></page>");
    auto source = parse("<page Name=\"P1\" a=\"new &amp; shiny\">new<note>n</note><field Name=\"g\"/></page>"
                        "<page Name=\"p2\"/>");
    // Matching uses the Name attribute without case. The target takes the source's attributes,
    // Name included, its text and its children, and unmatched source nodes such as field g and
    // page p2 are copied in.
    target->CopyByName(source.get(), false);
    ASSERT_EQ(target->ChildCount(), 2);
    TxmlNode *p1 = target->Child(0);
    EXPECT_EQ(p1->Attribute("a"), u"new & shiny");
    EXPECT_EQ(p1->Attribute("Name"), u"P1");
    EXPECT_EQ(p1->GetText(), "new");
    ASSERT_EQ(p1->ChildCount(), 2);
    EXPECT_EQ(p1->Child(0)->GetText(), "n");
    EXPECT_EQ(p1->Child(0)->Attribute("raw"), u"&"); // its own values still read decoded
    EXPECT_EQ(p1->Child(1)->Attribute("Name"), u"g");
    EXPECT_EQ(source->Child(0)->ChildCount(), 2); // the source is left as it was

    TxmlNode root;
    // With the flag true the node passed in, not only its children, ends up under root.
    root.CopyByName(source->Child(1), true);
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Child(0)->Name, "page");
}

TEST(XmlNode, MergeAndCopyFindTheSameSiblingsAsTheSearches)
{
    // The sibling indexes must pick what FindSameChild and FindChildByAttribute pick: the first
    // match, names and values compared without "&" and ASCII case.
    const struct
    {
        const char *target;
        const char *source;
        const char *key;
        const char *merged;
    } merges[] = {
        {"<i Name=\"&amp;A\"/><i Name=\"a\"/>", "<I name=\"A\"><x/></I>", "Name", "i[Name=&A]{x},i[Name=a]"},
        {"<i/><i Name=\"\"/>", "<i><x/></i><i Name=\"\"><y/></i>", "Name", "i{x,y},i[Name=]"},
        {"<i Name=\"\"/><i/>", "<i><x/></i>", "Name", "i[Name=]{x},i"},
        // Without a key: a table with no attributes is not the same as none; repeats count.
        {"<p/><p a=\"1\" a=\"1\"/>", "<p a=\"1\" b=\"2\"><x/></p><p><y/></p>", "", "p{y},p[a=1 a=1]{x}"},
        {"<p b=\"2\" a=\"1\"/>", "<p a=\"1\" b=\"2\" c=\"3\"><x/></p><p A=\"1\" B=\"2\"><y/></p>", "",
         "p[b=2 a=1]{y},p[a=1 b=2 c=3]{x}"},
    };
    // In the first row "&A" and "A" match after stripping, so x joins the first i and not the
    // later exact "a".
    for (const auto &m : merges) {
        auto target = parse(m.target);
        auto source = parse(m.source);
        target->MergeFrom(source.get(), m.key);
        EXPECT_EQ(test::dumpTree(*target), m.merged) << m.target << " + " << m.source;
    }

    auto copied = parse("<f Name=\"x\"/><g Name=\"Y\"/>");
    auto from = parse("<g Name=\"&amp;y\" v=\"1\"/><n Name=\"x\" v=\"2\"/><h Name=\"x\"/>");
    // The nameless source matches f through its key x, so f gets v=2. "&y" matches Y; h has no
    // namesake and is appended.
    from->Child(1)->Name.clear(); // a nameless node is copied onto any child with its key
    copied->CopyByName(from.get(), false);
    EXPECT_EQ(test::dumpTree(*copied), "f[Name=x v=2],g[Name=&y v=1],h[Name=x]");
}

TEST(XmlNode, MergeAndCopyWithAHundredThousandSiblings)
{
    // Each source child is looked up among siblings by an index, not by a pass over all of them.
    const int n = 100000;
    QByteArray evens = "<list>", all = "<list>";
    for (int i = 0; i < n; ++i) {
        const QByteArray item = "<item Name=\"i" + QByteArray::number(i) + "\"/>";
        if (i % 2 == 0)
            evens += item;
        all += item;
    }
    evens += "</list>";
    all += "</list>";

    // The target holds the even items. They are matched in place, and the 50000 odd ones are
    // appended in source order, so index n/2-1 is i99998, index n/2 is i1 and the last is i99999.
    auto target = LoadXmlBytes(evens);
    auto source = LoadXmlBytes(all);
    target->MergeFrom(source.get(), "Name");
    TxmlNode *list = target->FindChild("list");
    ASSERT_EQ(list->ChildCount(), n);
    EXPECT_EQ(list->Child(n / 2 - 1)->Attribute("Name"), QStringLiteral("i%1").arg(n - 2));
    EXPECT_EQ(list->Child(n / 2)->Attribute("Name"), u"i1"); // unmatched ones follow in order
    EXPECT_EQ(list->Child(n - 1)->Attribute("Name"), QStringLiteral("i%1").arg(n - 1));
    EXPECT_EQ(source->FindChild("list")->ChildCount(), n / 2); // the source keeps the matched ones

    TxmlNode copy;
    auto fresh = LoadXmlBytes(all);
    copy.CopyByName(fresh.get(), false);
    // The second copy finds every child again, so nothing is added and the output equals the
    // source.
    copy.CopyByName(fresh.get(), false); // a second copy finds every child again
    ASSERT_EQ(copy.ChildCount(), 1);
    EXPECT_EQ(copy.Child(0)->ChildCount(), n);
    EXPECT_EQ(WriteXml(copy), WriteXml(*fresh));
}

TEST(XmlNode, OwnershipAcrossSetParentAndDeletion)
{
    auto doc = parse("<a><b><c/></b></a><d/>");
    TxmlNode *a = doc->FindChild("a");
    TxmlNode *b = a->FindChild("b");
    TxmlNode *d = doc->FindChild("d");

    // Setting the current parent returns null and changes nothing.
    EXPECT_EQ(b->SetParent(a), nullptr); // already there: nothing
    EXPECT_EQ(a->ChildCount(), 1);
    b->SetParent(d);
    EXPECT_EQ(a->ChildCount(), 0);
    EXPECT_EQ(d->Child(0), b);
    EXPECT_EQ(b->Parent(), d);
    // Moving d under c, which is b's child and so below d, throws.
    EXPECT_THROW(d->SetParent(b->FindChild("c")), EListError); // never below itself

    // Detaching returns ownership as a unique_ptr, so b outlives the reset of doc.
    std::unique_ptr<TxmlNode> kept = b->SetParent(nullptr);
    ASSERT_EQ(kept.get(), b);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(d->ChildCount(), 0);
    doc.reset();
    EXPECT_EQ(kept->FindChild("c")->Name, "c"); // survives its former document

    TxmlNode root;
    root.AppendChild(std::move(kept));
    root.AddNamedChild("x");
    root.InsertChild(0)->Name = "first";
    EXPECT_EQ(root.Child(0)->Name, "first");
    // The name is matched without case, so b is deleted and root keeps "first" and x.
    root.DeleteChildByName("B");
    EXPECT_EQ(root.ChildCount(), 2);
    root.RemoveChild(root.Child(1));
    // A node that is not a child is ignored.
    root.RemoveChild(&root); // not a child: nothing
    EXPECT_EQ(root.ChildCount(), 1);
    root.Child(0)->Delete();
    EXPECT_EQ(root.ChildCount(), 0);
}

TEST(XmlNode, AttributeTableGrowthAndDuplicates)
{
    TStrAttrHash table;
    // Capacity grows from 4 in steps of 4 up to 12, then to 28, then by 16.
    const int capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 28, 28, 28, 28, 28};
    for (int i = 0; i < int(std::size(capacities)); ++i) {
        table.Add(QByteArray("n") + QByteArray::number(i), QString::number(i));
        EXPECT_EQ(table.Capacity(), capacities[i]) << i;
    }
    // Adding "N1" again appends a second entry. IndexOf, Value and SetValue reach the first one,
    // without case, and the duplicate stays last.
    table.Add("N1", "dup");
    EXPECT_EQ(table.IndexOf("n1"), 1);
    EXPECT_EQ(table.Value("N1"), u"1");
    table.SetValue("n1", "one");
    EXPECT_EQ(table.Item(1).Value, u"one");
    EXPECT_EQ(table.Item(table.Count() - 1).Value, u"dup");

    TStrAttrHash copy;
    copy.Assign(table);
    EXPECT_EQ(copy.Count(), table.Count());
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    // Clear empties the table but keeps its capacity.
    EXPECT_EQ(table.Capacity(), 28);
    EXPECT_EQ(table.IndexOf("n1"), -1);

    for (int i = 0; i < 95; ++i)
        table.Add("x", "");
    // 28 grows to 44, 60 and 76; past 64 it grows by a quarter, so 76+19=95 and then 95+23=118.
    EXPECT_EQ(table.Capacity(), 95); // 28 + 16 + 16 + 16, then a quarter above 64
    table.Add("y", "");
    EXPECT_EQ(table.Capacity(), 118);
}

TEST(XmlNode, AttributesText)
{
    auto doc = parse("<a x=\"1 &amp; 2\" y='q'/>");
    // Values are shown as stored, still encoded, and in double quotes; a single-quoted value keeps
    // its quotes as part of the value.
    EXPECT_EQ(doc->Child(0)->AttributesText(), u"x=\"1 &amp; 2\" y=\"'q'\"");
    TxmlNode bare;
    EXPECT_EQ(bare.AttributesText(), u"");
}
