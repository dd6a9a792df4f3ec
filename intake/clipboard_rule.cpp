#include "intake/clipboard_rule.h"

namespace lumetta {

bool isClipboardLink(const QString& text)
{
    constexpr int kMaxLength = 254;
    return !text.isEmpty() && text.size() <= kMaxLength && text.startsWith(QLatin1String("http://"));
}

}  // namespace lumetta
