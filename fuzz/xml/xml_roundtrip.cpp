// Parses any bytes, writes the tree, parses the result again and writes that: both writes must be
// the same bytes, and valid UTF-8. Where every name is an XML name, the written file must also be
// well-formed for another reader (pugixml) and give it the same elements, attributes and texts.
// The walking and merging operations run over the trees on the way.
#include "util/Text.h"
#include "xml/CodePage.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kalido;

namespace {

void fail(const char *what, int line)
{
    std::fprintf(stderr, "xml_roundtrip: line %d: %s\n", line, what);
    std::abort();
}

#define check(x) ((x) ? void() : fail(#x, __LINE__))

// An attribute name the reader would end early ("=", a blank, "/" or ">" inside it).
bool unreadableName(const QByteArray &name)
{
    for (char c : name)
        if (c == '=' || c == '/' || c == '>' || static_cast<unsigned char>(c) <= 32)
            return true;
    return false;
}

// What the format cannot carry is left out of the first tree: the text of an element with
// children (the reader keeps the line break before its end tag instead), attributes whose names
// the reader would cut short, and element names that are empty or begin with a blank, "/" or ">"
// (such an end tag reads as one without a name); those get a letter first. Nodes that write no
// line (an empty comment, one cut empty by a NUL, the writer's own marker comment) go too: an
// element whose only children they are would read back without children.
void dropWhatCannotComeBack(TxmlNode &doc)
{
    std::vector<TxmlNode *> pending{&doc};
    while (!pending.empty()) {
        TxmlNode *node = pending.back();
        pending.pop_back();
        for (int i = node->ChildCount() - 1; i >= 0; --i) {
            TxmlNode *child = node->Child(i);
            QByteArray text = child->GetText();
            if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
                text = TrimControls(QByteArrayView(text).first(nul)).toByteArray();
            if (text == "created by Tessel XML package" || (child->IsComment && text.isEmpty()))
                node->DeleteChild(i);
        }
        if (node != &doc && !node->IsComment) {
            if (node->Name.isEmpty())
                node->Name = "n";
            else if (unreadableName(node->Name.first(1)))
                node->Name[0] = 'n';
        }
        if (node->ChildCount() > 0 && node != &doc) {
            node->Decode();
            node->Text.clear();
        }
        if (TStrAttrHash *attrs = node->Attributes()) {
            node->Decode();
            auto kept = std::make_unique<TStrAttrHash>();
            for (int i = 0; i < attrs->Count(); ++i)
                if (!unreadableName(attrs->NameAt(i)))
                    kept->Add(attrs->Item(i).Name, attrs->Item(i).Value);
            if (kept->Count() != attrs->Count())
                node->SetAttributes(kept->Count() > 0 ? std::move(kept) : nullptr);
        }
        for (int i = 0; i < node->ChildCount(); ++i)
            pending.push_back(node->Child(i));
    }
}

bool isXmlName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool start = (c | 32) >= 'a' && (c | 32) <= 'z';
        const bool ok = start || c == '_' || c == ':' || c >= 0x80 ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

bool allXmlNames(TxmlNode &doc)
{
    std::vector<TxmlNode *> pending{&doc};
    while (!pending.empty()) {
        TxmlNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->ChildCount(); ++i) {
            TxmlNode *child = node->Child(i);
            if (child->IsComment)
                continue;
            if (!isXmlName(child->Name))
                return false;
            if (const TStrAttrHash *attrs = child->Attributes())
                for (int a = 0; a < attrs->Count(); ++a)
                    if (!isXmlName(attrs->NameAt(a)))
                        return false;
            pending.push_back(child);
        }
    }
    return true;
}

bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

QByteArray lineFeeds(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

// The same elements in the same order, with the same attributes and leaf texts.
void compare(TxmlNode &ours, const pugi::xml_node &theirs)
{
    std::vector<TxmlNode *> mine;
    for (int i = 0; i < ours.ChildCount(); ++i)
        if (!ours.Child(i)->IsComment)
            mine.push_back(ours.Child(i));
    std::vector<pugi::xml_node> other;
    for (pugi::xml_node n = theirs.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            other.push_back(n);
    check(mine.size() == other.size());
    for (size_t i = 0; i < mine.size(); ++i) {
        TxmlNode *node = mine[i];
        const pugi::xml_node &n = other[i];
        check(node->Name == n.name());
        const TStrAttrHash *attrs = node->Attributes();
        int count = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            check(attrs && count < attrs->Count());
            const TAttrRec &rec = attrs->Item(count++);
            check(rec.Name == a.name());
            if (!hasLoneSurrogate(rec.Value))
                check(rec.Value.toUtf8() == a.value());
        }
        check(count == (attrs ? attrs->Count() : 0));
        if (node->ChildCount() == 0) {
            const QByteArray text = node->GetText();
            if (IsValidUtf8(text))
                check(lineFeeds(text) == n.child_value());
        }
        compare(*node, n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto first = LoadXmlBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    dropWhatCannotComeBack(*first);
    const QByteArray written = WriteXml(*first);
    check(IsValidUtf8(written));
    auto second = LoadXmlBytes(written);
    const QByteArray again = WriteXml(*second);
    if (again != written && std::getenv("XML_ROUNDTRIP_SHOW"))
        std::fprintf(stderr, "first write:\n%s\nsecond write:\n%s\n", written.constData(), again.constData());
    check(again == written);

    if (allXmlNames(*second)) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_buffer(written.constData(), size_t(written.size()));
        bool anyElement = false;
        for (int i = 0; i < second->ChildCount() && !anyElement; ++i)
            anyElement = !second->Child(i)->IsComment;
        check(result.status == pugi::status_ok ||
              (!anyElement && result.status == pugi::status_no_document_element));
        if (result)
            compare(*second, doc);
    }

    if (TxmlNode *hit = second->FindDescendantByAttribute("", "a", ""))
        hit->Path();
    TxmlNode copy;
    copy.CopyByName(second.get(), false);
    first->MergeFrom(second.get(), "Name");
    check(IsValidUtf8(WriteXml(*first)));
    return 0;
}
