// One command of the window, from where it starts to where it ends. When
// memory runs out on the way (a huge or crafted file opened, dropped or
// harvested again), the command ends there with the message
// "メモリが不足しています。", the result list drops the rows the command had
// added (freeing their memory), and the window goes on. Commands are run
// through here where they start (the actions, dropped files, the idle poll
// of the number box, a search of the reverse-search dialog), never function
// by function.
#pragma once

#include <functional>

class QWidget;

namespace numora {

class CNumoraDoc;

// Runs `command`. False when memory ran out: the list then holds what it
// held before, and the message has been shown over `owner`.
bool RunCommand(CNumoraDoc& doc, QWidget* owner, const std::function<void()>& command);

// The message for memory that ran out, over `owner`.
void ShowNotEnoughMemory(QWidget* owner);

}  // namespace numora
