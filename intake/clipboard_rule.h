#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace lumetta {

// Whether clipboard text is taken into the link box when the program becomes
// active: 1 to 254 characters that begin with "http://" exactly.
bool isClipboardLink(const QString& text);

// The web link a text handed to the program holds (pasted with Ctrl+V, or
// dropped on the window): one http or https address with a host, blanks
// around it left out. Empty when the text is anything else (words, several
// addresses, a file's path), so that nothing but a link reaches the link box.
QString webLink(const QString& text);

// The web links of what is dropped or pasted, in their order: the addresses
// of a link (text/uri-list, as a browser's link drag carries them), or else
// the plain text when it is one link.
QStringList webLinks(const QMimeData& data);

}  // namespace lumetta
