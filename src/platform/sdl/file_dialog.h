#pragma once
#include <memory>

#include "platform/platform.h"

namespace lv {

// The desktop's open-file dialog: GTK 3's native file chooser when GTK can
// be loaded and started, else zenity or kdialog, else none (every dialog
// counts as cancelled, and stderr says why once).
std::unique_ptr<Dialogs> MakeDesktopDialogs();

// A pattern such as "*.lvd" matching either letter case: "*.[lL][vV][dD]".
std::string CaseBlindPattern(const std::string& pattern);

}  // namespace lv
