#pragma once

namespace vantle::gui {

// Runs the calling thread's message loop until WM_QUIT arrives or getting a
// message fails. Tab, the arrows, Enter and Esc work in the active dialog.
void message_loop();

}  // namespace vantle::gui
