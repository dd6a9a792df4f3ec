/*
 * Turns a title into a name that fits one path component: slashes become underscores, control
 * characters spaces, and the result is cut to 255 bytes of UTF-8 less the bytes kept for the
 * extension. An empty, "." or ".." name becomes kFallbackName, and pathInFolder adds a slash only
 * when the folder does not end in one.
 */
#include "download/file_naming.h"

namespace lumetta {

namespace {

constexpr qsizetype kMaxNameBytes = 255;

QString withoutUnsafeCharacters(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('/'))
            result.append(QLatin1Char('_'));
        else if (c.unicode() < 32 || c.unicode() == 127)
            result.append(QLatin1Char(' '));
        else
            result.append(c);
    }
    return result.trimmed();
}

// Cuts `text` to at most `bytes` bytes of UTF-8 without splitting a character.
QString cutToUtf8Bytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured as one character, so a four-byte character is never cut in
        // half; an unpaired surrogate counts alone.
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
    // With ".flv" four bytes are kept, so the base is cut to 251; trimmed again because the cut
    // can leave a trailing space.
    QString name = cutToUtf8Bytes(withoutUnsafeCharacters(base), kMaxNameBytes - reservedBytes).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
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
