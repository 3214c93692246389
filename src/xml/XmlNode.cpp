/*
 * Holds one element of an XML tree: it owns its children through unique_ptr, points back to its
 * parent, and keeps a name, text, a comment flag and attributes. Attributes arrive from the parser
 * as raw bytes and become a TStrAttrHash in buildTable; the table keeps values in the source's
 * bytes (pending) until they are read, and decodes entities in them only once the node is Decoded.
 * Text and attribute reads call Decode first, so decoding and trimming happen once per node.
 * Searches compare names with NamesMatch or sameAscii and values with sameValue; MergeFrom and
 * CopyByName walk whole trees with explicit stacks and hash indexes of each target's children. The
 * entity decoder at the end serves the 8-bit and UTF-16 forms alike.
 */
#include "xml/XmlNode.h"

#include "util/Text.h"
#include "xml/CodePage.h"
#include "xml/XmlParser.h"
#include "xml/XmlWriter.h"

#include <QHash>
#include <QIODevice>
#include <QPair>

#include <algorithm>

namespace kalido {

// Declared here for Decode; defined with the entity helpers below.
void decodeText(QByteArray &text);

namespace {

[[noreturn]] void indexError(qsizetype index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Names compared the way the searches do: ASCII letters folded, nothing else.
bool sameAscii(QByteArrayView a, QByteArrayView b)
{
    // Only A-Z are folded; bytes from 0x80 up must be equal, unlike NamesMatch.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

bool sameValue(const QString &a, const QString &b)
{
    // Each "&" is removed and the character after it kept, so "&Open" equals "Open" before
    // EqualText compares them.
    return EqualText(StripAmpersands(a), StripAmpersands(b));
}

bool sameStrippedName(QByteArrayView a, QByteArrayView b)
{
    return EqualText(StripAmpersands(FromAnsi(a)), StripAmpersands(FromAnsi(b)));
}

// Items of a set or index list: every "," or ";" ends an item, empty items count.
QStringList splitItems(const QString &items)
{
    // "a,,b;" gives "a", "", "b" and "".
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] == u',' || items[i] == u';') {
            out << items.mid(start, i - start);
            start = i + 1;
        }
    }
    out << items.mid(start);
    return out;
}

int twoDigits(QStringView s)
{
    // Any non-digit, as in "1x", gives 0; so does empty input.
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return 0;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Two stored year digits, placed in the century window around the current year.
int fullYear(int yy)
{
    // The result lies from 50 years before to 49 years after the current year: a value that would
    // land 60 years ahead is moved back 100 years, to 40 years ago.
    const int now = QDate::currentDate().year();
    int year = now / 100 * 100 + yy;
    if (year > now + 49)
        year -= 100;
    else if (year < now - 50)
        year += 100;
    return year;
}

QDate readDate(QStringView s)
{
    const qsizetype n = s.size();
    // Fields are counted from the end of "MMddyy": field(2) is yy, field(4) dd, field(6) MM; with
    // the five characters "31524" the month shrinks to the one digit "3".
    auto field = [&](qsizetype fromEnd) {
        const qsizetype start = n - fromEnd;
        // No digit of the field is in the text: 0, which makes the date invalid.
        if (start + 2 <= 0)
            return 0;
        return start < 0 ? twoDigits(s.first(start + 2)) : twoDigits(s.sliced(start, 2));
    };
    const QDate date(fullYear(field(2)), field(6), field(4));
    // Any invalid date, an empty value included, reads as today.
    return date.isValid() ? date : QDate::currentDate();
}

QTime readTime(QStringView s)
{
    // Accepts "H", "H:M" and "H:M:S".
    const qsizetype first = s.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : s.indexOf(u':', first + 1);
    bool ok = true;
    auto number = [&ok](QStringView part) {
        int v = 0;
        if (!ParseInteger(part, v))
            ok = false;
        return v;
    };
    int h = 0, m = 0, sec = 0;
    if (first < 0) {
        h = number(s);
    } else {
        h = number(s.first(first));
        if (second < 0) {
            m = number(s.sliced(first + 1));
        } else {
            m = number(s.sliced(first + 1, second - first - 1));
            sec = number(s.sliced(second + 1));
        }
    }
    const QTime t(h, m, sec);
    // A part ParseInteger rejects, or an impossible time such as 25:00, gives midnight.
    return ok && t.isValid() ? t : QTime(0, 0);
}

} // namespace

bool NamesMatch(QByteArrayView a, QByteArrayView b)
{
    // Letter case is folded as SameAnsiText does it, beyond ASCII too.
    return SameAnsiText(a, b);
}

// --- TStrAttrHash ------------------------------------------------------------------------------

QString TStrAttrHash::pendingValue(const Entry &e) const
{
    // The value is built from the raw bytes kept in source_; control trimming and entity decoding
    // are added only once the owning node has been decoded.
    QString value = TxmlParser::MakeValue(QByteArrayView(source_).sliced(e.rawBegin, e.rawLength), e.quoted);
    if (!decodePending_)
        return value;
    const QStringView trimmed = TrimControls(QStringView(value));
    // Untrimmed text without "&" needs no decoding pass.
    if (trimmed.size() == value.size() && !value.contains(u'&'))
        return value;
    return DecodeEntities(trimmed);
}

void TStrAttrHash::settle(Entry &e) const
{
    // Settles an entry once and stores the result, so later calls of Item return it without
    // rebuilding.
    if (!e.pending)
        return;
    e.rec.Value = pendingValue(e);
    e.pending = false;
}

const TAttrRec &TStrAttrHash::Item(int index) const
{
    if (index < 0 || index >= count_)
        indexError(index);
    settle(items_[index]);
    return items_[index].rec;
}

TAttrRec &TStrAttrHash::Item(int index)
{
    if (index < 0 || index >= count_)
        indexError(index);
    settle(items_[index]);
    return items_[index].rec;
}

// Names are always settled; only values wait.
const QByteArray &TStrAttrHash::NameAt(int index) const
{
    if (index < 0 || index >= count_)
        indexError(index);
    return items_[index].rec.Name;
}

int TStrAttrHash::IndexOf(QByteArrayView name) const
{
    // Most names are ASCII and most lookups pass the stored (shared) name itself: settle those
    // here and leave the rest to NamesMatch.
    const auto first = name.isEmpty() ? 0u : static_cast<unsigned char>(name[0]);
    const unsigned folded = first >= 'A' && first <= 'Z' ? first + 32 : first;
    for (int i = 0; i < count_; ++i) {
        const QByteArray &own = items_[i].rec.Name;
        // The very same bytes: equal without comparing.
        if (own.size() == name.size() && own.constData() == name.data())
            return i;
        // When both first bytes are ASCII and differ after folding, SameAnsiText would reject the
        // pair at its first byte, so it is skipped here; an empty name turns this test off.
        if (first && first < 0x80 && !own.isEmpty()) {
            unsigned c = static_cast<unsigned char>(own[0]);
            c = c >= 'A' && c <= 'Z' ? c + 32 : c;
            if (c < 0x80 && c != folded)
                continue;
        }
        if (NamesMatch(own, name))
            return i;
    }
    return -1;
}

QString TStrAttrHash::Value(QByteArrayView name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return QString();
    const Entry &e = items_[i];
    // A const lookup builds a pending value each time and leaves the entry pending.
    return e.pending ? pendingValue(e) : e.rec.Value;
}

void TStrAttrHash::SetValue(const QByteArray &name, const QString &value)
{
    const int i = IndexOf(name);
    if (i < 0) {
        Add(name, value);
        return;
    }
    items_[i].rec.Value = value;
    // The new value is final: the raw bytes no longer replace it.
    items_[i].pending = false;
}

void TStrAttrHash::grow()
{
    const int capacity = Capacity();
    // Capacity grows 0 to 4, 8 to 12, 12 to 28, 80 to 100.
    const int delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    items_.resize(capacity + delta);
}

void TStrAttrHash::Add(const QByteArray &name, const QString &value)
{
    if (count_ == Capacity())
        grow();
    // Slots past count_ are reused after Clear.
    Entry &e = items_[count_];
    e.rec.Name = name;
    e.rec.Value = value;
    e.pending = false;
    ++count_;
}

void TStrAttrHash::Assign(const TStrAttrHash &source)
{
    // Without this check Clear would empty the source before it is read.
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.count_; ++i) {
        // Item settles the source's entries, so pending values arrive as strings and the copies
        // are never pending.
        const TAttrRec &rec = source.Item(i);
        Add(rec.Name, rec.Value);
    }
}

