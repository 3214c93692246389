/*
 * Converts the published Qt properties of a QObject to and from fixed text forms. A property is
 * found through the meta-object (exact name first, then a scan compared with EqualText) and
 * described as a TPropInfo whose kind, fixed once by kindOf, picks the converter in GetPropText
 * and SetPropText. The overloads taking a name resolve it through requireProperty and forward to
 * those taking a TPropInfo. Each parser checks the whole text and throws EPropertyError before
 * meta.write is reached, so text that does not convert never reaches the object.
 */
#include "project/PropertyAccess.h"

#include "util/Text.h"
#include "xml/CodePage.h"

#include <QMetaEnum>
#include <QMetaType>
#include <QObject>
#include <QVariant>

#include <limits>

namespace kalido {

namespace {

// Builds the QString from the view's own size, so the name need not be null-terminated.
QString latin(QByteArrayView s)
{
    return QString::fromLatin1(s.data(), s.size());
}

// Picks the conversion used by both GetPropText and SetPropText; a type not listed falls to Other,
// which can be read but never written.
TPropKind kindOf(const QMetaProperty &p)
{
    // A Q_FLAG property also counts as an enumeration type, so the flag test has to come before
    // the enumeration test or sets would be read as single values.
    if (p.isFlagType())
        return TPropKind::Set;
    if (p.isEnumType())
        return TPropKind::Enumeration;
    const QMetaType type = p.metaType();
    // Pointer-to-QObject types each have their own type id, so they are recognised by this flag
    // before the switch on ids.
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return TPropKind::Object;
    switch (type.id()) {
    case QMetaType::Bool:
        return TPropKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TPropKind::Integer;
    case QMetaType::QString:
        return TPropKind::String;
    case QMetaType::QByteArray:
        return TPropKind::AnsiString;
    default:
        return TPropKind::Other;
    }
}

// The range an integral property type can hold, clipped to qint64.
void intRange(const QMetaType &type, qint64 &min, qint64 &max)
{
    // Example: a UShort property gets 0..65535, so SetPropText turns "70000" into an error instead
    // of letting the conversion wrap it.
    switch (type.id()) {
    case QMetaType::UInt:
        min = 0, max = std::numeric_limits<uint>::max();
        return;
    case QMetaType::Short:
        min = SHRT_MIN, max = SHRT_MAX;
        return;
    case QMetaType::UShort:
        min = 0, max = USHRT_MAX;
        return;
    case QMetaType::SChar:
        min = SCHAR_MIN, max = SCHAR_MAX;
        return;
    case QMetaType::UChar:
        min = 0, max = UCHAR_MAX;
        return;
    case QMetaType::Long:
    case QMetaType::LongLong:
        min = std::numeric_limits<qint64>::min(), max = std::numeric_limits<qint64>::max();
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned 64-bit values above the qint64 maximum cannot be written from text, because
        // TextToInt returns qint64.
        min = 0, max = std::numeric_limits<qint64>::max();
        return;
    default:
        // Int and any other id land here with the 32-bit signed range.
        min = INT_MIN, max = INT_MAX;
        return;
    }
}

// Keeps the QMetaProperty so later reads and writes need no second look-up by name.
TPropInfo infoOf(const QMetaProperty &p)
{
    return TPropInfo{QByteArray(p.name()), kindOf(p), p.isWritable(), p};
}

// Shared by the name-based GetPropText and SetPropText so that an unknown name gives the same
// error in both.
TPropInfo requireProperty(const QObject &obj, QByteArrayView name)
{
    auto found = FindPublishedProperty(*obj.metaObject(), name);
    if (!found)
        throw EPropertyError(QStringLiteral("Unknown property: ") + latin(name));
    return *found;
}

// True for powers of two only: 8 & 7 is 0, while 6 & 5 is 4 and 0 is excluded outright.
bool isSingleBit(int v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

QList<TPropInfo> PublishedProperties(const QMetaObject &cls)
{
    QList<TPropInfo> out;
    // Indices below this belong to QObject itself (objectName), so the loops start here and skip
    // them.
    const int first = QObject::staticMetaObject.propertyCount();
    for (int i = first; i < cls.propertyCount(); ++i)
        out.append(infoOf(cls.property(i)));
    return out;
}

std::optional<TPropInfo> FindPublishedProperty(const QMetaObject &cls, QByteArrayView name)
{
    const int first = QObject::staticMetaObject.propertyCount();
    const int exact = cls.indexOfProperty(name.toByteArray().constData());
    // Checking against first keeps a name that only QObject declares, such as objectName at index
    // 0, from being found.
    if (exact >= first)
        return infoOf(cls.property(exact));
    // Only when no exact match exists do we scan every published property, returning the first
    // whose name compares equal.
    const QString wanted = latin(name);
    for (int i = first; i < cls.propertyCount(); ++i) {
        const QMetaProperty p = cls.property(i);
        if (EqualText(QString::fromLatin1(p.name()), wanted))
            return infoOf(p);
    }
    return std::nullopt;
}

bool HasPublishedProperty(const QMetaObject &cls, QByteArrayView name)
{
    return FindPublishedProperty(cls, name).has_value();
}

QString EnumToText(const QMetaEnum &e, int value)
{
    // An out-of-range value (possible only through code) still has a text: its number.
    if (const char *key = e.valueToKey(value))
        return QString::fromLatin1(key);
    return QString::number(value);
}

// Only single-bit keys are named, so combined keys are never listed twice; a value of 0 gives an
// empty text.
QString SetToText(const QMetaEnum &e, int value)
{
    QStringList names;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int v = e.value(i);
        // Example: keys A=1, B=2, AB=3 and value 3 give "A,B"; AB is skipped as it has two bits.
        if (isSingleBit(v) && (value & v) == v)
            names.append(QString::fromLatin1(e.key(i)));
    }
    return names.join(u',');
}

int TextToEnum(const QMetaEnum &e, const QString &text)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (EqualText(QString::fromLatin1(e.key(i)), text))
            return e.value(i);
    throw EPropertyError(QStringLiteral("Invalid property element: ") + text);
}

int TextToSet(const QMetaEnum &e, const QString &text)
{
    // Accepts "[A, B]" as well as "A,B"; the brackets are removed only when both are present.
    QString body = text.trimmed();
    if (body.startsWith(u'[') && body.endsWith(u']'))
        body = body.mid(1, body.size() - 2);
    int value = 0;
    // An empty text or "[]" is the empty set, 0.
    if (body.trimmed().isEmpty())
        return value;
    for (const QString &part : body.split(u',')) {
        const QString name = part.trimmed();
        bool found = false;
        for (int i = 0; i < e.keyCount(); ++i)
            if (isSingleBit(e.value(i)) && EqualText(QString::fromLatin1(e.key(i)), name)) {
                value |= e.value(i);
                found = true;
                break;
            }
        // One unknown element rejects the whole text, so no partial set is ever returned.
        if (!found)
            throw EPropertyError(QStringLiteral("Invalid property element: ") + name);
    }
    return value;
}

// Only the two words GetPropText writes are accepted; "1", "yes" and "" throw.
bool TextToBool(const QString &text)
{
    if (EqualText(text, QStringLiteral("True")))
        return true;
    if (EqualText(text, QStringLiteral("False")))
        return false;
    throw EPropertyError(QStringLiteral("Invalid property element: ") + text);
}

qint64 TextToInt(const QString &text, qint64 min, qint64 max)
{
    // Decimal digits with an optional sign, nothing else: no blanks, no fractions, no hex.
    const auto fail = [&text]() {
        return EPropertyError(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Catches the empty text and a lone "+" or "-".
    if (i == text.size())
        throw fail();
    // Accumulate as a negative number so that the lowest value fits.
    qint64 acc = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            throw fail();
        const int digit = c.unicode() - u'0';
        // Checks before multiplying that acc*10 - digit stays at or above the lowest qint64.
        // Example: acc -922337203685477580 with digit 8 gives exactly the lowest value, while
        // digit 9 fails.
        if (acc < (lowest + digit) / 10)
            throw fail();
        acc = acc * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" reaches the lowest value, which has no positive counterpart.
        if (acc == lowest)
            throw fail();
        acc = -acc;
    }
    // The property's range is checked after parsing, so "300" for a UChar property fails here.
    if (acc < min || acc > max)
        throw fail();
    return acc;
}

QString GetPropText(const QObject &obj, QByteArrayView name)
{
    return GetPropText(obj, requireProperty(obj, name));
}

QString GetPropText(const QObject &obj, const TPropInfo &prop)
{
    // Reads through the stored QMetaProperty, so prop must describe a property of obj's class.
    const QVariant v = prop.meta.read(&obj);
    switch (prop.kind) {
    case TPropKind::Integer:
        // Unsigned 64-bit values are printed unsigned so that those above the qint64 maximum do
        // not come out negative.
        if (prop.meta.metaType().id() == QMetaType::ULongLong ||
            prop.meta.metaType().id() == QMetaType::ULong)
            return QString::number(v.toULongLong());
        return QString::number(v.toLongLong());
    case TPropKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TPropKind::Enumeration:
        return EnumToText(prop.meta.enumerator(), v.toInt());
    case TPropKind::Set:
        return SetToText(prop.meta.enumerator(), v.toInt());
    case TPropKind::String:
        return v.toString();
    case TPropKind::AnsiString:
        return FromAnsi(v.toByteArray());
    case TPropKind::Object: {
        // An object property's text is the object's objectName, or empty for a null pointer.
        const QObject *o = v.value<QObject *>();
        return o ? o->objectName() : QString();
    }
    case TPropKind::Other:
        return v.toString();
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

void SetPropText(QObject &obj, QByteArrayView name, const QString &text)
{
    SetPropText(obj, requireProperty(obj, name), text);
}

void SetPropText(QObject &obj, const TPropInfo &prop, const QString &text)
{
    const QString name = QString::fromLatin1(prop.name);
    // Tested before parsing, so a read-only property gives this error even when the text is also
    // invalid.
    if (!prop.writable)
        throw EPropertyError(QStringLiteral("Property ") + name + QStringLiteral(" is read-only"));
    QVariant value;
    switch (prop.kind) {
    case TPropKind::Integer: {
        qint64 min = 0, max = 0;
        // The range comes from the property's own type, so TextToInt refuses values the target
        // cannot hold.
        intRange(prop.meta.metaType(), min, max);
        value = QVariant::fromValue(TextToInt(text, min, max));
        break;
    }
    case TPropKind::Boolean:
        value = QVariant(TextToBool(text));
        break;
    case TPropKind::Enumeration:
        value = QVariant(TextToEnum(prop.meta.enumerator(), text));
        break;
    case TPropKind::Set:
        value = QVariant(TextToSet(prop.meta.enumerator(), text));
        break;
    case TPropKind::String:
        value = QVariant(text);
        break;
    case TPropKind::AnsiString:
        value = QVariant(ToAnsi(text));
        break;
    case TPropKind::Object:
    case TPropKind::Other:
        throw EPropertyError(QStringLiteral("Property ") + name + QStringLiteral(" cannot be set from text"));
    }
    // The value is already checked; let Qt only change its representation to the property's type.
    if (prop.kind == TPropKind::Integer || prop.kind == TPropKind::Boolean) {
        // The parsed qint64 or bool is converted to the property's exact type, e.g. int or ushort,
        // which the range check has already made lossless.
        if (!value.convert(prop.meta.metaType()))
            throw EPropertyError(QStringLiteral("Property ") + name +
                                 QStringLiteral(" cannot be set from text"));
    }
    // A write that Qt refuses, for example by a setter that rejects the value, is also reported as
    // an error instead of being ignored.
    if (!prop.meta.write(&obj, value))
        throw EPropertyError(QStringLiteral("Property ") + name + QStringLiteral(" cannot be set from text"));
}

} // namespace kalido
