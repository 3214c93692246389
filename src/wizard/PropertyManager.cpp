/*
 * Connects named controls on a wizard page to properties of a settings object. TPropertyManager
 * records, for each control class, which property holds the control's value, optionally for each
 * binding kind; a single instance is created on first use. TPropertyBindings takes texts of the
 * form property=controls and splits them once. On the first load or store against a settings
 * class, it resolves the settings property, its kind, and the controls found by name. LoadBindings
 * copies settings into the controls and StoreBindings copies them back. Char, Boolean or
 * enumeration, set and other properties each map either to one control or to a list of controls,
 * one per value or bit.
 */
#include "wizard/PropertyManager.h"

#include "project/PropertyAccess.h"
#include "util/Text.h"

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <climits>

namespace kalido {

TPropertyManager::TPropertyManager()
{
    // Names are compared with the runtime meta-object class name, which includes the namespace, so
    // the kalido widgets are registered with theirs.
    RegisterDefaultProperty(QStringLiteral("kalido::TxRadioGroup"), QStringLiteral("itemIndex"));
    RegisterDefaultProperty(QStringLiteral("QLineEdit"), QStringLiteral("text"));
    RegisterDefaultProperty(QStringLiteral("kalido::TxButtonEdit"), QStringLiteral("text"));
    RegisterDefaultProperty(QStringLiteral("QCheckBox"), QStringLiteral("checked"));
    RegisterDefaultProperty(QStringLiteral("QRadioButton"), QStringLiteral("checked"));
    RegisterDefaultProperty(QStringLiteral("QComboBox"), QStringLiteral("currentText"));
    RegisterDefaultProperty(QStringLiteral("QSpinBox"), QStringLiteral("value"));
}

// A second registration of the same class and property, compared without case, is ignored even
// with a different kind, so the first kind registered is the one kept.
void TPropertyManager::RegisterDefaultProperty(const QString &className, const QString &propertyName,
                                               int kind)
{
    for (const Entry &e : entries_) {
        if (e.className.compare(className, Qt::CaseInsensitive) == 0 &&
            e.propertyName.compare(propertyName, Qt::CaseInsensitive) == 0)
            return;
    }
    entries_.append({className, propertyName, kind});
}

// Class names must match, without case; a derived class is not found through its base. Example:
// with entries (X, a, bkChar) then (X, b, bkState), bkState gives b, bkChar gives a, and any other
// kind falls back to a, the class's first entry. An earlier bkAny entry matches every kind. The
// result is empty when the class has no entry.
QString TPropertyManager::GetDefaultProperty(const QString &className, int kind) const
{
    const Entry *first = nullptr;
    for (const Entry &e : entries_) {
        if (e.className.compare(className, Qt::CaseInsensitive) != 0)
            continue;
        if (e.kind == kind || e.kind == bkAny)
            return e.propertyName;
        if (!first)
            first = &e;
    }
    return first ? first->propertyName : QString();
}

namespace {
std::unique_ptr<TPropertyManager> propertyManager;
} // namespace

// Created on first use by PropertyManager. After FreePropertyManager, the next call builds a fresh
// manager that has only the built-in entries, so any registrations made since are gone.
void CreatePropertyManager()
{
    if (!propertyManager)
        propertyManager = std::make_unique<TPropertyManager>();
}

TPropertyManager &PropertyManager()
{
    CreatePropertyManager();
    return *propertyManager;
}

void FreePropertyManager()
{
    propertyManager.reset();
}

// ---- bindings ----

namespace {

enum class SettingKind { Char, Enumerated, Set, Other };

SettingKind settingKind(const TPropInfo &prop)
{
    // A QChar property counts as Char whatever its kind. Boolean is handled as an enumeration
    // whose 0 is False and any other value is True.
    if (prop.meta.metaType().id() == QMetaType::QChar)
        return SettingKind::Char;
    switch (prop.kind) {
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
        return SettingKind::Enumerated;
    case TPropKind::Set:
        return SettingKind::Set;
    default:
        return SettingKind::Other;
    }
}

TPropInfo settingProperty(const QObject &settings, const QString &name)
{
    // Only published properties are found, looked up by their Latin-1 name. An unknown name fails
    // the whole load or store.
    std::optional<TPropInfo> prop = FindPublishedProperty(*settings.metaObject(), name.toLatin1());
    if (!prop)
        throw EPropertyError(QStringLiteral("Unknown property: ") + name);
    return *prop;
}

int readOrdinal(const QObject &settings, const TPropInfo &prop)
{
    // Through the text form, which knows every kind of enumeration and set.
    const QString text = GetPropText(settings, prop);
    switch (prop.kind) {
    case TPropKind::Boolean:
        // False gives 0 and True gives 1.
        return TextToBool(text) ? 1 : 0;
    case TPropKind::Enumeration:
        return TextToEnum(prop.meta.enumerator(), text);
    case TPropKind::Set:
        return TextToSet(prop.meta.enumerator(), text);
    default:
        return prop.meta.read(&settings).toInt();
    }
}

void writeOrdinal(QObject &settings, const TPropInfo &prop, int value)
{
    // The reverse of readOrdinal, writing through the text form. Any nonzero Boolean value becomes
    // True.
    switch (prop.kind) {
    case TPropKind::Boolean:
        SetPropText(settings, prop, value != 0 ? QStringLiteral("True") : QStringLiteral("False"));
        break;
    case TPropKind::Enumeration:
        SetPropText(settings, prop, EnumToText(prop.meta.enumerator(), value));
        break;
    case TPropKind::Set:
        SetPropText(settings, prop, SetToText(prop.meta.enumerator(), value));
        break;
    default:
        throw EPropertyError(QStringLiteral("Property ") + QString::fromLatin1(prop.name) +
                             QStringLiteral(" is not enumerated"));
    }
}

// The control's default property for Kind, checked to exist on the control.
QMetaProperty controlProperty(const QObject &control, int kind)
{
    // Uses the runtime class name, so a control whose own class is unregistered has no default
    // property, even when its base class is registered.
    const QString className = QString::fromLatin1(control.metaObject()->className());
    const QString name = PropertyManager().GetDefaultProperty(className, kind);
    if (name.isEmpty())
        throw EBindingError(QStringLiteral("Default property for class ") + className +
                            QStringLiteral(" not defined"));
    const int index = control.metaObject()->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        throw EPropertyError(QStringLiteral("Unknown property: ") + name);
    return control.metaObject()->property(index);
}

// Delphi-style variant conversion into a control's property: a number to a Boolean is True when
// it is not 0, a number to text is its decimal text, a text to a number must be a number.
void writeControl(QObject &control, const QMetaProperty &p, const QVariant &value)
{
    QVariant v = value;
    const bool text = v.metaType().id() == QMetaType::QString;
    switch (p.metaType().id()) {
    case QMetaType::Bool:
        if (!text) {
            // A value that is not text, such as an int of 2 or an enumeration index, becomes true
            // when it is nonzero.
            v = v.toDouble() != 0;
        } else if (const QString s = v.toString();
                   EqualText(s, QStringLiteral("True")) || EqualText(s, QStringLiteral("False"))) {
            v = TextToBool(s);
        } else {
            // Any other text is read as a whole number, so "0" gives false and "7" gives true.
            v = TextToInt(s, LLONG_MIN, LLONG_MAX) != 0;
        }
        break;
    case QMetaType::Int:
        if (text)
            v = static_cast<int>(TextToInt(v.toString(), INT_MIN, INT_MAX));
        else
            v = v.toInt();
        break;
    case QMetaType::QString:
        v = v.toString();
        break;
    default:
        // QVariant conversion decides every other type, and a conversion it cannot make throws.
        if (!v.convert(p.metaType()))
            throw EPropertyError(QStringLiteral("Invalid value for property ") +
                                 QString::fromLatin1(p.name()));
    }
    if (!p.write(&control, v))
        throw EPropertyError(QStringLiteral("Property ") + QString::fromLatin1(p.name()) +
                             QStringLiteral(" cannot be written"));
}

// A settings value for a control, text preferred: numbers stay numbers so that the control's
// own kind decides (a check box takes 1 as ticked), everything else goes as its text.
QVariant settingValue(const QObject &settings, const TPropInfo &prop)
{
    if (prop.kind == TPropKind::Integer)
        return prop.meta.read(&settings);
    return GetPropText(settings, prop);
}

int controlOrdinal(const QObject &control, const QMetaProperty &p)
{
    // A check box or radio button gives 1 or 0. A radio group gives its index, or -1 when none is
    // checked.
    const QVariant v = p.read(&control);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toInt();
}

// The control's value as text, the form every settings property takes.
QString controlText(const QObject &control, const QMetaProperty &p)
{
    const QVariant v = p.read(&control);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

bool isValidEnumValue(const TPropInfo &prop, int value)
{
    // A Boolean accepts any value, which writeOrdinal turns into True or False. An enumeration
    // accepts only a value that has a key in its enumerator.
    if (prop.kind == TPropKind::Boolean)
        return true;
    return prop.meta.enumerator().valueToKey(value) != nullptr;
}

} // namespace

// One binding, split once; the rest is filled in for one settings class.
struct TPropertyBindings::Binding
{
    QString property;
    QString controls;  // as written
    QStringList names; // the names of a list
    // The settings meta-object the fields below were found for. It stays null until a resolve
    // succeeds, and goes back to null when one starts again.
    const QMetaObject *resolvedFor = nullptr;
    TPropInfo prop;
    SettingKind kind = SettingKind::Other;
    // The control named Controls, and one per listed name (null where none is found), each
    // with the default property the binding uses.
    QPointer<QObject> control;
    QMetaProperty controlProperty;
    std::vector<std::pair<QPointer<QObject>, QMetaProperty>> listed;
};

TPropertyBindings::TPropertyBindings(QObject *page) : page_(page) {}

TPropertyBindings::~TPropertyBindings() = default;

void TPropertyBindings::SetBindings(const QStringList &texts)
{
    texts_ = texts;
    bindings_.clear();
    bindings_.reserve(texts.size());
    for (const QString &text : texts) {
        Binding b;
        // Only the first '=' splits the text. Example: "Mode=rbA,rbB" gives the property Mode, the
        // controls "rbA,rbB", and the names rbA and rbB. A text without '=' gives empty controls
        // and one empty name.
        b.property = text.section(u'=', 0, 0);
        b.controls = text.section(u'=', 1);
        b.names = b.controls.split(u',');
        bindings_.push_back(std::move(b));
    }
}

QObject *TPropertyBindings::findControl(const QString &name) const
{
    if (!page_ || name.isEmpty())
        return nullptr;
    // Takes the first object below the page, at any depth, whose object name matches without case.
    // An empty name never matches.
    for (QObject *child : page_->findChildren<QObject *>()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

TPropertyBindings::Binding &TPropertyBindings::resolved(Binding &b, const QObject &settings) const
{
    if (b.resolvedFor == settings.metaObject())
        return b;
    // Nothing is kept until all of it is found: a failure is met again on the next load or store.
    b.resolvedFor = nullptr;
    b.prop = settingProperty(settings, b.property);
    b.kind = settingKind(b.prop);
    // Char bindings use the control's bkChar property, other bindings its bkAny one, and
    // single-control enumerations use bkState.
    const int kind = b.kind == SettingKind::Char ? bkChar : b.kind == SettingKind::Other ? bkAny : bkState;
    // Controls is looked up whole, so with a single name this is that control.
    b.control = findControl(b.controls);
    b.controlProperty = b.control ? controlProperty(*b.control, kind) : QMetaProperty();
    b.listed.clear();
    if (b.kind == SettingKind::Enumerated || b.kind == SettingKind::Set) {
        // A set has 32 elements; controls past the 32nd are never loaded or stored.
        for (qsizetype i = 0; i < b.names.size() && (b.kind != SettingKind::Set || i < 32); ++i) {
            QObject *c = findControl(b.names[i]);
            // A name with no control keeps its place as a null entry, so index i still stands for
            // value i or bit i.
            b.listed.emplace_back(c, c ? controlProperty(*c, bkState) : QMetaProperty());
        }
    }
    b.resolvedFor = settings.metaObject();
    return b;
}

void TPropertyBindings::LoadBindings(QObject &settings)
{
    for (Binding &binding : bindings_) {
        // Resolving can throw, and the bindings before this one have then already been loaded.
        const Binding &b = resolved(binding, settings);
        QObject *c = b.control;
        switch (b.kind) {
        case SettingKind::Char:
            if (c) {
                const QChar ch = b.prop.meta.read(&settings).value<QChar>();
                // A null char is written as empty text.
                writeControl(*c, b.controlProperty, ch.isNull() ? QString() : QString(ch));
            }
            break;
        case SettingKind::Enumerated: {
            const int value = readOrdinal(settings, b.prop);
            // With two or more names, each listed control is ticked only when the value equals its
            // position. For example, value 1 over rbA,rbB,rbC ticks rbB and clears the other two.
            // A single name gets the value itself, such as a radio group's index.
            if (b.names.size() >= 2) {
                for (std::size_t i = 0; i < b.listed.size(); ++i) {
                    if (QObject *l = b.listed[i].first)
                        writeControl(*l, b.listed[i].second, value == int(i));
                }
            } else if (c) {
                writeControl(*c, b.controlProperty, value);
            }
            break;
        }
        case SettingKind::Set: {
            // Bit i ticks listed control i. For example, bits 5 (binary 101) tick the first and
            // third controls and clear the rest.
            const quint32 bits = static_cast<quint32>(readOrdinal(settings, b.prop));
            for (std::size_t i = 0; i < b.listed.size(); ++i) {
                if (QObject *l = b.listed[i].first)
                    writeControl(*l, b.listed[i].second, (bits >> i & 1u) != 0);
            }
            break;
        }
        case SettingKind::Other:
            if (c)
                writeControl(*c, b.controlProperty, settingValue(settings, b.prop));
            break;
        }
    }
}

void TPropertyBindings::StoreBindings(QObject &settings)
{
    for (Binding &binding : bindings_) {
        const Binding &b = resolved(binding, settings);
        QObject *c = b.control;
        switch (b.kind) {
        case SettingKind::Char:
            if (c) {
                const QString s = controlText(*c, b.controlProperty);
                // The first character of the control's text is stored, or a null char when the
                // text is empty.
                if (!b.prop.meta.write(&settings, QVariant::fromValue(s.isEmpty() ? QChar() : s.front())))
                    throw EPropertyError(QStringLiteral("Property ") + b.property +
                                         QStringLiteral(" is read-only"));
            }
            break;
        case SettingKind::Enumerated:
            if (b.names.size() == 1) {
                if (c) {
                    const int value = controlOrdinal(*c, b.controlProperty);
                    // A radio group with nothing checked leaves the value as it was.
                    if (isValidEnumValue(b.prop, value))
                        writeOrdinal(settings, b.prop, value);
                }
            } else {
                // The first listed control that reads 1 sets the value to its position. When none
                // is checked, the value is left as it was.
                for (std::size_t i = 0; i < b.listed.size(); ++i) {
                    QObject *l = b.listed[i].first;
                    if (l && controlOrdinal(*l, b.listed[i].second) == 1) {
                        writeOrdinal(settings, b.prop, int(i));
                        break;
                    }
                }
            }
            break;
        case SettingKind::Set: {
            // With no controls written, the set is left alone rather than cleared.
            if (b.controls.isEmpty())
                break;
            quint32 bits = 0;
            for (std::size_t i = 0; i < b.listed.size(); ++i) {
                QObject *l = b.listed[i].first;
                if (l && controlOrdinal(*l, b.listed[i].second) == 1)
                    bits |= 1u << i;
            }
            writeOrdinal(settings, b.prop, static_cast<int>(bits));
            break;
        }
        case SettingKind::Other:
            if (c) {
                // A check box bound to a number stores 1 or 0, which loads back as ticked or not.
                const QVariant v = b.controlProperty.read(c);
                if (b.prop.kind == TPropKind::Integer && v.metaType().id() == QMetaType::Bool)
                    SetPropText(settings, b.prop, v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                else
                    SetPropText(settings, b.prop, controlText(*c, b.controlProperty));
            }
            break;
        }
    }
}

} // namespace kalido