void TStrAttrHash::Clear()
{
    // Only used slots are reset and the capacity is kept; the raw source bytes are released.
    for (int i = 0; i < count_; ++i)
        items_[i] = Entry();
    count_ = 0;
    source_ = QByteArray();
    decodePending_ = false;
}

// --- TxmlNode: structure -----------------------------------------------------------------------

TxmlNode::~TxmlNode()
{
    // Ordinary documents are a few levels deep: their children go the plain (recursive) way,
    // without a work list whose growth would cost large allocations. Past a few hundred levels
    // the rest of the subtree is torn down without recursion, so that any depth is safe.
    thread_local int depth = 0;
    // The depth counts destructors running inside one another on this thread; clear destroys each
    // child, whose destructor comes back here one level deeper.
    if (depth < 200) {
        ++depth;
        children_.clear();
        --depth;
        return;
    }
    // Each popped node's children are moved onto the list before the node is destroyed at the end
    // of its turn, so its destructor finds nothing left to free; pushing in reverse pops the first
    // child first.
    std::vector<std::unique_ptr<TxmlNode>> pending;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        pending.push_back(std::move(*it));
    children_.clear();
    while (!pending.empty()) {
        std::unique_ptr<TxmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
            pending.push_back(std::move(*it));
        node->children_.clear();
    }
}

void TxmlNode::SetAttributes(std::unique_ptr<TStrAttrHash> table)
{
    // The raw bytes go, so the given table is what the node uses from now on.
    rawAttributes_ = QByteArray();
    attributes_ = std::move(table);
}

void TxmlNode::buildTable() const
{
    // Filled from the raw attribute text between rawBegin_ and rawEnd_; on a node already decoded,
    // decodePending has the pending values decoded as they are read.
    attributes_ = std::make_unique<TStrAttrHash>();
    TxmlParser::FillTable(rawAttributes_, rawBegin_, rawEnd_, rawCount_, *attributes_);
    if (Decoded)
        attributes_->decodePending();
    // The raw bytes are released once the table holds them.
    rawAttributes_ = QByteArray();
}

TxmlNode *TxmlNode::Child(int index) const
{
    if (index < 0)
        indexError(index);
    // A negative index throws, an index past the end gives nullptr.
    return index < ChildCount() ? children_[index].get() : nullptr;
}

