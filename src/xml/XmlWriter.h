#pragma once

#include <QByteArray>
#include <QString>

namespace kalido {

class TxmlNode;

// The document's bytes: the declaration, the marker comment and the children of Document, two
// spaces of indentation per level, CR LF after every line, UTF-8 without byte-order mark.
// Characters are written as themselves; references stand only for what UTF-8 cannot carry (the
// lone surrogates that escape file-name bytes) and for what a reader would otherwise change in an
// attribute value (tabs, line breaks, blanks at either end). Encoding, when given, only
// goes into the declaration. Decodes every node it writes.
QByteArray WriteXml(TxmlNode &document, const QByteArray &encoding = {});

// Writes WriteXml's bytes to a file, replacing it. Failure throws EFileStreamError.
void WriteXmlFile(TxmlNode &document, const QString &fileName, const QByteArray &encoding = {});

} // namespace kalido
