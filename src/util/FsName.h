#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kalido {

// The one conversion between file-system bytes and QString. Valid UTF-8 decodes as usual;
// every byte that is not part of a valid UTF-8 sequence becomes the escape code point
// U+DC80 + byte (a lone low surrogate), which encodes back to that byte. Names that are not
// valid UTF-8 therefore survive bytes -> QString -> bytes unchanged.
QString FsDecode(QByteArrayView bytes);
QByteArray FsEncode(QStringView name);

// Length (1 to 4) of the valid UTF-8 sequence at p, with its code point in cp, or 0 where the
// bytes there are not one: overlong forms, surrogates and code points above U+10FFFF are invalid.
int Utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t &cp);

// open(2) on a name given as QString, through FsEncode. Returns the descriptor or -1.
int FsOpen(const QString &name, int flags, int mode = 0);

} // namespace kalido