int TxmlNode::IndexOfChild(const TxmlNode *child) const
{
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

TxmlNode *TxmlNode::FindChild(QByteArrayView name) const
{
    // An empty name finds the node itself.
    if (name.isEmpty())
        return const_cast<TxmlNode *>(this);
    for (const auto &child : children_)
        if (NamesMatch(child->Name, name))
            return child.get();
    return nullptr;
}

TxmlNode *TxmlNode::FindNextChild(QByteArrayView name, int &index) const
{
    // The search starts after index, so -1 starts at the first child; index moves to the hit and
    // stays as it was when nothing is found.
    for (int i = std::max(index + 1, 0); i < ChildCount(); ++i) {
        if (NamesMatch(children_[i]->Name, name)) {
            index = i;
            return children_[i].get();
        }
    }
    return nullptr;
}

bool TxmlNode::NameIs(QByteArrayView name) const
{
    return NamesMatch(Name, name);
}

TxmlNode *TxmlNode::AddChild()
{
    return AppendChild(std::make_unique<TxmlNode>());
}

TxmlNode *TxmlNode::AddNamedChild(const QByteArray &name)
{
    return AppendChild(std::make_unique<TxmlNode>(name));
}

TxmlNode *TxmlNode::InsertChild(int index)
{
    // An index equal to ChildCount appends.
    if (index < 0 || index > ChildCount())
        indexError(index);
    auto node = std::make_unique<TxmlNode>();
    node->parent_ = this;
    TxmlNode *result = node.get();
    children_.insert(children_.begin() + index, std::move(node));
    return result;
}

TxmlNode *TxmlNode::AppendChild(std::unique_ptr<TxmlNode> child)
{
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

TxmlNode *TxmlNode::ForcePath(QByteArrayView path)
{
    TxmlNode *node = this;
    bool any = false;
    qsizetype start = 0;
    // Runs one past the end so the last part is handled like the others.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\')
            continue;
        // Empty parts are skipped, so a leading, trailing or doubled backslash adds no level.
        if (i > start) {
            const QByteArrayView part = path.sliced(start, i - start);
            TxmlNode *next = node->FindChild(part);
            node = next ? next : node->AddNamedChild(part.toByteArray());
            any = true;
        }
        start = i + 1;
    }
    // A path with no parts, as "" or a lone backslash, gives nullptr rather than this node.
    return any ? node : nullptr;
}

QByteArray TxmlNode::Path() const
{
    // Collected upward, then joined from the root down: Root, Config, Item gives
    // "Root\Config\Item".
    std::vector<const TxmlNode *> chain;
    for (const TxmlNode *n = this; n; n = n->parent_)
        chain.push_back(n);
    QByteArray out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.isEmpty() || it != chain.rbegin())
            out += '\\';
        out += (*it)->Name;
    }
    return out;
}

void TxmlNode::Clear()
{
    children_.clear();
}

void TxmlNode::DeleteChild(int index)
{
    if (index < 0 || index >= ChildCount())
        indexError(index);
    // The child is destroyed at the end of the method, after it has left the list.
    auto doomed = std::move(children_[index]);
    children_.erase(children_.begin() + index);
}

void TxmlNode::DeleteChildByName(QByteArrayView name)
{
    // Only the first matching child goes.
    for (int i = 0; i < ChildCount(); ++i) {
        if (NamesMatch(children_[i]->Name, name)) {
            DeleteChild(i);
            return;
        }
    }
}

void TxmlNode::RemoveChild(TxmlNode *child)
{
    const int i = IndexOfChild(child);
    if (i >= 0)
        DeleteChild(i);
}

void TxmlNode::Delete()
{
    // Destroys this node when it has a parent, so it must not be used after the call; a node
    // without parent stays.
    if (parent_)
        parent_->RemoveChild(this);
}

std::unique_ptr<TxmlNode> TxmlNode::Detach()
{
    // A node without parent is owned elsewhere, so there is nothing to hand over.
    if (!parent_)
        return nullptr;
    TxmlNode *old = parent_;
    const int i = old->IndexOfChild(this);
    std::unique_ptr<TxmlNode> self = std::move(old->children_[i]);
    old->children_.erase(old->children_.begin() + i);
    parent_ = nullptr;
    return self;
}

std::unique_ptr<TxmlNode> TxmlNode::SetParent(TxmlNode *newParent)
{
    // Same parent: nothing happens; no parent yet, or a new parent inside this subtree: throws;
    // null: the detached node goes to the caller; otherwise the node moves and nullptr comes back.
    if (newParent == parent_)
        return nullptr;
    if (!parent_)
        throw EListError(QStringLiteral("A node without parent is given a parent with AppendChild"));
    // Walks up from the new parent; meeting this node would close a cycle.
    for (const TxmlNode *n = newParent; n; n = n->parent_)
        if (n == this)
            throw EListError(QStringLiteral("A node cannot be moved below itself"));
    std::unique_ptr<TxmlNode> self = Detach();
    if (!newParent)
        return self;
    newParent->AppendChild(std::move(self));
    return nullptr;
}

// --- TxmlNode: text and attributes -------------------------------------------------------------

void TxmlNode::Decode()
{
    // Runs once per node; Decoded also tells buildTable how to treat values not yet read.
    if (Decoded)
        return;
    Decoded = true;
    // A comment's body is written back as it stands, so it keeps its entities: decoding them
    // would change the comment at every save ("&amp;" to "&", then to nothing).
    if (!IsComment)
        decodeText(Text);
    const QByteArrayView trimmed = TrimControls(QByteArrayView(Text));
    // Text made of control characters only becomes empty.
    if (trimmed.isEmpty())
        Text = QByteArray();
    else if (trimmed.size() != Text.size())
        Text = trimmed.toByteArray();
    TStrAttrHash *attrs = table();
    if (!attrs)
        return;
    for (int i = 0; i < attrs->Count(); ++i) {
        TStrAttrHash::Entry &e = attrs->items_[i];
        if (e.pending)
            continue; // made decoded when asked for
        QString &value = e.rec.Value;
        const QStringView trimmed = TrimControls(QStringView(value));
        // Values that need no trimming and hold no "&" are left as stored.
        if (trimmed.size() == value.size() && !value.contains(u'&'))
            continue;
        value = DecodeEntities(trimmed);
    }
    // From here on, values still pending are decoded when they are read.
    attrs->decodePending();
}

