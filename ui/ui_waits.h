#pragma once

namespace lumetta {

// The fixed pauses of the user interface (at close, at Exit, on the wait
// window's Stop). Tests pass one that returns at once.
class UiWaits {
public:
    virtual ~UiWaits() = default;
    virtual void sleepMs(int milliseconds) = 0;
};

}  // namespace lumetta
