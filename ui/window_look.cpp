/*
 * Shared look of the windows: fonts with family fallbacks, themed icons, screen-reader texts and
 * palette colours. Each palette helper copies the widget's palette, changes a few colour roles and
 * sets it back, so roles it does not touch keep their values.
 */
#include "ui/window_look.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace lumetta::look {

namespace {

QFont font(const QStringList& families, int points, bool bold)
{
    QFont result;
    // Qt uses the first family in the list that the system has, so later entries only matter where
    // earlier fonts are missing.
    result.setFamilies(families);
    result.setPointSize(points);
    result.setBold(bold);
    // The window was drawn for a narrower face than the sans fonts found on
    // Linux desktops; a slight narrowing keeps every caption inside its control.
    result.setStretch(90);
    return result;
}

}  // namespace

QFont windowFont()
{
    return font({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                8, false);
}

QFont smallFont()
{
    return font({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                7, false);
}

QFont tahoma(int points, bool bold)
{
    return font({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                points, bold);
}

QIcon icon(const char* themeName, QStyle::StandardPixmap fallback)
{
    // The style's standard pixmap is used only when the current icon theme has no icon of that
    // name.
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

void describe(QWidget* widget, const QString& name, const QString& description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    // Both roles are set: Text colours input widgets such as edits, WindowText colours labels and
    // other plain text.
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setPlaceholderColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::PlaceholderText, colour);
    widget->setPalette(palette);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    // Without auto-fill a child widget does not paint its Window colour, and the parent shows
    // through.
    widget->setAutoFillBackground(true);
}

}  // namespace lumetta::look
