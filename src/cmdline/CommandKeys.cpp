/*
 * Parses a command line into named keys and writes each value into a published property of a
 * settings object, with helpers for reading option files and lenient numbers. Each TCommandRecord
 * in KeyTable names a key. Parse hands the parser every key's name and first syntax word and
 * applies the first OptionFile parameter. It then stores the parser's "name=value" lines in Params
 * and passes each through SetKey. SetKey resolves a key to its record, converts the value through
 * the record's TPropertyFormat, walks a dotted property path and writes through storeValue;
 * Validate runs last, after every key is set.
 */
#include "cmdline/CommandKeys.h"

#include "cmdline/CmdParser.h"
#include "project/PropertyAccess.h"
#include "util/FsName.h"
#include "util/Paths.h"
#include "util/Text.h"
#include "xml/CodePage.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringConverter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kalido {

void TPropertyFormat::Add(const QVariant &value, const QString &name, const QString &alias,
                          const QString &description)
{
    Records.push_back({value, name, alias, description});
}

// Looks the text up by name or alias in the order records were added, so the first match gives the
// typed value. Text that matches no record is passed on unchanged as a string, for storeValue to
// write through the property's text form.
QVariant TPropertyFormat::Convert(const QString &text) const
{
    for (const TPropertyRecord &r : Records)
        if (EqualText(r.Name, text) || EqualText(r.Alias, text))
            return r.Value;
    return text;
}

TCommandKeys::TCommandKeys(QObject *properties) : Properties(properties)
{
    // Registered for every key set, so FindKey knows "log" even though SetKey handles it before
    // any property lookup.
    AddKey(QStringLiteral("log"), QStringLiteral("log  &lt;FileName&gt;"),
           QStringLiteral("Don`t show errors. Write them to the log file"));
}

TCommandKeys::~TCommandKeys() = default;

// KeyTable owns the record. The returned pointer stays valid as the table grows, since only the
// unique_ptr moves, and ends when RemoveKey erases it or the keys are destroyed.
TCommandRecord *TCommandKeys::AddKey(const QString &name, const QString &syntax, const QString &description,
                                     std::unique_ptr<TPropertyFormat> format)
{
    auto record = std::make_unique<TCommandRecord>();
    record->Name = name;
    record->Syntax = syntax;
    record->Description = description;
    record->Format = std::move(format);
    KeyTable.push_back(std::move(record));
    return KeyTable.back().get();
}

// A word matches a record by its name or its whole syntax first. Each syntax's first word is tried
// only when no record matches that way, so an exact name always wins over another key's short
// form.
TCommandRecord *TCommandKeys::FindKey(const QString &word) const
{
    for (const auto &r : KeyTable)
        if (EqualText(r->Name, word) || EqualText(r->Syntax, word))
            return r.get();
    // The parser hands on a key typed in its short form ("q" of "q &lt;n&gt;") as typed.
    static const CharSet wordDelims(" <");
    // An empty word is never matched here, since a syntax starting with a delimiter would give an
    // empty first word.
    for (const auto &r : KeyTable)
        if (!word.isEmpty() && EqualText(ExtractWord(1, r->Syntax, wordDelims), word))
            return r.get();
    return nullptr;
}

// Erases and frees the record at that address, leaving other records' pointers intact; a pointer
// not in the table is ignored.
void TCommandKeys::RemoveKey(TCommandRecord *record)
{
    for (auto it = KeyTable.begin(); it != KeyTable.end(); ++it) {
        if (it->get() == record) {
            KeyTable.erase(it);
            return;
        }
    }
}