QByteArray TxmlNode::GetText()
{
    Decode();
    return Text;
}

QString TxmlNode::Attribute(QByteArrayView name)
{
    // A node without attributes answers empty without being decoded.
    if (!table())
        return QString();
    Decode();
    return attributes_->Value(name); // a value still in the file's bytes is made, not kept
}

void TxmlNode::SetAttribute(const QByteArray &name, const QString &value)
{
    if (!table())
        attributes_ = std::make_unique<TStrAttrHash>();
    attributes_->SetValue(name, value);
}

int TxmlNode::AttributeAsInteger(QByteArrayView name)
{
    int value = 0;
    // A missing or unparsable value gives 0.
    return ParseInteger(Attribute(name), value) ? value : 0;
}

QDateTime TxmlNode::AttributeAsDateTime(QByteArrayView name)
{
    const QString value = Attribute(name);
    // "MMddyy HH:mm:ss" gives date and time, a value with ":" only a time on ZeroDate(), anything
    // else a date at midnight; an empty or missing attribute thus reads as today at midnight.
    const qsizetype space = value.indexOf(u' ');
    if (space >= 0)
        return QDateTime(readDate(QStringView(value).first(space)),
                         readTime(QStringView(value).sliced(space + 1)));
    if (value.contains(u':'))
        return QDateTime(ZeroDate(), readTime(value));
    return QDateTime(readDate(value), QTime(0, 0));
}

void TxmlNode::SetAttributeAsDateTime(const QByteArray &name, const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // The year's last two digits, made non-negative: -5 gives ((-5 % 100) + 100) % 100 = 95.
    const QString yy = QStringLiteral("%1").arg(((date.year() % 100) + 100) % 100, 2, 10, QChar(u'0'));
    const QString dateText = date.toString(QStringLiteral("MMdd")) + yy;
    const QString timeText = time.toString(QStringLiteral("HH:mm:ss"));
    // The form AttributeAsDateTime reads: day 5 of month 3 at 09:07 gives "0305yy 09:07:00" with
    // yy the year's last two digits; midnight writes the date alone, an invalid or zero date the
    // time alone.
    if (!date.isValid() || date == ZeroDate())
        SetAttribute(name, timeText);
    else if (time == QTime(0, 0))
        SetAttribute(name, dateText);
    else
        SetAttribute(name, dateText + u' ' + timeText);
}

quint64 TxmlNode::AttributeAsSet(QByteArrayView name, const QString &items, quint64 defaultValue)
{
    QString value = Attribute(name);
    // Only a missing or empty value gives the default; "[]" gives 0.
    if (value.isEmpty())
        return defaultValue;
    // One bracket of any kind is cut from each end.
    if (value.startsWith(u'(') || value.startsWith(u'[') || value.startsWith(u'{'))
        value.remove(0, 1);
    if (value.endsWith(u')') || value.endsWith(u']') || value.endsWith(u'}'))
        value.chop(1);
    const QStringList list = splitItems(items);
    static const CharSet delims(" ,;");
    quint64 result = 0;
    const int words = WordCount(value, delims);
    for (int w = 1; w <= words; ++w) {
        const QString word = ExtractWord(w, value, delims);
        // With items "Bold,Italic,Under", "[Italic, Under]" sets bits 1 and 2, giving 6; unknown
        // words are ignored and items past the 64th cannot be set.
        for (int i = 0; i < list.size() && i < 64; ++i) {
            if (EqualText(list[i], word)) {
                result |= quint64(1) << i;
                break;
            }
        }
    }
    return result;
}

void TxmlNode::SetAttributeAsSet(const QByteArray &name, const QString &items, quint64 value)
{
    const QStringList list = splitItems(items);
    QStringList names;
    for (int i = 0; i < list.size() && i < 64; ++i)
        if (value & (quint64(1) << i))
            names << list[i];
    // Value 5 with those items writes "[Bold,Under]".
    SetAttribute(name, u'[' + names.join(u',') + u']');
}

int TxmlNode::AttributeAsIndex(QByteArrayView name, const QString &items, int defaultValue)
{
    const QString value = Attribute(name);
    const QStringList list = splitItems(items);
    // An empty or missing value matches an empty item, as in "a,,b".
    for (int i = 0; i < list.size(); ++i)
        if (EqualText(list[i], value))
            return i;
    return defaultValue;
}

void TxmlNode::SetAttributeAsIndex(const QByteArray &name, const QString &items, int index)
{
    static const CharSet delims(",;");
    // A negative index writes an empty value.
    SetAttribute(name, index >= 0 ? ExtractWord(index + 1, items, delims) : QString());
}

QString TxmlNode::AttributesText()
{
    // Nothing to show: leave the node's text as it is (decoding would trim it).
    if (!table() || attributes_->Count() == 0)
        return QString();
    Decode();
    QString out;
    for (int i = 0; i < attributes_->Count(); ++i) {
        const TAttrRec &rec = attributes_->Item(i);
        if (i > 0)
            out += u' ';
        // Each attribute as name="value", the value entity-encoded, separated by single spaces.
        out += FromAnsi(rec.Name) + QStringLiteral("=\"") + EncodeEntities(rec.Value) + u'"';
    }
    return out;
}

// --- TxmlNode: searches and merging ------------------------------------------------------------

