#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStyle>

class QWidget;

namespace lumetta::look {

// The window colour of the main window and its panels.
inline const QColor kWindowColour{200, 158, 161};
inline const QColor kPanelBorder{255, 153, 0};
inline const QColor kNavy{0, 0, 128};
inline const QColor kGreyText{128, 128, 128};

// "MS Sans Serif" at 8 points where the system has it, a plain sans otherwise.
QFont windowFont();
QFont smallFont();
QFont tahoma(int points, bool bold = false);

// The desktop theme's icon, or Qt's own standard one.
QIcon icon(const char* themeName, QStyle::StandardPixmap fallback);

void setTextColour(QWidget* widget, const QColor& colour);
void setBackground(QWidget* widget, const QColor& colour);

}  // namespace lumetta::look
