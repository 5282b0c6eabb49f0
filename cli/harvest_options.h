// The options of numora-cli harvest, one row each: its --help, its usage
// line and its parser are made from these rows, and the tests hold the
// manual page and the bash completion to them. An option is added as a row
// here and its effect where the command reads it (RunHarvest).
#pragma once

#include <array>

#include "cli_common.h"
#include "input_decoder.h"

namespace numora::cli {

// In the order of the usage line; --help explains them in the order of
// their names.
inline constexpr std::array<OptionRow, 4> kHarvestOptions = {{
    {.flag = "--stats", .value = "", .help = "lines read, numbers looked up, rows and time on stderr."},
    {.flag = "--normalize",
     .value = "",
     .help = "a field that begins with a digit, a full-width digit,\n"
             "+ or ( is looked up as lookup --normalize does."},
    {.flag = "--input-encoding",
     .value = kInputEncodingChoices,
     .help = "auto (default), cp932 or utf-8. auto reads a file that\n"
             "opens with a byte-order mark (UTF-8 or UTF-16), or\n"
             "whose first line that is not ASCII is valid UTF-8, as\n"
             "UTF-8, anything else as cp932. UTF-8 lines are\n"
             "converted before harvesting; a line that is not valid\n"
             "UTF-8 or holds a character Shift-JIS lacks is harvested\n"
             "as its bytes unchanged and reported on stderr."},
    {.flag = "--threads",
     .value = "N",
     .help = "harvest on at most N threads (default 0: one for each\n"
             "processor the process may run on, as taskset and the\n"
             "CPU quota allow). 1 harvests on the reading thread alone."},
}};

}  // namespace numora::cli