TxmlNode *TxmlNode::FindChildByAttribute(QByteArrayView name, QByteArrayView attrName, const QString &value)
{
    // An empty name accepts any element; a child without the attribute reads it as empty, so value
    // "" matches it.
    for (const auto &child : children_)
        if ((name.isEmpty() || sameAscii(child->Name, name)) && sameValue(child->Attribute(attrName), value))
            return child.get();
    return nullptr;
}

TxmlNode *TxmlNode::FindChildByAttributes(QByteArrayView name, const QStringList &lines)
{
    struct Condition
    {
        QByteArray name;
        QString value;
    };
    std::vector<Condition> conditions;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" asks for an empty or missing attribute.
        if (eq < 0)
            conditions.push_back({ToAnsi(line), QString()});
        else
            conditions.push_back({ToAnsi(QStringView(line).first(eq)), line.mid(eq + 1)});
    }
    for (const auto &child : children_) {
        // Here an empty name matches only children whose name is empty.
        if (!sameAscii(child->Name, name))
            continue;
        const bool all = std::all_of(conditions.begin(), conditions.end(), [&](const Condition &c) {
            return sameValue(child->Attribute(c.name), c.value);
        });
        if (all)
            return child.get();
    }
    return nullptr;
}

TxmlNode *TxmlNode::FindDescendantByAttribute(QByteArrayView name, QByteArrayView attrName,
                                              const QString &value)
{
    // The recursive order (own children first, then the whole search below each child in turn)
    // kept with an explicit stack of positions.
    if (TxmlNode *hit = FindChildByAttribute(name, attrName, value))
        return hit;
    // Each node's own children are checked together when the walk reaches that node, depth first,
    // so a hit among this node's children wins over anything deeper.
    std::vector<std::pair<TxmlNode *, int>> stack{{this, 0}};
    while (!stack.empty()) {
        // next++ updates the frame in place; the binding is not used once emplace_back can move
        // the frames.
        auto &[node, next] = stack.back();
        if (next >= node->ChildCount()) {
            stack.pop_back();
            continue;
        }
        TxmlNode *child = node->children_[next++].get();
        if (TxmlNode *hit = child->FindChildByAttribute(name, attrName, value))
            return hit;
        stack.emplace_back(child, 0);
    }
    return nullptr;
}

namespace {

bool sameAttributes(TxmlNode *a, TxmlNode *b, QByteArrayView keyAttr)
{
    const TStrAttrHash *ta = a->Attributes();
    const TStrAttrHash *tb = b->Attributes();
    // The same table, or none on either side, counts as equal.
    if (ta == tb)
        return true;
    a->Decode();
    b->Decode();
    if (!keyAttr.isEmpty()) {
        // With a key attribute only its values are compared, a missing one as empty.
        auto keyValue = [keyAttr](const TStrAttrHash *t) { return t ? t->Value(keyAttr) : QString(); };
        return sameValue(keyValue(ta), keyValue(tb));
    }
    // Without a key, a node with no table never equals one with a table, even an empty one, and
    // the counts must agree.
    if (!ta || !tb || ta->Count() != tb->Count())
        return false;
    for (int i = 0; i < ta->Count(); ++i) {
        const TAttrRec &rec = ta->Item(i);
        bool found = false;
        // Every attribute of a needs an equal one in b by name and value; duplicates are not
        // paired off.
        for (int j = 0; j < tb->Count() && !found; ++j)
            found = sameAscii(tb->Item(j).Name, rec.Name) && sameValue(tb->Item(j).Value, rec.Value);
        if (!found)
            return false;
    }
    return true;
}

} // namespace

TxmlNode *TxmlNode::FindSameChild(TxmlNode *node, QByteArrayView keyAttr)
{
    // Names are compared after StripAmpersands, so "&File" and "File" name the same element.
    for (const auto &child : children_)
        if (sameStrippedName(child->Name, node->Name) && sameAttributes(child.get(), node, keyAttr))
            return child.get();
    return nullptr;
}

namespace {

QByteArray foldedName(QByteArrayView name)
{
    // Folds as sameAscii does.
    QByteArray out = name.toByteArray();
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return out;
}

QString foldedValue(const QString &value)
{
    return LowerAscii(StripAmpersands(value));
}

void appendPart(QString &key, const QString &part)
{
    // A length prefix keeps parts from running together: "ab" then "c" gives "2:ab1:c", "a" then
    // "bc" gives "1:a2:bc".
    key += QString::number(part.size());
    key += u':';
    key += part;
}

// The children of a node by name and "Name" attribute, for CopyByName: find() gives what
// FindChildByAttribute(name, "Name", value) gives, without a pass over the siblings.
class NameIndex
{
public:
    explicit NameIndex(const std::vector<std::unique_ptr<TxmlNode>> &children)
    {
        for (const auto &child : children)
            add(child.get());
    }

    TxmlNode *find(QByteArrayView name, const QString &value) const
    {
        const QString key = foldedValue(value);
        // With no name, the first child with this Name value, whatever its element name.
        if (name.isEmpty())
            return anyName_.value(key);
        return byName_.value({foldedName(name), key});
    }

    // Lookups find the first child of a key: a later one is only kept when it is the first.
    void add(TxmlNode *child)
    {
        // Reading the attribute decodes a child that has attributes.
        const QString key = foldedValue(child->Attribute("Name"));
        const QPair<QByteArray, QString> named{foldedName(child->Name), key};
        if (!byName_.contains(named))
            byName_.insert(named, child);
        if (!anyName_.contains(key))
            anyName_.insert(key, child);
    }

private:
    QHash<QPair<QByteArray, QString>, TxmlNode *> byName_;
    QHash<QString, TxmlNode *> anyName_;
};

// The children of a node by what FindSameChild compares: the stripped name and the key
// attribute, or every attribute when there is no key. A child that repeats an attribute can be
// the same as nodes with other attributes, so those few are compared one by one.
class SameIndex
{
public:
    SameIndex(const std::vector<std::unique_ptr<TxmlNode>> &children, QByteArrayView keyAttr)
        : keyAttr_(keyAttr.toByteArray())
    {
        for (const auto &child : children)
            add(child.get());
    }

