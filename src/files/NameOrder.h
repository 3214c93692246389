#pragma once

#include <QLocale>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QCollator;

namespace kalido {

// The order a Linux file manager shows a folder's entries in by name: numbers compared as
// numbers (IMG_2 before IMG_10, 01 next to 1), letters without regard to case and by the
// collation of a locale (é next to e), names that collate equal ordered by their bytes. Names
// are the file system's bytes; bytes that are not valid UTF-8 sort after the letters, by value.
//
// Folders whose names are all ASCII are ordered through precomputed byte keys built from the
// collation's own weights for each ASCII character; a folder holding any other name goes
// through the collator's sort keys. Where the two could disagree (a collation that joins ASCII
// letters, such as Danish "aa" or Czech "ch") every folder goes through the collator.
//
// One object per scan: it keeps buffers between folders and is not shared between threads.
class TNameOrder
{
public:
    // The user's collation (LC_COLLATE through QLocale::system()); the C and POSIX locales,
    // which would compare plain code units, take English collation instead.
    TNameOrder();
    explicit TNameOrder(const QLocale &collation);
    ~TNameOrder();
    TNameOrder(const TNameOrder &) = delete;
    TNameOrder &operator=(const TNameOrder &) = delete;

    // Fills order with the indexes of names (0 … size - 1) in display order.
    void Arrange(std::span<const std::string_view> names, std::vector<std::uint32_t> &order);

    // The locale whose collation is used.
    QLocale Collation() const;
    // Whether all-ASCII folders take the precomputed keys (false for collations that join
    // ASCII letters).
    bool AsciiKeys() const;

    struct Profile;

private:
    void arrangeAscii(std::span<const std::string_view> names, std::vector<std::uint32_t> &order);
    void arrangeCollated(std::span<const std::string_view> names, std::vector<std::uint32_t> &order);

    std::shared_ptr<const Profile> profile_;
    std::unique_ptr<QCollator> collator_; // made for the first folder that needs it
    std::string keys_;                    // the current folder's ASCII keys, one after another
    struct KeySpan
    {
        std::uint64_t head; // the key's first eight bytes, big-endian, so most compares end here
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::vector<KeySpan> spans_;
};

} // namespace kalido
