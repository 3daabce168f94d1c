// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace lv {

// The desktop's open-file dialog: GTK 3's native file chooser when GTK can
// be loaded and started, else zenity or kdialog, else none: every dialog
// counts as cancelled, and `report` tells the player what to install.
// `startFolder`, when given, names the folder each dialog starts in (empty:
// the dialog's own choice).
std::unique_ptr<Dialogs> MakeDesktopDialogs(std::function<void(const std::string&)> report,
                                            std::function<std::string()> startFolder = {});

// A pattern such as "*.lvd" matching either letter case: "*.[lL][vV][dD]".
std::string CaseBlindPattern(const std::string& pattern);

}  // namespace lv
