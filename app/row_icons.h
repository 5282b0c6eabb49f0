// The pictures of the window, drawn in code: the five row icons (16 by 16,
// one per row kind) and the seven toolbar images (16 by 15, in button
// order). Each is drawn for every device pixel ratio a screen may have
// (sharp at 150 % and 200 %), with a light rim that keeps its outline
// visible on a dark palette.
#pragma once

#include <QIcon>

namespace numora {

// The icon of a row of `kind` (0 to 4); kind 0 is fully transparent, so that
// every row keeps the icon's room.
const QIcon& RowIcon(int kind);

// The toolbar image of command `command`; a null icon for any other number.
QIcon ToolbarImage(int command);

}  // namespace numora
