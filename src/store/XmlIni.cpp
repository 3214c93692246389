/*
 * Implements the IXMLIni settings store: one XML document is loaded from one file, a current-key
 * pointer moves through its node tree, and named values are attributes of that key (string lists
 * are child nodes). Paths are backslash-separated; a leading backslash starts from the current
 * key, anything else from the document node. Every public operation runs inside guarded, so any
 * exception leaves as EXMLIniFailure, and writing values needs an open key other than the document
 * node. Changes stay in memory until UpdateFile, Flush or a change of file name saves the whole
 * document through SaveFileAtomically, which is skipped when the store is read-only or holds no
 * document.
 */
#include "store/XmlIni.h"

#include "store/AtomicSave.h"
#include "util/Text.h"
#include "xml/CodePage.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

#include <limits>
#include <vector>

namespace kalido {

EXMLIniFailure::EXMLIniFailure() : Exception(QStringLiteral("Unexpected failure in the settings store")) {}

namespace {

const QString NoWritableKey = QStringLiteral("Open key before writing");

// Runs one interface operation: whatever goes wrong inside leaves as the one generic failure.
template <class F> auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        // The message of the original exception is dropped; callers can only tell that an
        // operation failed.
        throw EXMLIniFailure();
    }
}

// The non-empty components of a backslash path, in the document's code page.
std::vector<QByteArray> components(const QString &path)
{
    std::vector<QByteArray> out;
    // Empty parts are skipped, so "\A\\B\" gives just "A" and "B", and a path of backslashes only
    // gives none.
    for (const QString &part : path.split(u'\\', Qt::SkipEmptyParts))
        out.push_back(ToAnsi(part));
    return out;
}

bool startsAtCurrentKey(const QString &path)
{
    return path.startsWith(u'\\');
}

