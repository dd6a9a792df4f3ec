#pragma once

#include <QString>

namespace lumetta {

enum class BoxIcon { None, Error };

// Every message box of the program goes through here, so that tests can read
// the texts without a modal loop. Call on the UI thread only.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a box with one OK button and returns once it is dismissed.
    virtual void show(const QString& caption, const QString& text, BoxIcon icon) = 0;
};

}  // namespace lumetta