    TxmlNode *find(TxmlNode *node) const
    {
        bool regular = true;
        const QString key = keyOf(node, regular);
        Entry best{nullptr, -1};
        if (regular) {
            // A regular node is looked up by key; add keeps only the first child of each key.
            const auto it = first_.constFind(key);
            if (it != first_.constEnd())
                best = *it;
        }
        for (const Entry &e : irregular_) {
            // irregular_ is in child order, so entries after the hash hit cannot be the first
            // match.
            if (best.node && e.order > best.order)
                break;
            if (sameStrippedName(e.node->Name, node->Name) && sameAttributes(e.node, node, keyAttr_)) {
                // An earlier irregular child wins, as it would in the scan of FindSameChild.
                best = e;
                break;
            }
        }
        return best.node;
    }

    void add(TxmlNode *child)
    {
        bool regular = true;
        const QString key = keyOf(child, regular);
        const Entry e{child, next_++};
        if (!regular)
            irregular_.push_back(e);
        else if (!first_.contains(key))
            first_.insert(key, e);
    }

private:
    struct Entry
    {
        TxmlNode *node;
        qint64 order;
    };

    QString keyOf(TxmlNode *node, bool &regular) const
    {
        QString key;
        appendPart(key, LowerAscii(StripAmpersands(FromAnsi(node->Name))));
        const TStrAttrHash *table = node->Attributes();
        if (!keyAttr_.isEmpty()) {
            node->Decode();
            // The key attribute alone decides, as in sameAttributes.
            appendPart(key, foldedValue(table ? table->Value(keyAttr_) : QString()));
            return key;
        }
        if (!table) {
            // "N" for no table and "T" for a table keep a node without attributes apart from one
            // with an empty table, as sameAttributes does.
            key += u'N';
            return key;
        }
        node->Decode();
        std::vector<std::pair<QString, QString>> pairs;
        pairs.reserve(table->Count());
        for (int i = 0; i < table->Count(); ++i)
            pairs.emplace_back(FromAnsi(foldedName(table->Item(i).Name)), foldedValue(table->Item(i).Value));
        // Sorted so attribute order does not change the key.
        std::sort(pairs.begin(), pairs.end());
        // A name and value repeated after folding makes the node irregular.
        regular = std::adjacent_find(pairs.begin(), pairs.end()) == pairs.end();
        key += u'T';
        for (const auto &[name, value] : pairs) {
            appendPart(key, name);
            appendPart(key, value);
        }
        return key;
    }

    QByteArray keyAttr_;
    QHash<QString, Entry> first_;
    std::vector<Entry> irregular_;
    qint64 next_ = 0;
};

bool overlaps(const TxmlNode *a, const TxmlNode *b)
{
    // True when either node is the other or one of its ancestors.
    for (const TxmlNode *n = a; n; n = n->Parent())
        if (n == b)
            return true;
    for (const TxmlNode *n = b; n; n = n->Parent())
        if (n == a)
            return true;
    return false;
}

} // namespace

void TxmlNode::MergeFrom(TxmlNode *source, QByteArrayView keyAttr)
{
    if (!source)
        return;
    if (overlaps(this, source)) {
        // Merging a tree with a part of itself: the plain way, one sibling search at a time.
        struct Frame
        {
            TxmlNode *target;
            TxmlNode *source;
            int next;
        };
        std::vector<Frame> stack{{this, source, 0}};
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.next >= f.source->ChildCount()) {
                stack.pop_back();
                continue;
            }
            TxmlNode *child = f.source->children_[f.next].get();
            // A matching child is merged into; matched nodes keep their own attributes and text.
            if (TxmlNode *match = f.target->FindSameChild(child, keyAttr)) {
                ++f.next;
                stack.push_back({match, child, 0});
            } else {
                // Detach removes the child from the source, so the next child slides into f.next,
                // which stays as it is.
                f.target->AppendChild(child->Detach());
            }
        }
        return;
    }
    // Each target's children are indexed once; each source's children are compacted once, when
    // its frame ends (moving the unmatched ones out one by one would shift the rest each time).
    struct Frame
    {
        TxmlNode *target;
        TxmlNode *source;
        size_t next;
        size_t kept;
        std::unique_ptr<SameIndex> index;
    };
    std::vector<Frame> stack;
    stack.push_back({this, source, 0, 0, nullptr});
    while (!stack.empty()) {
        Frame &f = stack.back();
        auto &from = f.source->children_;
        if (f.next >= from.size()) {
            // Matched children were moved to the front; cutting at kept drops the emptied slots
            // left behind.
            from.resize(f.kept);
            stack.pop_back();
            continue;
        }
        // Built at the frame's first child, so a target is not indexed when its source has no
        // children.
        if (!f.index)
            f.index = std::make_unique<SameIndex>(f.target->children_, keyAttr);
        std::unique_ptr<TxmlNode> &slot = from[f.next++];
        TxmlNode *child = slot.get();
        if (TxmlNode *match = f.index->find(child)) {
            // Avoids moving a slot onto itself.
            if (&from[f.kept] != &slot)
                from[f.kept] = std::move(slot);
            ++f.kept;
            // f and slot are not used after push_back, which can move the frames.
            stack.push_back({match, child, 0, 0, nullptr});
        } else {
            std::unique_ptr<TxmlNode> moved = std::move(slot);
            moved->parent_ = nullptr;
            // The appended child is indexed so later source siblings can match it, as a scan of
            // the target would.
            f.index->add(f.target->AppendChild(std::move(moved)));
        }
    }
}

