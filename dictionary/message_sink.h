// Where the dictionaries' messages go. The core has no window: the desktop
// application shows each text in a modal message box, the command-line tool
// prints it, tests record it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace numora {

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  // Shows one fixed text (CP932) and returns when the user has taken note.
  virtual void ShowMessage(std::string_view cp932Text) = 0;
};

// Keeps the texts in order, for callers that decide later what to show.
class CMessageList : public IMessageSink {
 public:
  void ShowMessage(std::string_view cp932Text) override { m_Messages.emplace_back(cp932Text); }
  std::vector<std::string> m_Messages;
};

}  // namespace numora
