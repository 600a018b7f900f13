#include <string>

#include "app_texts.h"
#include "entry/main_window.h"

namespace zovk {

void TfrmMain::ShowAboutBox() {
  const std::string text = std::string(AppTitle) + "\rVersion: " + AppVersion + "\r\r" +
                           "Copyright (C) The Quillora developers. All rights reserved.\r"
                           "Prints from web applications on this computer's printers.";
  platform_.ui.MessageBox(AboutCaption, text, MessageKind::kInformation);
}

}  // namespace zovk