void TxmlNode::MergeFile(const QString &fileName, QByteArrayView keyAttr)
{
    // The loaded document is merged from; what stays in it is freed on return.
    std::unique_ptr<TxmlNode> doc = LoadXmlFile(fileName);
    MergeFrom(doc.get(), keyAttr);
}

void TxmlNode::CopyByName(TxmlNode *source, bool includeSource)
{
    // Matches by element name and Name attribute: a found target takes the source's attributes and
    // text, otherwise a child is added; nothing in the target is removed.
    if (!source)
        return;
    struct Frame
    {
        TxmlNode *target;
        TxmlNode *source;
        int next;
        std::unique_ptr<NameIndex> index; // the target's children, built at the first copy into it
    };
    std::vector<Frame> stack;
    auto copyOne = [&stack](TxmlNode *into, NameIndex *index, TxmlNode *from) {
        const QString key = from->Attribute("Name");
        // The includeSource copy is a single lookup and needs no index.
        TxmlNode *target =
            index ? index->find(from->Name, key) : into->FindChildByAttribute(from->Name, "Name", key);
        const bool created = !target;
        if (created)
            target = into->AddNamedChild(from->Name);
        // Settle the target's own values first: it counts as decoded from here on.
        target->Decode();
        from->Decode();
        if (from->Attributes()) {
            if (!target->Attributes())
                target->SetAttributes(std::make_unique<TStrAttrHash>());
            // Assign replaces every attribute of the target.
            target->Attributes()->Assign(*from->Attributes());
        }
        target->Text = from->Text;
        // New targets join the index so later siblings with the same key land in them; existing
        // ones are already there.
        if (created && index)
            index->add(target);
        stack.push_back({target, from, 0, nullptr});
    };
    // With includeSource the source node itself is copied as a child of this node; otherwise its
    // children go straight into this node.
    if (includeSource)
        copyOne(this, nullptr, source);
    else
        stack.push_back({this, source, 0, nullptr});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next >= f.source->ChildCount()) {
            stack.pop_back();
            continue;
        }
        if (!f.index)
            f.index = std::make_unique<NameIndex>(f.target->children_);
        // Read before copyOne, whose push_back can move the frames; the index lives on the heap
        // and keeps its address.
        TxmlNode *target = f.target;
        NameIndex *index = f.index.get();
        TxmlNode *child = f.source->children_[f.next++].get();
        copyOne(target, index, child);
    }
}

// --- files -------------------------------------------------------------------------------------

void TxmlNode::LoadFromFile(const QString &fileName)
{
    QByteArray bytes;
    // When ReadXmlFileBytes fails the method returns with the node unchanged.
    if (!ReadXmlFileBytes(fileName, bytes))
        return;
    TxmlParser parser(this);
    parser.Parse(bytes);
}

void TxmlNode::SaveToStream(QIODevice &stream, const QByteArray &encoding)
{
    const QByteArray bytes = WriteXml(*this, encoding);
    // A short write throws.
    if (stream.write(bytes) != bytes.size())
        throw EFileStreamError(QStringLiteral("Stream write error: ") + stream.errorString());
}

void TxmlNode::SaveToFile(const QString &fileName, const QByteArray &encoding)
{
    WriteXmlFile(*this, fileName, encoding);
}

std::unique_ptr<TxmlNode> LoadXmlFile(const QString &fileName)
{
    // The document's top node is named Root.
    auto doc = std::make_unique<TxmlNode>(QByteArrayLiteral("Root"));
    doc->LoadFromFile(fileName);
    return doc;
}

std::unique_ptr<TxmlNode> LoadXmlStream(QIODevice &stream)
{
    // Reads the whole device into memory first.
    return LoadXmlBytes(stream.readAll());
}

std::unique_ptr<TxmlNode> LoadXmlBytes(const QByteArray &bytes)
{
    auto doc = std::make_unique<TxmlNode>(QByteArrayLiteral("Root"));
    TxmlParser parser(doc.get());
    parser.Parse(bytes);
    return doc;
}

// --- entity helpers ----------------------------------------------------------------------------

