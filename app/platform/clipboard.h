// The system clipboard as plain text. The system's clipboard form is CP932
// ending in one zero byte (the other platform's string end); on Linux the
// clipboard carries UTF-8 text/plain, so the form is converted here and the
// zero byte left out. Line ends pass unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace numora::platform {

// Replaces the clipboard's whole content with `cp932Block`. False when the
// clipboard cannot be had.
bool PutClipboardText(std::string_view cp932Block);
// The clipboard's plain text as CP932, or nothing when it holds no text or
// cannot be had.
std::optional<std::string> GetClipboardText();

}  // namespace numora::platform
