// ﾌｧｲﾙ → 公式データの取り込み: the ministry's number-allocation files chosen
// in a file dialog are imported into the data directory (the current
// directory) as numora-cli import does, and the report is shown. The
// dictionaries in memory stay as they are: the next start builds from the
// new sources.
#pragma once

class QWidget;

namespace numora {

void OnImportOfficialData(QWidget* owner);

}  // namespace numora