namespace {

// Decoding shared by the 8-bit and the UTF-16 forms. Named entities reach Out as bytes,
// character references as code points: references of every value resolve, in element text too.
template <typename Char, typename Out> void decodeEntities(const Char *s, qsizetype n, Out &out)
{
    // Read as unsigned, so bytes from 0x80 up are never negative.
    auto at = [&](qsizetype i) -> char32_t { return static_cast<char32_t>(s[i]); };
    auto startsWith = [&](qsizetype i, const char *word) {
        // The comparison is exact: "&AMP;" is not a named entity.
        for (qsizetype k = 0; word[k]; ++k)
            if (i + k >= n || at(i + k) != static_cast<unsigned char>(word[k]))
                return false;
        return true;
    };
    qsizetype i = 0;
    while (i < n) {
        const char32_t c = at(i);
        if (c != '&') {
            out.copy(i);
            ++i;
            continue;
        }
        // "&nbsp;" gives a plain space, byte 0x20.
        static const struct
        {
            const char *word;
            char value;
        } named[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
        bool done = false;
        for (const auto &e : named) {
            if (startsWith(i, e.word)) {
                out.byte(static_cast<unsigned char>(e.value));
                i += qsizetype(strlen(e.word));
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (i + 1 < n && at(i + 1) == '#') {
            qsizetype end = i + 2;
            // The reference reaches to the next ";", or the end of the text when there is none,
            // and all of it is consumed; characters after the digits are ignored, so "&#65zz;"
            // gives "A".
            while (end < n && at(end) != ';')
                ++end;
            qsizetype k = i + 2;
            int base = 10;
            // "&#x41;" and "&#$41;" are hexadecimal, "&#65;" decimal.
            if (k < end && (at(k) == 'x' || at(k) == '$')) {
                base = 16;
                ++k;
            }
            quint64 value = 0;
            bool digits = false;
            for (; k < end; ++k) {
                const char32_t d = at(k);
                int v;
                if (d >= '0' && d <= '9')
                    v = int(d - '0');
                else if (base == 16 && d >= 'a' && d <= 'f')
                    v = int(d - 'a' + 10);
                else if (base == 16 && d >= 'A' && d <= 'F')
                    v = int(d - 'A' + 10);
                else
                    break;
                digits = true;
                // Capped so long digit runs cannot overflow; any capped value fails the range test
                // below.
                value = std::min<quint64>(value * base + v, 0x7FFFFFFF);
            }
            // A reference that names no character (no digits, code 0, beyond Unicode) stays as
            // text: a NUL in a decoded value would cut it short when it is written.
            if (!digits || value == 0 || value > 0x10FFFF) {
                // Only "&#" is copied here; the rest follows as plain text, so "&#;" stays "&#;".
                out.copy(i);
                out.copy(i + 1);
                i += 2;
                continue;
            }
            // References to U+EF80..U+EFFF stand for file-name bytes that are not UTF-8 (the
            // writer's form of the escape code points U+DC80..U+DCFF).
            char32_t code = static_cast<char32_t>(value);
            // "&#xEFE9;" becomes U+DCE9, which the byte sink writes as the single byte 0xE9.
            if (code >= 0xEF80 && code <= 0xEFFF)
                code = 0xDC00 + (code - 0xEF00);
            out.codePoint(code);
            i = end + 1;
            continue;
        }
        // In "a & b" only the ampersand goes, giving "a  b".
        ++i; // an unknown "&" is dropped
    }
}

// The sinks write through a pointer into a buffer as long as the input: decoding never makes
// text longer ("&#N;" is longer than the UTF-8 or UTF-16 form of N).
struct ByteOut
{
    const char *src;
    char *w;
    void copy(qsizetype i) { *w++ = src[i]; }
    void byte(unsigned char b) { *w++ = static_cast<char>(b); }
    // UTF-8; the escape code points of file-name bytes give those bytes back.
    void codePoint(char32_t c)
    {
        // Surrogates outside the escape range become U+FFFD.
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c >= 0xDC80 && c <= 0xDCFF) {
                *w++ = static_cast<char>(c - 0xDC00);
                return;
            }
            c = 0xFFFD;
        }
        if (c < 0x80) {
            *w++ = char(c);
        } else if (c < 0x800) {
            *w++ = char(0xC0 | (c >> 6));
            *w++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *w++ = char(0xE0 | (c >> 12));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        } else {
            *w++ = char(0xF0 | (c >> 18));
            *w++ = char(0x80 | ((c >> 12) & 0x3F));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        }
    }
};

struct WideOut
{
    const QChar *src;
    QChar *w;
    void copy(qsizetype i) { *w++ = src[i]; }
    // A named entity's byte is ASCII, so QChar(b) is that character.
    void byte(unsigned char b) { *w++ = QChar(b); }
    void codePoint(char32_t c)
    {
        // Code points past U+FFFF take a surrogate pair: "&#x1F600;", nine units, becomes two;
        // escape code points U+DC80..U+DCFF pass as single units.
        if (c < 0x10000) {
            *w++ = QChar(char16_t(c));
        } else {
            *w++ = QChar(QChar::highSurrogate(c));
            *w++ = QChar(QChar::lowSurrogate(c));
        }
    }
};

} // namespace

// Decodes text in its own buffer when nobody else shares it.
void decodeText(QByteArray &text)
{
    if (!text.contains('&'))
        return;
    // A shared buffer is decoded into a new array so its other holders keep the encoded bytes.
    if (!text.isDetached()) {
        text = DecodeEntities(QByteArrayView(text));
        return;
    }
    ByteOut sink{text.constData(), text.data()};
    decodeEntities(reinterpret_cast<const unsigned char *>(text.constData()), text.size(), sink);
    // The tail past the last written byte is cut.
    text.truncate(sink.w - text.constData());
}

QByteArray DecodeEntities(QByteArrayView s)
{
    if (!s.contains('&'))
        return s.toByteArray();
    // Room for the input's length is enough; the result is cut to what was written.
    QByteArray out(s.size(), Qt::Uninitialized);
    ByteOut sink{s.data(), out.data()};
    decodeEntities(reinterpret_cast<const unsigned char *>(s.data()), s.size(), sink);
    out.truncate(sink.w - out.constData());
    return out;
}

QString DecodeEntities(QStringView s)
{
    if (!s.contains(u'&'))
        return s.toString();
    QString out(s.size(), Qt::Uninitialized);
    WideOut sink{s.data(), out.data()};
    decodeEntities(reinterpret_cast<const char16_t *>(s.data()), s.size(), sink);
    out.truncate(sink.w - out.constData());
    return out;
}

QString EncodeEntities(QStringView s)
{
    QString out;
    out.reserve(s.size());
    // "a<b&c" becomes "a&lt;b&amp;c".
    for (QChar c : s) {
        switch (c.unicode()) {
        // Output stops at a NUL; the rest of the text is not written.
        case 0:
            return out;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString StripAmpersands(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An "&" is dropped and the next character kept: "&&" gives "&", a final "&" vanishes.
        if (s[i] == u'&') {
            ++i;
            if (i >= s.size())
                break;
        }
        out += s[i];
    }
    return out;
}

} // namespace kalido