// Tests the raw parameter lines, not the stored properties. The name is the text before the first
// '=' (a whole line without one), compared case-insensitively, e.g. "-R=" matches name1 "-r".
bool TCommandKeys::HasParam(const QString &name1, const QString &name2) const
{
    for (const QString &line : Params) {
        const QString name = line.section(u'=', 0, 0);
        if (name.compare(name1, Qt::CaseInsensitive) == 0 || name.compare(name2, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Builds " <program file name> <syntax>" by cutting the executable path's folder off.
QString TCommandKeys::UsageLine(const QString &syntax) const
{
    const QString exe = ExePath();
    return u' ' + exe.mid(ExtractFolder(exe).size()) + u' ' + syntax;
}

namespace {

// Splits at the first '=', so a value may itself hold '=' ("a=b=c" gives name "a", value "b=c"). A
// line without '=' gives an empty name, which SetKey ignores.
void splitLine(const QString &line, QString &name, QString &value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        name.clear();
        value.clear();
        return;
    }
    name = line.left(eq);
    value = line.mid(eq + 1);
}

} // namespace

// Returns whether the parser produced any parameter. That result is fixed before the keys are set,
// so an exception from SetKey or Validate propagates instead of a result.
bool TCommandKeys::Parse(const QString &commandLine)
{
    static const CharSet wordDelims(" <");
    QStringList words;
    // Both a key's name and the first word of its syntax are given to the parser as keywords;
    // AddParserKeys then adds the subclass's extras.
    for (const auto &r : KeyTable) {
        words << ExtractWord(1, r->Syntax, wordDelims);
        words << r->Name;
    }
    AddParserKeys(words);

    TCmdParser parser(words, commandLine);
    parser.Parse();

    QString name;
    QString value;
    // Only the first OptionFile with a value is applied, and before the command line's own keys,
    // so a key given on the command line is set later and overrides the file's.
    for (const QString &line : std::as_const(parser.Params)) {
        splitLine(line, name, value);
        if (EqualText(name, QStringLiteral("OptionFile")) && !value.isEmpty()) {
            applyOptionFile(value);
            break;
        }
    }

    // Params is stored before any SetKey, so HasParam sees every parameter wherever it appears;
    // CurrentParam holds the index of the line being set.
    Params = parser.Params;
    PositionalCount = parser.PositionalCount;
    const bool result = !Params.isEmpty();
    for (int i = 0; i < Params.size(); ++i) {
        CurrentParam = i;
        splitLine(Params[i], name, value);
        SetKey(name, value);
    }
    Validate();
    return result;
}

// Each line of the file is a name=value pair, in any of the three line-ending styles. Lines
// without '=' are skipped, and values are unescaped, unlike command-line values. The file is read
// as UTF-8 or code page 1252, never as UTF-16.
void TCommandKeys::applyOptionFile(const QString &fileName)
{
    const QString text = ReadTextFile(fileName, false);
    QString name;
    QString value;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        splitLine(line, name, value);
        SetKey(name, UnescapeValue(value));
    }
}

namespace {

[[noreturn]] void invalidValue(const QString &value, const QString &name)
{
    throw EInvalidCommandKeyValue(QStringLiteral("invalid value \"") + value + QStringLiteral("\" for key ") +
                                  name);
}

bool isFloat(const TPropInfo &prop)
{
    const int id = prop.meta.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Writes a value as the key's format gave it: text goes through the text forms of the
// property, an ordinal selects an enumeration value, numbers go to floating-point properties.
void storeValue(QObject &obj, const TPropInfo &prop, const QVariant &value)
{
    // Floating-point properties take any value through LenientFloat, and the double is narrowed
    // for a float property. A read-only property or a refused write becomes EPropertyError.
    if (isFloat(prop)) {
        const double d = LenientFloat(value);
        const QVariant v = prop.meta.metaType().id() == QMetaType::Float ? QVariant(float(d)) : QVariant(d);
        if (!prop.writable || !prop.meta.write(&obj, v))
            throw EPropertyError(QStringLiteral("Property ") + QString::fromLatin1(prop.name) +
                                 QStringLiteral(" cannot be written"));
        return;
    }
    const int typeId = value.metaType().id();
    const bool ordinal =
        typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::UInt;
    // An ordinal 0 or 1 sets a Boolean through its text form; other ordinals fall through and are
    // written as their digits.
    if (prop.kind == TPropKind::Boolean && ordinal && (value.toInt() == 0 || value.toInt() == 1)) {
        SetPropText(obj, prop, value.toInt() ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    }
    // An ordinal picks the enumerator with that value and writes its key name. A value no
    // enumerator has throws EPropertyError, which SetKey reports as an invalid value.
    if (prop.kind == TPropKind::Enumeration && ordinal) {
        const QMetaEnum e = prop.meta.enumerator();
        const char *key = e.valueToKey(value.toInt());
        if (!key)
            throw EPropertyError(QStringLiteral("Invalid property element: ") + value.toString());
        SetPropText(obj, prop, QString::fromLatin1(key));
        return;
    }
    SetPropText(obj, prop, value.toString());
}

} // namespace

// Keys "log" and "ll" are kept on this object and work without a settings object; all other keys
// are dropped when Properties is null.
void TCommandKeys::SetKey(const QString &name, const QString &value)
{
    if (name.isEmpty())
        return;
    if (EqualText(name, QStringLiteral("log"))) {
        LogFile = value;
        return;
    }
    // Only "i" or "info" switch the info log on; any other level leaves InfoLog as it was.
    if (EqualText(name, QStringLiteral("ll"))) {
        if (EqualText(value, QStringLiteral("i")) || EqualText(value, QStringLiteral("info")))
            InfoLog = true;
        return;
    }
    if (!Properties)
        return;
    if (EqualText(name, QStringLiteral("-nogui"))) {
        SetPropText(*Properties, "NoGUI", QStringLiteral("True"));
        return;
    }
    // The record's Name, not the word typed, is the property path, so "-do" writes the property
    // DeleteOriginals named by its record.
    const TCommandRecord *record = FindKey(name);
    if (!record)
        throw EInvalidCommandKey(QStringLiteral("Invalid command key name ") + name);
    const QString &key = record->Name;
    const QVariant v = record->Format ? record->Format->Convert(value) : QVariant(value);

    try {
        // A Boolean key given without a value is switched on.
        if (value.isEmpty()) {
            // Lookup errors are swallowed here; a non-Boolean property, or one not found, falls
            // through to the general path below, which reports it.
            try {
                const auto prop = FindPublishedProperty(*Properties->metaObject(), key.toLatin1());
                if (prop && prop->kind == TPropKind::Boolean) {
                    SetPropText(*Properties, *prop, QStringLiteral("True"));
                    return;
                }
            } catch (const Exception &) {
            }
        }

        // A path "A.B.C" names property C of the object held by property B of the object held
        // by property A of the settings object.
        const QStringList path = key.split(u'.');
        QObject *target = Properties;
        for (qsizetype i = 0; target && i + 1 < path.size(); ++i) {
            const auto holder = FindPublishedProperty(*target->metaObject(), path[i].toLatin1());
            target = holder && holder->kind == TPropKind::Object
                         ? holder->meta.read(target).value<QObject *>()
                         : nullptr;
        }
        if (!target)
            throw Exception(QStringLiteral("object for property ") + key + QStringLiteral(" not found"));
        const QString &propName = path.last();
        const auto prop = FindPublishedProperty(*target->metaObject(), propName.toLatin1());
        if (!prop)
            throw Exception(QStringLiteral("Property ") + propName + QStringLiteral(" does not exists"));
        storeValue(*target, *prop, v);
    } catch (const EPropertyError &) {
        invalidValue(value, key);
    }
}

QString UnescapeValue(const QString &text)
{
    if (!text.contains(u'\\'))
        return text;
    QString r = ReplaceAll(text, QStringLiteral("\\\\"), QString(QChar(1)));
    r = ReplaceAll(r, QStringLiteral("\\n"), QStringLiteral("\n"));
    return ReplaceAll(r, QString(QChar(1)), QStringLiteral("\\"));
}

// Values already holding a double or float are returned as they are. Text loses its spaces and the
// locale's group separator, then every ',' and '.' becomes the locale's decimal point before
// parsing. So with a locale whose decimal point is ',' and whose group separator is neither mark,
// "1.5" reads as 1.5; a failure names the original text.
double LenientFloat(const QVariant &value, const QLocale &locale)
{
    const int id = value.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return value.toDouble();
    const QString original = value.toString();
    QString text = original;
    text.remove(u' ');
    if (!locale.groupSeparator().isEmpty())
        text.remove(locale.groupSeparator());
    const QString decimal = locale.decimalPoint();
    QString normal;
    for (QChar c : std::as_const(text))
        normal += (c == u',' || c == u'.') ? decimal : QString(c);
    bool ok = false;
    const double d = locale.toDouble(normal, &ok);
    if (!ok)
        throw Exception(u'\'' + original + QStringLiteral("' is not a valid floating point value"));
    return d;
}

// The size cap is checked before each chunk is appended, so reading stops once the file would pass
// 64 MiB. An interrupted read is retried, and every error path closes the descriptor before
// throwing.
QString ReadTextFile(const QString &fileName, bool allowUtf16)
{
    // Option and list files are small; a larger one is refused rather than read whole.
    constexpr qint64 maxSize = 64 * 1024 * 1024;
    const int fd = FsOpen(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                        QString::fromLocal8Bit(std::strerror(errno)));
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw Exception(QStringLiteral("Cannot read file \"") + fileName + QStringLiteral("\". ") +
                            QString::fromLocal8Bit(std::strerror(err)));
        }
        if (n == 0)
            break;
        if (bytes.size() + n > maxSize) {
            ::close(fd);
            throw Exception(QStringLiteral("Cannot read file \"") + fileName +
                            QStringLiteral("\". The file is too large"));
        }
        bytes.append(buf, n);
    }
    ::close(fd);

    // A UTF-8 byte-order mark is always honoured and stripped, UTF-16 marks only when allowUtf16
    // is set. Without a mark the bytes are tried as strict UTF-8 and, if any sequence is invalid,
    // decoded as code page 1252 instead.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (allowUtf16 && bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (allowUtf16 && bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromCp1252(bytes);
}

} // namespace kalido
