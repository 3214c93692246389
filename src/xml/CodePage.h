#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kalido {

// The program's 8-bit strings (element and attribute names, element text, 8-bit properties) hold
// UTF-8, the code page of a Linux desktop. They convert to and from QString the way file names do
// (FsDecode/FsEncode): a byte that is not part of valid UTF-8 reads as the escape code point
// U+DC80 + byte and writes back as that byte, so a file name that is not valid UTF-8 survives
// every conversion.
QString FromAnsi(QByteArrayView bytes);
QByteArray ToAnsi(QStringView text);

// Length (1 to 4) of the valid UTF-8 sequence at p, or 0 where the bytes there are not one:
// overlong forms, surrogates and code points above U+10FFFF are invalid.
int Utf8SequenceLength(const unsigned char *p, const unsigned char *end);
bool IsValidUtf8(QByteArrayView bytes);

// Windows-1252, the code page of files written by earlier versions and on the program's original
// platform. Its five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of
// the same number, so no byte is lost.
QString FromCp1252(QByteArrayView bytes);
QByteArray Cp1252ToUtf8(QByteArrayView bytes);

// The text of an XML file as the engine reads it: a file that is valid UTF-8 is UTF-8 (a
// byte-order mark is dropped); any other file is Windows-1252 through and through.
QByteArray XmlFileText(const QByteArray &bytes);

// Two 8-bit names are equal without regard to letter case (Unicode case folding).
bool SameAnsiText(QByteArrayView a, QByteArrayView b);

} // namespace kalido