// Lines as a text editor sees them: breaks are CR, LF or CR LF, and a break at the very end
// does not start another (empty) line.
QStringList splitLines(const QString &text)
{
    // For example "a\r\nb\n" gives "a" and "b", "a\n\nb" gives "a", "" and "b", and empty text
    // gives no line.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString rectText(const IniRect &r)
{
    // The bracketed form that readRect strips and splits, e.g. "[1,2,3,4]".
    return QStringLiteral("[%1,%2,%3,%4]").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

class TXMLIni final : public IXMLIni
{
public:
    // The file name is still empty here, so setFileName saves nothing before loading.
    explicit TXMLIni(const QString &fileName) { setFileName(fileName); }

    void SetFileName(const QString &newName) override
    {
        guarded([&] { setFileName(newName); });
    }
    QString GetFileName() override { return fileName_; }
    bool GetReadOnly() override { return readOnly_; }
    void SetCurrentNode(const std::shared_ptr<IXMLNode> &node) override
    {
        guarded([&] {
            // A null node closes the current key; later reads and writes then fail with no key
            // open.
            if (!node) {
                currentKey_ = nullptr;
                return;
            }
            // NodeOf gives null for a reference whose object has no IXmlNodeAccess.
            TxmlNode *target = NodeOf(node);
            if (!target)
                throw Exception(QStringLiteral("Interface not supported"));
            setCurrentKey(target);
        });
    }
    std::shared_ptr<IXMLNode> GetCurrentNode() override
    {
        return guarded([&] { return WrapNode(currentKey_); });
    }
    std::shared_ptr<IXMLNode> GetKeyNode() override { return GetCurrentNode(); }
    std::shared_ptr<IXMLNode> GetRootNode() override
    {
        return guarded([&] { return WrapNode(root_.get()); });
    }
    void SetRootNode(const std::shared_ptr<IXMLNode> &node) override
    {
        // The call succeeds, changing nothing, only for a wrapper of this store's own document
        // node.
        guarded([&] {
            // The store owns its document node; it cannot take over a node that some other
            // document (or caller) frees.
            if (!node || NodeOf(node) != root_.get())
                throw Exception(QStringLiteral("The document node cannot be replaced"));
        });
    }
    // Read-only only stops saving; values can still be changed in memory.
    void SetReadOnly(bool value) override { readOnly_ = value; }
    TxmlNode *GetCurrentXmlNode() override { return currentKey_; }
    void SetCurrentXmlNode(TxmlNode *node) override
    {
        guarded([&] {
            if (node)
                setCurrentKey(node);
            else
                currentKey_ = nullptr;
        });
    }
    void EraseKey() override
    {
        // Removes all values and child keys but keeps the key itself, in place and still current;
        // the document node is refused.
        guarded([&] { eraseKey(writableKey()); });
    }
    void DeleteKey() override
    {
        guarded([&] {
            // The current key is cleared because the node it pointed at is destroyed, along with
            // every wrapper of it.
            writableKey()->Delete();
            currentKey_ = nullptr;
        });
    }
    int ValueCount() override
    {
        return guarded([&] {
            return currentKey_ && currentKey_->Attributes() ? currentKey_->Attributes()->Count() : 0;
        });
    }
    bool UpdateFile() override { return updateFile(); }
    void Flush() override
    {
        // setFileName saves first; with the same name and a loaded document it then returns, so
        // Flush amounts to a save, while a store without a document tries to load its file again.
        guarded([&] { setFileName(fileName_); });
    }
    bool CheckDocument() override
    {
        return guarded([&] {
            if (!root_)
                return true;
            // Visits every node depth-first and answers true; only an exception raised during the
            // walk turns into a failure.
            std::vector<TxmlNode *> pending{root_.get()};
            while (!pending.empty()) {
                TxmlNode *node = pending.back();
                pending.pop_back();
                for (int i = 0; i < node->ChildCount(); ++i)
                    pending.push_back(node->Child(i));
            }
            return true;
        });
    }
    void Reserved1() override
    {
        guarded([&] { throw Exception(QStringLiteral("not implemented")); });
    }
    void TestFile() override
    {
        // The document is loaded and dropped; the store is unchanged, and a load failure surfaces
        // as EXMLIniFailure.
        guarded([&] { LoadXmlFile(fileName_); });
    }
    bool SeekKey(const QString &path) override
    {
        return guarded([&] {
            // Without a leading backslash the current key is reset to the document node first, so
            // an empty path leaves it there and answers true.
            TxmlNode *key = startNode(path);
            const auto parts = components(path);
            if (parts.empty())
                return true;
            needKey(key);
            for (const QByteArray &part : parts) {
                TxmlNode *child = key->FindChild(part);
                if (!child)
                    return false;
                key = child;
                // The current key advances with each match, so on a miss it stays at the deepest
                // ancestor found, not null as in openKey.
                currentKey_ = key;
            }
            return true;
        });
    }
    bool OpenKey(const QString &path, bool canCreate, int index) override
    {
        return guarded([&] { return openKey(path, canCreate, index); });
    }
    bool OpenKeyByAttributes(const QString &path, const QString &attrs, bool canCreate) override
    {
        return guarded([&] { return openKeyByAttributes(path, attrs, canCreate); });
    }
    std::shared_ptr<IXMLNode> RenewKey(const QString &path1, const QString &path2) override
    {
        return guarded([&] {
            // Both keys are created if missing; a path2 with a leading backslash starts from the
            // first key, since it is current by then.
            openKey(path1, true, -1);
            TxmlNode *k1 = currentKey_;
            openKey(path2, true, -1);
            // writableKey refuses the document node as the second key.
            TxmlNode *k2 = writableKey();
            TxmlNode *parent = k1->Parent();
            if (!parent)
                throw IniException(NoWritableKey);
            // Emptying an ancestor of the first key would destroy it before it is used.
            for (TxmlNode *n = parent; n; n = n->Parent())
                if (n == k2)
                    throw IniException(QStringLiteral("Cannot renew a key into one of its ancestors"));
            // The second key is emptied, moved beside the first, and the two swap names, so the
            // fresh key carries the first key's name and the old one is renamed.
            eraseKey(k2);
            k2->SetParent(parent);
            std::swap(k1->Name, k2->Name);
            currentKey_ = k2;
            return WrapNode(k2);
        });
    }
    void WriteString(const QString &name, const QString &value) override
    {
        guarded([&] { setValue(name, value); });
    }
    QString ReadString(const QString &name, const QString &def) override
    {
        return guarded([&] { return readString(name, def); });
    }
    void WriteInteger(const QString &name, int value) override
    {
        guarded([&] { setValue(name, QString::number(value)); });
    }
    int ReadInteger(const QString &name, int def) override
    {
        return guarded([&] {
            int v;
            // A missing or unparsable value gives def.
            return ParseInteger(readString(name, QString()), v) ? v : def;
        });
    }
    void WriteBool(const QString &name, bool value) override
    {
        guarded([&] { setValue(name, value ? QStringLiteral("True") : QStringLiteral("False")); });
    }
    bool ReadBool(const QString &name, bool def) override
    {
        return guarded([&] {
            const QString v = readString(name, QString());
            if (v.isEmpty())
                return def;
            // Only an empty value gives def; anything else is true for "1" or a match of "true",
            // and false otherwise.
            return v == u"1" || EqualText(v, QStringLiteral("true"));
        });
    }
    IniRect ReadRect(const QString &name, const IniRect &def) override
    {
        return guarded([&] { return readRect(name, def); });
    }
    void WriteRect(const QString &name, const IniRect &value) override
    {
        guarded([&] { setValue(name, rectText(value)); });
    }
    QPoint ReadPoint(const QString &name, const QPoint &def) override
    {
        return guarded([&] {
            const QString s = readString(name, QString());
            int x = def.x(), y = def.y();
            int v;
            // Each coordinate keeps its default when its part does not parse.
            if (ParseInteger(ExtractWord(2, s, CharSet(",]")), v))
                y = v;
            if (ParseInteger(ExtractWord(1, s, CharSet(",[")), v))
                x = v;
            return QPoint(x, y);
        });
    }
    void WritePoint(const QString &name, const QPoint &value) override
    {
        guarded([&] { setValue(name, QStringLiteral("[%1,%2]").arg(value.x()).arg(value.y())); });
    }
    void WriteStrings(const QString &name, const QString &text, int maxCount) override
    {
        guarded([&] {
            // needKey rather than writableKey, so a list can be stored on the document node too.
            TxmlNode *key = needKey(currentKey_);
            const QByteArray listName = valueName(name);
            TxmlNode *list = key->FindChild(listName);
            if (!list)
                list = key->AddNamedChild(listName);
            const QStringList lines = splitLines(text);
            // Earlier items of the list are replaced, not extended.
            list->Clear();
            const qsizetype count =
                maxCount <= 0 ? lines.size() : std::min<qsizetype>(lines.size(), maxCount + 1);
            for (qsizetype i = 0; i < count; ++i) {
                TxmlNode *item = list->AddNamedChild("Item");
                item->SetText(ToAnsi(lines.at(i)));
                // The line is stored as given; only text read from a file carries entities.
                item->Decoded = true;
            }
        });
    }
    QString ReadStrings(const QString &name) override
    {
        return guarded([&] {
            TxmlNode *key = needKey(currentKey_);
            TxmlNode *list = key->FindChild(valueName(name));
            // A missing list reads as an empty string.
            if (!list)
                return QString();
            QString result;
            for (int i = 0; i < list->ChildCount(); ++i)
                result += FromAnsi(list->Child(i)->GetText()) + QStringLiteral("\r\n");
            return TrimControls(result).toString();
        });
    }
    int ReadIndex(const QString &name, const QString &items, int def) override
    {
        // Works on any open key, the document node included, and does not reject an empty name as
        // WriteIndex does.
        return guarded([&] { return needKey(currentKey_)->AttributeAsIndex(ToAnsi(name), items, def); });
    }
    void WriteIndex(const QString &name, const QString &items, int index) override
    {
        guarded([&] {
            TxmlNode *key = writableKey();
            const QByteArray n = valueName(name);
            // Decoded before the change, as in setValue.
            key->Decode();
            key->SetAttributeAsIndex(n, items, index);
        });
    }
    void Reserved2() override
    {
        guarded([&] { throw Exception(QStringLiteral("not implemented")); });
    }

private:
    void setFileName(const QString &newName)
    {
        // The old document is saved before switching, even when the name is the same; the result
        // is ignored.
        if (!fileName_.isEmpty())
            updateFile();
        if (newName == fileName_ && root_)
            return;
        fileName_ = newName;
        currentKey_ = nullptr;
        // root_ is dropped before loading, so a failed load leaves no document and no current key.
        root_.reset();
        // A file that cannot be read leaves the store without a document: every later
        // operation fails and nothing is ever written over that file.
        root_ = LoadXmlFile(newName);
        currentKey_ = root_.get();
    }

    bool updateFile()
    {
        if (readOnly_ || !root_)
            return false;
        try {
            // Any exception from serialising or saving becomes false.
            return SaveFileAtomically(fileName_, WriteXml(*root_));
        } catch (...) {
            return false;
        }
    }

    TxmlNode *startNode(const QString &path)
    {
        if (!startsAtCurrentKey(path))
            currentKey_ = root_.get();
        return currentKey_;
    }

    static TxmlNode *needKey(TxmlNode *key)
    {
        if (!key)
            throw IniException(QStringLiteral("No key is open"));
        return key;
    }

    TxmlNode *writableKey()
    {
        // Values never live on the document node itself, only on keys below it.
        if (!currentKey_ || currentKey_ == root_.get())
            throw IniException(NoWritableKey);
        return currentKey_;
    }

    // Nodes handed in from outside must belong to this document.
    void setCurrentKey(TxmlNode *node)
    {
        TxmlNode *n = node;
        // Climbs parents up to the document node; reaching null means the node is in another tree
        // or detached.
        while (n && n != root_.get())
            n = n->Parent();
        if (!n)
            throw Exception(QStringLiteral("The node does not belong to this settings file"));
        currentKey_ = node;
    }

    static QByteArray valueName(const QString &name)
    {
        if (name.isEmpty())
            throw IniException(QStringLiteral("A value needs a name"));
        return ToAnsi(name);
    }

    static void eraseKey(TxmlNode *key)
    {
        // Attributes and children go; the key's name and place remain.
        key->SetAttributes(nullptr);
        key->Clear();
    }

    void setValue(const QString &name, const QString &value)
    {
        TxmlNode *key = writableKey();
        const QByteArray n = valueName(name);
        // Decode what the key read from its file first, so that the value stored now is kept
        // exactly as given (an "&amp;" in it stays four characters).
        key->Decode();
        key->SetAttribute(n, value);
    }

    QString readString(const QString &name, const QString &def)
    {
        // Reading also needs a key below the document node; an empty attribute counts as missing
        // and gives def.
        const QString v = writableKey()->Attribute(ToAnsi(name));
        return v.isEmpty() ? def : v;
    }

    bool openKey(const QString &path, bool canCreate, int index)
    {
        startNode(path);
        const auto parts = components(path);
        // Values below -1 become -1; index applies only to the last component, where the search
        // starts after it: -1 finds the first same-named child, 0 a match after child 0.
        if (index < -1)
            index = -1;
        for (size_t i = 0; i < parts.size(); ++i) {
            TxmlNode *key = needKey(currentKey_);
            TxmlNode *found;
            if (i + 1 == parts.size()) {
                int at = index;
                found = key->FindNextChild(parts[i], at);
            } else {
                // Intermediate components always take the first child of that name.
                found = key->FindChild(parts[i]);
            }
            if (found)
                currentKey_ = found;
            else if (canCreate)
                currentKey_ = key->AddNamedChild(parts[i]);
            else {
                // A miss without creation leaves no key open.
                currentKey_ = nullptr;
                return false;
            }
        }
        return true;
    }

    bool openKeyByAttributes(const QString &path, const QString &attrs, bool canCreate)
    {
        TxmlNode *start = startNode(path);
        const auto parts = components(path);
        const QStringList lines = splitLines(attrs);
        for (size_t i = 0; i < parts.size(); ++i) {
            TxmlNode *key = needKey(currentKey_);
            // Only the last component is matched by the attribute lines; the others by name.
            TxmlNode *found = i + 1 == parts.size() ? key->FindChildByAttributes(parts[i], lines)
                                                    : key->FindChild(parts[i]);
            if (found) {
                currentKey_ = found;
                continue;
            }
            currentKey_ = nullptr;
            if (!canCreate)
                return false;
            // Create the missing parents from where the path started, then the key itself with
            // the first attribute=value pair as its only value.
            TxmlNode *parent = needKey(start);
            // Missing parents are rebuilt from the path's start, reusing the first existing child
            // of each name.
            for (size_t j = 0; j + 1 < parts.size(); ++j) {
                TxmlNode *next = parent->FindChild(parts[j]);
                parent = next ? next : parent->AddNamedChild(parts[j]);
            }
            TxmlNode *created = parent->AddNamedChild(parts.back());
            const QString first = lines.isEmpty() ? QString() : lines.first();
            const qsizetype eq = first.indexOf(u'=');
            const QString attrName = eq < 0 ? first : first.left(eq);
            QString attrValue = eq < 0 ? QString() : first.mid(eq + 1);
            // "id=5" sets id to "5", "id=5=x" also sets "5", "id" alone sets id empty, and an
            // empty first line sets nothing.
            attrValue =
                attrValue.left(attrValue.indexOf(u'=') < 0 ? attrValue.size() : attrValue.indexOf(u'='));
            if (!attrName.isEmpty())
                created->SetAttribute(ToAnsi(attrName), attrValue);
            // Decoded right away so the new value counts as already decoded, as after setValue.
            created->Decode();
            currentKey_ = created;
            return true;
        }
        return true;
    }

    IniRect readRect(const QString &name, const IniRect &def)
    {
        // A missing value reads as the default's own text, which parses back to def.
        QString s = readString(name, rectText(def));
        // One pair of brackets of any of three kinds is dropped, e.g. "(1,2,3,4)" or "{1,2,3,4}".
        if (s.size() >= 2 && QStringView(u"([{").contains(s.front()) &&
            QStringView(u")]}").contains(s.back()))
            s = s.mid(1, s.size() - 2);
        IniRect r = def;
        int *fields[] = {&r.left, &r.top, &r.right, &r.bottom};
        auto readField = [](const QString &text, int &field) {
            int v;
            // Each field is trimmed and only its first 10 characters are parsed; a field that
            // fails keeps its default.
            if (ParseInteger(TrimControls(text).left(10), v))
                field = v;
        };
        for (int f = 0; f < 3; ++f) {
            const qsizetype comma = s.indexOf(u',');
            // The text after the last comma is read into bottom only when all three commas are
            // present; with fewer, the fields not yet read keep their defaults.
            if (comma < 0)
                return r;
            readField(s.left(comma), *fields[f]);
            s = s.mid(comma + 1);
        }
        readField(s, r.bottom);
        return r;
    }

    QString fileName_;
    // Points into root_ without owning it; null when no key is open.
    TxmlNode *currentKey_ = nullptr;
    bool readOnly_ = false;
    // Owns the document; null when the file could not be loaded.
    std::unique_ptr<TxmlNode> root_;
};

} // namespace

std::shared_ptr<IXMLIni> NewXMLIni(const QString &fileName)
{
    // Construction already loads the file, so a failure there also leaves as EXMLIniFailure.
    return guarded([&] { return std::shared_ptr<IXMLIni>(std::make_shared<TXMLIni>(fileName)); });
}

} // namespace kalido
