#include "files/NameOrder.h"

#include "util/FsName.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>

namespace kalido {

// What the ASCII keys need to know of one collation; worked out once per locale and process.
struct TNameOrder::Profile
{
    QLocale locale;
    // The collation's rank of each ASCII character on its own, case ignored; 0 for characters
    // the collation ignores (control characters).
    std::array<std::uint8_t, 128> weight{};
    // Stands for a whole run of digits: the rank of "0", which the collation gives to numbers.
    std::uint8_t number = 0;
    bool asciiKeys = false;
};

namespace {

QCollator makeCollator(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isAscii(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The key of an all-ASCII name: the rank of each character in turn, ignored ones left out, and
// each run of digits as the number's marker, its count of significant digits and those digits,
// so that numbers compare by value and leading zeros do not count.
void appendKey(const TNameOrder::Profile &profile, std::string_view name, std::string &key)
{
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!isDigit(c)) {
            if (const std::uint8_t w = profile.weight[c & 0x7F])
                key.push_back(char(w));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && isDigit(static_cast<unsigned char>(name[end])))
            ++end;
        while (i < end && name[i] == '0')
            ++i;
        const std::size_t digits = end - i;
        key.push_back(char(profile.number));
        // The count in one byte; from 255 digits on, 255 and then the count in two.
        key.push_back(char(std::min<std::size_t>(digits, 255)));
        if (digits >= 255) {
            key.push_back(char(digits >> 8));
            key.push_back(char(digits & 0xFF));
        }
        key.append(name.substr(i, digits));
        i = end;
    }
}

std::string keyOf(const TNameOrder::Profile &profile, std::string_view name)
{
    std::string key;
    appendKey(profile, name, key);
    return key;
}

int compareBytes(std::string_view a, std::string_view b)
{
    return a.compare(b);
}

// Whether the ASCII keys order a sample of names exactly as the collation does. Collations
// that join letters (Danish "aa" after "z", Czech "ch" after "h") or rank a character among
// the digits fail here.
bool keysAgree(const TNameOrder::Profile &profile, const QCollator &collator)
{
    std::vector<std::string> names;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            names.push_back({a, b});
    for (int c = 0x20; c < 0x7F; ++c) {
        if (c == '/')
            continue;
        names.push_back(std::string("a") + char(c) + "1");
        names.push_back(std::string("a1") + char(c));
        names.push_back(std::string("9") + char(c));
    }
    const auto byCollator = [&](const std::string &x, const std::string &y) {
        const int r = collator.compare(QString::fromLatin1(x), QString::fromLatin1(y));
        return r != 0 ? r < 0 : x < y;
    };
    const auto byKeys = [&](const std::string &x, const std::string &y) {
        const int r = keyOf(profile, x).compare(keyOf(profile, y));
        return r != 0 ? r < 0 : x < y;
    };
    std::vector<std::string> collated = names;
    std::sort(collated.begin(), collated.end(), byCollator);
    std::sort(names.begin(), names.end(), byKeys);
    return names == collated;
}

std::shared_ptr<const TNameOrder::Profile> makeProfile(const QLocale &locale)
{
    auto profile = std::make_shared<TNameOrder::Profile>();
    profile->locale = locale;
    const QCollator collator = makeCollator(locale);

    // Rank the characters on their own; the empty string ranks 0, so ignored characters do too.
    QStringList singles{QString()};
    for (int c = 1; c < 0x80; ++c)
        singles.append(QString(QChar(c)));
    std::stable_sort(singles.begin(), singles.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    int rank = 0;
    for (qsizetype i = 1; i < singles.size(); ++i) {
        if (collator.compare(singles[i - 1], singles[i]) < 0)
            ++rank;
        profile->weight[singles[i].front().unicode()] = std::uint8_t(rank);
    }
    profile->number = profile->weight['0'];
    profile->asciiKeys = profile->number != 0 && keysAgree(*profile, collator);
    return profile;
}

std::shared_ptr<const TNameOrder::Profile> profileFor(const QLocale &locale)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const TNameOrder::Profile>> profiles;
    const std::lock_guard lock(mutex);
    std::shared_ptr<const TNameOrder::Profile> &profile = profiles[locale.name()];
    if (!profile)
        profile = makeProfile(locale);
    return profile;
}

QLocale userCollation()
{
    const QLocale collation = QLocale::system().collation();
    if (collation.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return collation;
}

} // namespace

TNameOrder::TNameOrder() : TNameOrder(userCollation()) {}

TNameOrder::TNameOrder(const QLocale &collation) : profile_(profileFor(collation)) {}

TNameOrder::~TNameOrder() = default;

QLocale TNameOrder::Collation() const
{
    return profile_->locale;
}

bool TNameOrder::AsciiKeys() const
{
    return profile_->asciiKeys;
}

void TNameOrder::Arrange(std::span<const std::string_view> names, std::vector<std::uint32_t> &order)
{
    order.resize(names.size());
    std::iota(order.begin(), order.end(), 0u);
    if (names.size() < 2)
        return;
    if (profile_->asciiKeys && std::all_of(names.begin(), names.end(), isAscii))
        arrangeAscii(names, order);
    else
        arrangeCollated(names, order);
}

void TNameOrder::arrangeAscii(std::span<const std::string_view> names, std::vector<std::uint32_t> &order)
{
    keys_.clear();
    spans_.clear();
    spans_.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const auto offset = std::uint32_t(keys_.size());
        appendKey(*profile_, names[i], keys_);
        spans_.push_back({0, offset, std::uint32_t(keys_.size() - offset), i});
    }
    // Heads are taken once all keys are written: keys_ may have moved while it grew.
    for (KeySpan &k : spans_) {
        for (std::uint32_t j = 0; j < 8; ++j)
            k.head = k.head << 8 | (j < k.length ? static_cast<unsigned char>(keys_[k.offset + j]) : 0u);
    }
    // Zero padding keeps heads in key order: where a head differs only in padding, the shorter
    // key is a prefix of the longer and sorts first either way.
    const std::string_view keys(keys_);
    std::sort(spans_.begin(), spans_.end(), [&](const KeySpan &a, const KeySpan &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int r = keys.substr(a.offset, a.length).compare(keys.substr(b.offset, b.length));
        return r != 0 ? r < 0 : compareBytes(names[a.index], names[b.index]) < 0;
    });
    for (std::size_t i = 0; i < spans_.size(); ++i)
        order[i] = spans_[i].index;
}

void TNameOrder::arrangeCollated(std::span<const std::string_view> names, std::vector<std::uint32_t> &order)
{
    if (!collator_)
        collator_ = std::make_unique<QCollator>(makeCollator(profile_->locale));
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const std::string_view name : names)
        keys.push_back(collator_->sortKey(FsDecode(QByteArray(name.data(), qsizetype(name.size())))));
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int r = keys[a].compare(keys[b]);
        return r != 0 ? r < 0 : compareBytes(names[a], names[b]) < 0;
    });
}

} // namespace kalido
