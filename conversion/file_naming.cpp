#include "conversion/file_naming.h"

namespace lumetta {

namespace {

constexpr qsizetype kMaxNameBytes = 255;

// The bidirectional controls: invisible, and able to show the end of a name
// reversed, so that the extension seen is not the real one.
bool isBidiControl(QChar c)
{
    const char16_t code = c.unicode();
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

QString withoutUnsafeCharacters(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (isBidiControl(c))
            continue;
        if (c == QLatin1Char('/'))
            result.append(QLatin1Char('_'));
        else if (c.unicode() < 32 || c.unicode() == 127)
            result.append(QLatin1Char(' '));
        else
            result.append(c);
    }
    return result.trimmed();
}

// A name that starts with "." is hidden in file managers and folder listings.
QString withoutLeadingDots(QString name)
{
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    return name;
}

// Cuts `text` to at most `bytes` bytes of UTF-8 without splitting a character.
QString cutToUtf8Bytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const qsizetype size = text.mid(i, length).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        i += length;
    }
    return text.left(i);
}

}  // namespace

QString safeBaseName(const QString& base, qsizetype reservedBytes)
{
    QString name
        = cutToUtf8Bytes(withoutLeadingDots(withoutUnsafeCharacters(base)), kMaxNameBytes - reservedBytes).trimmed();
    if (name.isEmpty())
        name = kFallbackName;
    return name;
}

QString safeFileName(const QString& base, const QString& extension)
{
    const QString ext = withoutUnsafeCharacters(extension);
    return safeBaseName(base, ext.toUtf8().size()) + ext;
}

QString pathInFolder(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace lumetta
