#include "gui/message_loop.hpp"

#include <windows.h>

namespace vantle::gui {

void message_loop() {
    MSG message;
    for (;;) {
        const BOOL result = GetMessageA(&message, nullptr, 0, 0);
        if (result == 0 || result == -1) return;
        if (IsDialogMessageA(GetActiveWindow(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace vantle::gui
