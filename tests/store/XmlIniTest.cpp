/*
 * Tests the XML settings store made by NewXMLIni. Keys are element paths separated by backslashes,
 * values are attributes of the current key's element, and string lists are child Item elements.
 * Fixture builds a store over a file in a temporary folder, and saved() calls UpdateFile and
 * returns the bytes, so the expected texts show the save format: the fixed header, two-space
 * indents, CRLF line ends and " />" for empty elements. OpenKey, SeekKey, OpenKeyByAttributes and
 * RenewKey move a current node, value operations act on that node, and failures raise
 * EXMLIniFailure. The last test runs RememberProject and SavedProjects over the same store.
 */
#include "store/XmlIni.h"
#include "store/ProjectList.h"
#include "util/FsName.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kalido;
using kalido::test::readFile;
using kalido::test::writeFile;

namespace {

// Every saved file begins with these two CRLF-ended lines, and each expected output appends the
// body after them.
const QByteArray Header = "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n";

// A store on a file holding Body (written as is) in a fresh temporary folder.
struct Fixture
{
    // The default body is a null QByteArray, so no file is written and the store starts on a
    // missing file; a non-null empty body would write an empty file.
    explicit Fixture(const QByteArray &body = {})
    {
        file = dir.path() + "/settings.xml";
        if (!body.isNull())
            writeFile(file, body);
        // The file exists before NewXMLIni runs, so the store reads it at creation.
        ini = NewXMLIni(file);
    }
    // The bytes a save writes now.
    QByteArray saved()
    {
        // Checking the result here makes a failed save show up in whichever test called saved().
        EXPECT_TRUE(ini->UpdateFile());
        return readFile(file);
    }
    QString keyPath()
    {
        auto key = ini->GetCurrentNode();
        return key ? key->Path() : QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    QString file;
    std::shared_ptr<IXMLIni> ini;
};

// Runs F and returns the message of the failure it raised; empty when it did not fail.
QString failureOf(const std::function<void()> &f)
{
    // Only EXMLIniFailure is caught; any other exception ends the test.
    try {
        f();
    } catch (const EXMLIniFailure &e) {
        return e.message();
    }
    return {};
}

} // namespace

// A missing file and missing parent folders are not an error at creation. OpenKey without create
// fails and leaves no current key; with create it adds the element, and UpdateFile creates the
// folders and writes the file.
TEST(XmlIni, NewStoreOnMissingFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/Orvane/kalido/desktop.xml";
    auto ini = NewXMLIni(file);
    EXPECT_EQ(ini->GetFileName(), file);
    EXPECT_FALSE(ini->GetReadOnly());
    EXPECT_FALSE(ini->OpenKey("projects", false));
    EXPECT_EQ(ini->GetCurrentNode(), nullptr);
    EXPECT_TRUE(ini->OpenKey("projects", true));
    ASSERT_TRUE(ini->UpdateFile());
    EXPECT_EQ(readFile(file), Header + "  <projects />\r\n");
}

TEST(XmlIni, ValueOperationsNeedAWritableKey)
{
    Fixture f;
    // Each of these fails unless the current key is an element: at the document node as well as
    // with no key at all.
    const std::function<void()> ops[] = {
        [&] { f.ini->WriteString("a", "b"); },
        [&] { f.ini->ReadString("a"); },
        [&] { f.ini->WriteInteger("a", 1); },
        [&] { f.ini->ReadInteger("a"); },
        [&] { f.ini->WriteBool("a", true); },
        [&] { f.ini->ReadBool("a"); },
        [&] { f.ini->WriteRect("a", {}); },
        [&] { f.ini->ReadRect("a"); },
        [&] { f.ini->WritePoint("a", {}); },
        [&] { f.ini->ReadPoint("a"); },
        [&] { f.ini->WriteIndex("a", "x,y", 0); },
        [&] { f.ini->EraseKey(); },
        [&] { f.ini->DeleteKey(); },
    };
    // Right after creation the document itself is the current key; after a failed OpenKey none is.
    for (bool afterFailedOpen : {false, true}) {
        // The same store is reused, so the second round starts from the state the failed OpenKey
        // left.
        if (afterFailedOpen) {
            EXPECT_FALSE(f.ini->OpenKey("missing", false));
        }
        for (size_t i = 0; i < std::size(ops); ++i)
            EXPECT_EQ(failureOf(ops[i]), "Unexpected failure in the settings store")
                << "operation " << i << (afterFailedOpen ? " with no key" : " at the document");
    }
    EXPECT_EQ(failureOf([&] { f.ini->Reserved1(); }), "Unexpected failure in the settings store");
    EXPECT_EQ(failureOf([&] { f.ini->Reserved2(); }), "Unexpected failure in the settings store");
    // Lists may live below the document.
    f.ini->OpenKey("", false);
    // Opening "" returns to the document. A list may be written there, unlike an attribute value,
    // and the document reports 0 values.
    f.ini->WriteStrings("recent", "x");
    EXPECT_EQ(f.ini->ReadStrings("recent"), "x");
    EXPECT_EQ(f.ini->ValueCount(), 0);
}

TEST(XmlIni, KeyPaths)
{
    // Three item siblings with other elements between them serve the index cases.
    Fixture f("<doc><item n=\"1\"/><a><b/></a><item n=\"2\"/><x/><item n=\"3\"/></doc>");
    // Each step runs an operation, then compares its result and the current key path. A leading
    // backslash makes a path relative to the current key; otherwise it starts at Root. Empty
    // segments from doubled or trailing backslashes are skipped, and "\\" alone stays put. SeekKey
    // stops at the deepest existing element and returns false if the path went further; "" takes
    // it to Root. Names match ignoring case, and a failed OpenKey leaves no current key.
    struct Step
    {
        std::function<bool()> op;
        bool result;
        const char *key;
    } steps[] = {
        {[&] { return f.ini->OpenKey("doc\\a\\b", false); }, true, "Root\\doc\\a\\b"},
        {[&] { return f.ini->OpenKey("\\c\\\\d\\", true); }, true, "Root\\doc\\a\\b\\c\\d"},
        {[&] { return f.ini->OpenKey("\\", false); }, true, "Root\\doc\\a\\b\\c\\d"},
        {[&] { return f.ini->SeekKey("doc\\a\\x\\y"); }, false, "Root\\doc\\a"},
        {[&] { return f.ini->SeekKey("\\b\\c"); }, true, "Root\\doc\\a\\b\\c"},
        {[&] { return f.ini->SeekKey(""); }, true, "Root"},
        {[&] { return f.ini->OpenKey("doc\\item", false, 0); }, true, "Root\\doc\\item"},
        {[&] { return f.ini->OpenKey("DOC\\ITEM", false, 2); }, true, "Root\\doc\\item"},
        {[&] { return f.ini->OpenKey("doc\\item", false, 4); }, false, "<none>"},
        {[&] { return f.ini->OpenKey("doc\\nothing\\item", false); }, false, "<none>"},
        {[&] { return f.ini->OpenKey("", false); }, true, "Root"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(steps[i].op(), steps[i].result) << "step " << i;
        EXPECT_EQ(f.keyPath(), steps[i].key) << "step " << i;
    }
    // Index picks the first match after that child position: 0 skips the first item, 2 skips two.
    f.ini->OpenKey("doc\\item", false, 0);
    EXPECT_EQ(f.ini->ReadString("n"), "2");
    f.ini->OpenKey("doc\\item", false, 2);
    EXPECT_EQ(f.ini->ReadString("n"), "3");
    // SeekKey never creates.
    EXPECT_EQ(f.saved(), Header +
                             "  <doc>\r\n    <item n=\"1\" />\r\n    <a>\r\n      <b>\r\n        <c>\r\n"
                             "          <d />\r\n        </c>\r\n      </b>\r\n    </a>\r\n"
                             "    <item n=\"2\" />\r\n    <x />\r\n    <item n=\"3\" />\r\n  </doc>\r\n");
}

// Attributes are given as name=value lines separated by CRLF, and every pair must match. The first
// matching element in document order wins, so "path=b" alone finds kind x. No match leaves no
// current key.
TEST(XmlIni, OpenKeyByAttributes)
{
    Fixture f("<projects><project path=\"a\" kind=\"x\"/><project path=\"b\" kind=\"x\"/>"
              "<project path=\"b\" kind=\"y\"/></projects>");
    ASSERT_TRUE(f.ini->OpenKeyByAttributes("projects\\project", "path=b\r\nkind=y", false));
    EXPECT_EQ(f.ini->GetCurrentNode()->Attribute("kind"), "y");
    ASSERT_TRUE(f.ini->OpenKeyByAttributes("projects\\project", "path=b", false));
    EXPECT_EQ(f.ini->GetCurrentNode()->Attribute("kind"), "x");
    EXPECT_FALSE(f.ini->OpenKeyByAttributes("projects\\project", "path=c", false));
    EXPECT_EQ(f.ini->GetCurrentNode(), nullptr);

    // Created keys get the first pair only; missing parents are created too.
    ASSERT_TRUE(f.ini->OpenKeyByAttributes("projects\\project", "path=c\r\nkind=z", true));
    // The created element gets name="n": the value stops at the second "=", as the saved bytes
    // show.
    ASSERT_TRUE(f.ini->OpenKeyByAttributes("recent\\list\\entry", "name=n=1", true));
    EXPECT_EQ(f.keyPath(), "Root\\recent\\list\\entry");
    // A relative path creates below the key it started from.
    ASSERT_TRUE(f.ini->OpenKey("recent", false));
    ASSERT_TRUE(f.ini->OpenKeyByAttributes("\\more\\entry", "name=2", true));
    EXPECT_EQ(f.keyPath(), "Root\\recent\\more\\entry");
    // The created project keeps only path="c"; the kind pair is dropped.
    EXPECT_EQ(f.saved(),
              Header + "  <projects>\r\n    <project path=\"a\" kind=\"x\" />\r\n"
                       "    <project path=\"b\" kind=\"x\" />\r\n    <project path=\"b\" kind=\"y\" />\r\n"
                       "    <project path=\"c\" />\r\n  </projects>\r\n  <recent>\r\n    <list>\r\n"
                       "      <entry name=\"n\" />\r\n    </list>\r\n    <more>\r\n"
                       "      <entry name=\"2\" />\r\n    </more>\r\n  </recent>\r\n");
}

TEST(XmlIni, TypedValues)
{
    Fixture f(
        "<k t1=\"TRUE\" t2=\"1\" t3=\"yes\" t4=\"true1\" e=\"\" i1=\"12\" i2=\" -7\" i3=\"$1F\" i4=\"0x10\""
        " i5=\"12a\" i6=\"99999999999\" i7=\"$FFFFFFFF\" r1=\"(5, 6, 7, 8)\" r2=\"5,6\" r3=\"x,2,3,4\" "
        "r4=\"{1,2,3}\""
        " r5=\"[1,2,3,4,5]\" p1=\"[10,20]\" p2=\"[a,5]\" p3=\"7\"/>");
    ASSERT_TRUE(f.ini->OpenKey("k", false));
    // "TRUE" and "1" read as true. Any other non-empty text, such as "yes" or "true1", reads as
    // false even when the default is true. Empty and missing attributes both give the default.
    struct BoolCase
    {
        const char *name;
        bool def, result;
    } bools[] = {
        {"t1", false, true}, {"t2", false, true},    {"t3", true, false},      {"t4", true, false},
        {"e", true, true},   {"absent", true, true}, {"absent", false, false},
    };
    for (const auto &c : bools)
        EXPECT_EQ(f.ini->ReadBool(c.name, c.def), c.result) << c.name;

    // Leading spaces are allowed, and "$" or "0x" introduces hex. Trailing junk ("12a") and values
    // beyond int ("99999999999") give the default 5. "$FFFFFFFF" reads as -1, its 32 bits taken as
    // signed.
    struct IntCase
    {
        const char *name;
        int result;
    } ints[] = {{"i1", 12}, {"i2", -7}, {"i3", 31}, {"i4", 16},   {"i5", 5},
                {"i6", 5},  {"i7", -1}, {"e", 5},   {"absent", 5}};
    for (const auto &c : ints)
        EXPECT_EQ(f.ini->ReadInteger(c.name, 5), c.result) << c.name;

    // Parentheses, braces or brackets around the numbers are accepted. An unreadable number keeps
    // that field's default, so "x,2,3,4" gives {-1,2,3,4}. Lists of other lengths keep only the
    // leading numbers listed in the cases.
    const IniRect d{-1, -2, -3, -4};
    struct RectCase
    {
        const char *name;
        IniRect result;
    } rects[] = {
        {"r1", {5, 6, 7, 8}},   {"r2", {5, -2, -3, -4}}, {"r3", {-1, 2, 3, 4}},
        {"r4", {1, 2, -3, -4}}, {"r5", {1, 2, 3, -4}},   {"absent", d},
    };
    for (const auto &c : rects)
        EXPECT_EQ(f.ini->ReadRect(c.name, d), c.result) << c.name;

    // "[a,5]" keeps the default x, and a single number sets x while y keeps its default.
    struct PointCase
    {
        const char *name;
        QPoint result;
    } points[] = {{"p1", {10, 20}}, {"p2", {-1, 5}}, {"p3", {7, -2}}, {"absent", {-1, -2}}};
    for (const auto &c : points)
        EXPECT_EQ(f.ini->ReadPoint(c.name, {-1, -2}), c.result) << c.name;

    // An empty attribute counts as missing for ReadString, and a missing index returns the given
    // default.
    EXPECT_EQ(f.ini->ReadString("absent", "dflt"), "dflt");
    EXPECT_EQ(f.ini->ReadString("e", "dflt"), "dflt");
    EXPECT_EQ(f.ini->ReadIndex("absent", "Photo,Music", 1), 1);

    // Without a leading backslash, "w" is created at the top level, beside "k".
    ASSERT_TRUE(f.ini->OpenKey("w", true));
    f.ini->WriteBool("b", true);
    f.ini->WriteBool("c", false);
    f.ini->WriteInteger("i", -42);
    f.ini->WriteRect("r", {1, 2, 3, 4});
    f.ini->WritePoint("p", {10, 20});
    // The names are split at commas and semicolons, so index 2 of "Photo,Music;Cd" is "Cd". The
    // name is stored, and ReadIndex maps it back to 2.
    f.ini->WriteIndex("x", "Photo,Music;Cd", 2);
    f.ini->WriteString("s", "one");
    // Attribute names ignore case, so "S" overwrites "s": 7 values, saved as s="two". Booleans are
    // saved as True or False, and rects and points in brackets.
    f.ini->WriteString("S", "two");
    EXPECT_EQ(f.ini->ValueCount(), 7);
    EXPECT_EQ(f.ini->ReadIndex("x", "Photo,Music;Cd", 0), 2);
    EXPECT_TRUE(
        f.saved().endsWith("  <w b=\"True\" c=\"False\" i=\"-42\" r=\"[1,2,3,4]\" p=\"[10,20]\" x=\"Cd\""
                           " s=\"two\" />\r\n"));
}

TEST(XmlIni, StringLists)
{
    Fixture f;
    ASSERT_TRUE(f.ini->OpenKey("k", true));
    // CRLF, LF and CR all end a line. With a limit of 2, the first three lines are kept.
    f.ini->WriteStrings("recent", "one\r\ntwo\nthree\rfour\r\nfive\r\n", 2);
    EXPECT_EQ(f.ini->ReadStrings("recent"), "one\r\ntwo\r\nthree");
    f.ini->WriteStrings("all", "\r\n a & b \r\n<c>\r\n\r\n", 0);
    // List names ignore case. Reading skips the empty items and drops the leading space but keeps
    // the trailing one.
    EXPECT_EQ(f.ini->ReadStrings("ALL"), "a & b \r\n<c>");
    EXPECT_EQ(f.ini->ReadStrings("none"), "");
    EXPECT_EQ(f.saved(), Header +
                             "  <k>\r\n    <recent>\r\n      <Item>one</Item>\r\n      <Item>two</Item>\r\n"
                             "      <Item>three</Item>\r\n    </recent>\r\n    <all>\r\n      <Item />\r\n"
                             "      <Item> a &amp; b </Item>\r\n      <Item>&lt;c&gt;</Item>\r\n"
                             "      <Item />\r\n    </all>\r\n  </k>\r\n");
    // Writing again replaces the items.
    f.ini->WriteStrings("recent", "x");
    // Writing again replaces the items in memory. That write is never saved, so the reread store
    // sees the file from the last save().
    EXPECT_EQ(f.ini->ReadStrings("recent"), "x");
    auto reread = NewXMLIni(f.file);
    reread->OpenKey("k", false);
    // After loading, the spaces around the item text are gone as well.
    EXPECT_EQ(reread->ReadStrings("all"), "a & b\r\n<c>");
}

TEST(XmlIni, ValuesSurviveASaveAndALoad)
{
    // Entity-like text, quotes, angle brackets, non-Latin text, backslashes and a file name
    // decoded from non-UTF-8 bytes must come back unchanged. "a &amp; b" is stored as literal
    // text, not decoded.
    const QString values[] = {
        "a &amp; b",    "quote\" lt< gt> amp&",
        "&#32;x",       "Zoë, Łódź, Жук, 東京",
        "C:\\Photos\\", FsDecode("/home/u/caf\xe9/\xff.kdp"),
    };
    Fixture f;
    ASSERT_TRUE(f.ini->OpenKey("k", true));
    for (int i = 0; i < int(std::size(values)); ++i)
        f.ini->WriteString(QStringLiteral("v%1").arg(i), values[i]);
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(f.ini->ReadString(QStringLiteral("v%1").arg(i)), values[i]) << "before saving, value " << i;
    ASSERT_TRUE(f.ini->UpdateFile());
    auto reread = NewXMLIni(f.file);
    ASSERT_TRUE(reread->OpenKey("k", false));
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(reread->ReadString(QStringLiteral("v%1").arg(i)), values[i])
            << "after loading, value " << i;
}

TEST(XmlIni, ReadOnlyAndFileNames)
{
    Fixture f("<a x=\"1\"/>");
    const QByteArray before = readFile(f.file);
    // While read-only, writes still change the in-memory document, but UpdateFile returns false
    // and Flush leaves the file as it was.
    f.ini->SetReadOnly(true);
    EXPECT_TRUE(f.ini->GetReadOnly());
    ASSERT_TRUE(f.ini->OpenKey("a", false));
    f.ini->WriteString("x", "2");
    EXPECT_FALSE(f.ini->UpdateFile());
    f.ini->Flush();
    EXPECT_EQ(readFile(f.file), before);

    // Another name saves the current file first (when writable), then reads the new one.
    f.ini->SetReadOnly(false);
    const QString other = f.dir.path() + "/other.xml";
    writeFile(other, "<b/>");
    f.ini->SetFileName(other);
    // The x="2" written while read-only was kept in memory and saved once the store became
    // writable.
    EXPECT_EQ(readFile(f.file), Header + "  <a x=\"2\" />\r\n");
    EXPECT_EQ(f.ini->GetFileName(), other);
    // After the switch, the current key is the new document's Root.
    EXPECT_EQ(f.keyPath(), "Root");
    EXPECT_TRUE(f.ini->SeekKey("b"));
    EXPECT_TRUE(f.ini->CheckDocument());
    f.ini->TestFile();
}

TEST(XmlIni, UnreadableFileIsNeverOverwritten)
{
    QTemporaryDir dir;
    // A folder stands for a file that exists and cannot be read.
    const QString blocked = dir.path() + "/blocked.xml";
    writeFile(blocked + "/inside", "data");
    // Creation throws when the file exists but cannot be read.
    EXPECT_THROW(NewXMLIni(blocked), EXMLIniFailure);

    auto ini = NewXMLIni(dir.path() + "/good.xml");
    ini->OpenKey("a", true);
    // The new name is taken even though loading it failed. Afterwards every operation that needs
    // the document throws, and saving refuses, so the blocked path is never written.
    EXPECT_THROW(ini->SetFileName(blocked), EXMLIniFailure);
    EXPECT_EQ(ini->GetFileName(), blocked);
    EXPECT_THROW(ini->OpenKey("a", true), EXMLIniFailure);
    EXPECT_FALSE(ini->UpdateFile());
    EXPECT_THROW(ini->TestFile(), EXMLIniFailure);
    EXPECT_EQ(readFile(blocked + "/inside"), QByteArray("data"));
    // The good file was saved on the way out.
    EXPECT_EQ(readFile(dir.path() + "/good.xml"), Header + "  <a />\r\n");
}

TEST(XmlIni, EraseDeleteAndRenewKeys)
{
    Fixture f("<s><window left=\"1\"><pos x=\"1\"/></window><other/><backup old=\"1\"><c/></backup></s>");
    // The content under the first path takes the second name in place, and the element that held
    // the second name is dropped. A fresh empty element with the first name is appended and
    // becomes the current key.
    auto renewed = f.ini->RenewKey("s\\window", "s\\backup");
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(renewed->GetName(), "window");
    EXPECT_EQ(f.keyPath(), "Root\\s\\window");
    EXPECT_EQ(f.ini->ValueCount(), 0);
    // The old content keeps its place under the second name; an empty key follows at the end.
    EXPECT_EQ(f.saved(), Header +
                             "  <s>\r\n    <backup left=\"1\" >\r\n      <pos x=\"1\" />\r\n    </backup>\r\n"
                             "    <other />\r\n    <window />\r\n  </s>\r\n");

    // A key renewed into one of its ancestors would destroy itself: refused, nothing changes.
    EXPECT_THROW(f.ini->RenewKey("s\\backup\\pos", "s"), EXMLIniFailure);
    // The document itself cannot be renewed either.
    EXPECT_THROW(f.ini->RenewKey("", "s"), EXMLIniFailure);
    EXPECT_TRUE(f.saved().contains("<pos x=\"1\" />"));

    ASSERT_TRUE(f.ini->OpenKey("s\\backup", false));
    // EraseKey empties the key but keeps it current. DeleteKey removes the element and leaves no
    // current key, so the following write throws.
    f.ini->EraseKey();
    EXPECT_EQ(f.keyPath(), "Root\\s\\backup");
    ASSERT_TRUE(f.ini->OpenKey("s\\other", false));
    f.ini->DeleteKey();
    EXPECT_EQ(f.ini->GetCurrentNode(), nullptr);
    EXPECT_THROW(f.ini->WriteString("a", "b"), EXMLIniFailure);
    EXPECT_EQ(f.saved(), Header + "  <s>\r\n    <backup />\r\n    <window />\r\n  </s>\r\n");
}

TEST(XmlIni, CurrentAndRootNodes)
{
    Fixture f("<a><b/></a>");
    auto root = f.ini->GetRootNode();
    auto b = root->FindChild("a")->FindChild("b");
    // Nodes from GetRootNode's tree can be made current. NodeOf and GetCurrentXmlNode give the
    // underlying XML node, and SetCurrentXmlNode accepts one.
    f.ini->SetCurrentNode(b);
    EXPECT_EQ(f.keyPath(), "Root\\a\\b");
    EXPECT_EQ(f.ini->GetCurrentXmlNode(), NodeOf(b));
    EXPECT_EQ(NodeOf(f.ini->GetKeyNode()), NodeOf(b));
    f.ini->SetCurrentNode(nullptr);
    EXPECT_EQ(f.ini->GetCurrentNode(), nullptr);
    f.ini->SetCurrentXmlNode(NodeOf(b));
    EXPECT_EQ(f.keyPath(), "Root\\a\\b");

    // Nodes of another document are not keys of this one, and the document node stays.
    Fixture other("<x/>");
    EXPECT_THROW(f.ini->SetCurrentNode(other.ini->GetRootNode()->FindChild("x")), EXMLIniFailure);
    EXPECT_THROW(f.ini->SetRootNode(other.ini->GetRootNode()), EXMLIniFailure);
    EXPECT_THROW(f.ini->SetRootNode(nullptr), EXMLIniFailure);
    // Setting the store's own root again keeps the current key.
    f.ini->SetRootNode(root);
    EXPECT_EQ(f.keyPath(), "Root\\a\\b");
}

TEST(ProjectList, DesktopFileWithTwoProjects)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/Orvane/kalido/desktop.xml";
    auto ini = NewXMLIni(file);
    EXPECT_EQ(SavedProjects(*ini), QStringList());
    // Each new project is saved at once as a project element with a path attribute; "&" is escaped
    // in the file.
    ASSERT_TRUE(RememberProject(*ini, "/home/u/Trips/Rome & Ostia.kdp"));
    ASSERT_TRUE(RememberProject(*ini, "/home/u/garden.kdp"));
    const QByteArray twoProjects = Header + "  <projects>\r\n"
                                            "    <project path=\"/home/u/Trips/Rome &amp; Ostia.kdp\" />\r\n"
                                            "    <project path=\"/home/u/garden.kdp\" />\r\n"
                                            "  </projects>\r\n";
    EXPECT_EQ(readFile(file), twoProjects);

    // The same project again adds nothing and does not write: a change made on disk meanwhile stays.
    writeFile(file, twoProjects + "\r\n");
    ASSERT_TRUE(RememberProject(*ini, "/home/u/garden.kdp"));
    EXPECT_EQ(readFile(file), twoProjects + "\r\n");

    // The same project under another letter case or "&" spelling stays one entry, as first saved.
    ASSERT_TRUE(RememberProject(*ini, "/HOME/U/Garden.KDP"));
    ASSERT_TRUE(RememberProject(*ini, "/home/u/Trips/Rome  Ostia.kdp"));
    // Only other.kdp is new; the stored entries keep their first spellings.
    ASSERT_TRUE(RememberProject(*ini, "/home/u/other.kdp"));
    // A fresh store reads back what RememberProject saved, in the order the projects were first
    // remembered.
    auto reread = NewXMLIni(file);
    EXPECT_EQ(SavedProjects(*reread),
              QStringList({"/home/u/Trips/Rome & Ostia.kdp", "/home/u/garden.kdp", "/home/u/other.kdp"}));
}
