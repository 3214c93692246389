// Reading and saving throughput against pugixml and QXmlStreamReader, on the same generated
// documents: a ~20 MB settings-like document and a 2 KB project-like file. BM_ParseRead loads a
// document and reads every element's text and every attribute value as the QString a Qt program
// works with; BM_Parse only loads (our parser leaves attributes in the source bytes until read).
#include "xml/CodePage.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QByteArray>
#include <QXmlStreamReader>
#include <random>
#include <string>
#include <vector>

using namespace kalido;

namespace {

// Indents two spaces per level and ends each line with CRLF, e.g. level 3 gives six spaces.
void line(QByteArray &out, int level, const QByteArray &text)
{
    out.append(2 * level, ' ');
    out += text;
    out += "\r\n";
}

// Names are taken in a fixed cycle, so no element gets a name twice while count stays at or below
// the 16 names; callers ask for 5 to 15. Each value is a random word, and one in three also gets a
// number of up to five digits.
QByteArray attributes(std::mt19937 &rng, int count)
{
    static const char *const names[] = {"id",     "name",  "path",   "left",    "top",     "width",
                                        "height", "color", "Source", "Caption", "enabled", "mode",
                                        "delay",  "order", "title",  "comment"};
    // Values mix plain words, entity references and raw multi-byte UTF-8, so every reader must
    // decode both references and UTF-8.
    static const char *const words[] = {"photo",
                                        "music",
                                        "Tom &amp; Jerry",
                                        "&lt;none&gt;",
                                        "3",
                                        "True",
                                        "False",
                                        "/home/user/Pictures/Holiday 2024/img",
                                        "&quot;quoted&quot;",
                                        "caf&#233;",
                                        "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
                                        "-12",
                                        "Office 2007 Blue"};
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += ' ';
        out += names[i % std::size(names)];
        out += "=\"";
        out += words[rng() % std::size(words)];
        if (rng() % 3 == 0)
            out += QByteArray::number(rng() % 100000);
        out += '"';
    }
    return out;
}

// Elements with 5 to 15 attributes, 3 to 5 levels deep, entity references in values and text.
QByteArray settingsDocument(qsizetype size)
{
    // A fixed seed, so every run and every library parses the same bytes.
    std::mt19937 rng(20241211);
    QByteArray out = "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n  <settings>\r\n";
    // The size is checked only after each whole group, so the document ends a little over size.
    while (out.size() < size) {
        line(out, 2, "<group" + attributes(rng, 5 + rng() % 11) + " >");
        // Each group has 2 to 7 items. About half are empty elements, and the rest hold 1 to 4
        // value elements whose text has an entity reference.
        for (int i = 0, n = 2 + rng() % 6; i < n; ++i) {
            const bool deep = rng() % 2;
            if (!deep) {
                line(out, 3, "<item" + attributes(rng, 5 + rng() % 11) + " />");
                continue;
            }
            line(out, 3, "<item" + attributes(rng, 5 + rng() % 11) + " >");
            for (int j = 0, m = 1 + rng() % 4; j < m; ++j)
                line(out, 4,
                     "<value" + attributes(rng, 5 + rng() % 11) + ">text &amp; more " +
                         QByteArray::number(rng() % 1000) + "</value>");
            line(out, 3, "</item>");
        }
        line(out, 2, "</group>");
    }
    line(out, 1, "</settings>");
    return out;
}

// One root with 12 attributes, then Item lines until the text reaches 1900 bytes; the closing tag
// brings it to about 2 KB.
QByteArray projectDocument()
{
    std::mt19937 rng(7);
    QByteArray out = "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n";
    line(out, 1, "<project" + attributes(rng, 12) + " >");
    // Item texts also carry an entity reference.
    while (out.size() < 1900)
        line(out, 2,
             "<Item>/home/user/Music/Album &amp; Co/track " + QByteArray::number(rng() % 100) +
                 ".mp3</Item>");
    line(out, 1, "</project>");
    return out;
}

// Each document is built once, on first use, and shared by all benchmarks. Every benchmark calls
// this before its loop, so generation is never timed.
const QByteArray &input(bool large)
{
    static const QByteArray settings = settingsDocument(20 * 1024 * 1024);
    static const QByteArray project = projectDocument();
    return large ? settings : project;
}

void parseKalido(benchmark::State &state, bool large)
{
    const QByteArray &bytes = input(large);
    for (auto _ : state) {
        auto doc = LoadXmlBytes(bytes);
        benchmark::DoNotOptimize(doc.get());
    }
    // Throughput counts input bytes, so figures compare across parsers.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void parsePugixml(benchmark::State &state, bool large)
{
    const QByteArray &bytes = input(large);
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Walks the tree with an explicit stack. Children are pushed last to first so they pop in document
// order; the document node itself is visited too.
void parseReadKalido(benchmark::State &state, bool large)
{
    const QByteArray &bytes = input(large);
    for (auto _ : state) {
        auto doc = LoadXmlBytes(bytes);
        std::vector<TxmlNode *> pending{doc.get()};
        while (!pending.empty()) {
            TxmlNode *node = pending.back();
            pending.pop_back();
            for (int i = node->ChildCount() - 1; i >= 0; --i)
                pending.push_back(node->Child(i));
            // Text is converted to QString for every node, the way the program uses it.
            QString text = FromAnsi(node->GetText());
            benchmark::DoNotOptimize(text.constData());
            // Each value by its name, the way the program reads settings.
            if (const TStrAttrHash *attrs = node->Attributes()) {
                for (int i = 0; i < attrs->Count(); ++i) {
                    // Looks each value up by its name rather than by index, so the cost of the
                    // lookup is included.
                    QString value = node->Attribute(attrs->NameAt(i));
                    benchmark::DoNotOptimize(value.constData());
                }
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// With ToQString, texts and values are converted to QString for a fair comparison with the other
// readers; without it, only pugixml's own char pointers are touched.
template <bool ToQString> void parseReadPugixml(benchmark::State &state, bool large)
{
    const QByteArray &bytes = input(large);
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), bytes.size());
        std::vector<pugi::xml_node> pending{doc};
        while (!pending.empty()) {
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            // Only element children are pushed; an element's text is read through child_value
            // instead.
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                if (child.type() == pugi::node_element)
                    pending.push_back(child);
            if constexpr (ToQString) {
                QString text = QString::fromUtf8(node.child_value());
                benchmark::DoNotOptimize(text.constData());
            } else {
                benchmark::DoNotOptimize(node.child_value());
            }
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                if constexpr (ToQString) {
                    QString value = QString::fromUtf8(a.value());
                    benchmark::DoNotOptimize(value.constData());
                } else {
                    benchmark::DoNotOptimize(a.value());
                }
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Streams without building a tree. Only non-whitespace character data is converted, and attributes
// are converted on each start element.
void parseReadQXmlStreamReader(benchmark::State &state, bool large)
{
    const QByteArray &bytes = input(large);
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                for (const QXmlStreamAttribute &a : reader.attributes()) {
                    QString value = a.value().toString();
                    benchmark::DoNotOptimize(value.constData());
                }
            } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
                QString text = reader.text().toString();
                benchmark::DoNotOptimize(text.constData());
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Collects pugixml's output into one string in memory.
struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

void saveKalido(benchmark::State &state, bool large)
{
    // The tree is parsed once, outside the timed loop. The first untimed write decodes every node,
    // so the loop times writing alone.
    auto doc = LoadXmlBytes(input(large));
    qsizetype size = WriteXml(*doc).size(); // warm: every node decoded once
    for (auto _ : state) {
        const QByteArray out = WriteXml(*doc);
        benchmark::DoNotOptimize(out.constData());
    }
    // Throughput counts the bytes written, not the input bytes.
    state.SetBytesProcessed(state.iterations() * size);
}

void savePugixml(benchmark::State &state, bool large)
{
    const QByteArray &bytes = input(large);
    pugi::xml_document doc;
    doc.load_buffer(bytes.constData(), bytes.size());
    size_t size = 0;
    // A new writer on each iteration makes its string grow from empty; size keeps the output
    // length of the last iteration.
    for (auto _ : state) {
        StringWriter writer;
        doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
        size = writer.out.size();
        benchmark::DoNotOptimize(writer.out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

} // namespace

int main(int argc, char **argv)
{
    // Large-document benchmarks report in milliseconds. The project-file ones below keep the
    // library's default unit.
    benchmark::RegisterBenchmark("BM_ParseRead/Kalido", parseReadKalido, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ParseRead/PugixmlQString", parseReadPugixml<true>, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ParseRead/Pugixml", parseReadPugixml<false>, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ParseRead/QXmlStreamReader", parseReadQXmlStreamReader, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ParseReadProject/Kalido", parseReadKalido, false);
    benchmark::RegisterBenchmark("BM_ParseReadProject/PugixmlQString", parseReadPugixml<true>, false);
    benchmark::RegisterBenchmark("BM_ParseReadProject/Pugixml", parseReadPugixml<false>, false);
    benchmark::RegisterBenchmark("BM_ParseReadProject/QXmlStreamReader", parseReadQXmlStreamReader, false);
    benchmark::RegisterBenchmark("BM_Parse/Kalido", parseKalido, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Parse/Pugixml", parsePugixml, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Save/Kalido", saveKalido, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Save/Pugixml", savePugixml, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ParseProject/Kalido", parseKalido, false);
    benchmark::RegisterBenchmark("BM_ParseProject/Pugixml", parsePugixml, false);
    benchmark::RegisterBenchmark("BM_SaveProject/Kalido", saveKalido, false);
    benchmark::RegisterBenchmark("BM_SaveProject/Pugixml", savePugixml, false);
    // Called after every benchmark is registered, so the command-line flags apply to all of them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
