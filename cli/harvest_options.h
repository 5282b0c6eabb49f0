// The options of numora-cli harvest, one row each: its --help, its usage
// line, its parser and what each option sets are made from these rows, and
// the tests hold the manual page and the bash completion to them.
//
// An option that changes what the harvester does is a row here that sets its
// field of CHarvestOptions (lookup/harvest_options.h), the field, and its
// effect where the harvester reads it (lookup/harvest.cpp); RunHarvest hands
// the options down as they are and needs no change.
#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "cli_common.h"
#include "harvest_lanes.h"  // ThreadsFromArgs, and CHarvestOptions through harvest.h
#include "input_decoder.h"

namespace numora::cli {

// What the command line asks of one harvest.
struct HarvestRequest {
  CHarvestOptions options;  // handed to the harvester as they stand
  int threads = 0;          // 0: the engine's own count
  bool stats = false;
};

// A row of kHarvestOptions: the option as --help, the usage line and the
// parser know it, and what it sets in the request when it is given (its
// value, if it takes one, read from `args`; nothing is set for an option
// that is not given, so the request's own values are the defaults).
struct HarvestOptionRow : OptionRow {
  void (*apply)(HarvestRequest& request, const Args& args);
};

// A flag that turns on a field of the core's options (bool
// CHarvestOptions::*) or of the request (bool HarvestRequest::*).
template <auto kField>
void TurnOn(HarvestRequest& request, const Args&) {
  if constexpr (std::is_same_v<decltype(kField), bool CHarvestOptions::*>) {
    request.options.*kField = true;
  } else {
    request.*kField = true;
  }
}

// In the order of the usage line; --help explains them in the order of
// their names. The count follows the rows.
inline constexpr auto kHarvestOptions = std::to_array<HarvestOptionRow>({
    {{.flag = "--stats", .value = "", .help = "lines read, numbers looked up, rows and time on stderr."},
     TurnOn<&HarvestRequest::stats>},
    {{.flag = "--normalize",
      .value = "",
      .help = "a field that begins with a digit, a full-width digit,\n"
              "+ or ( is looked up as lookup --normalize does."},
     TurnOn<&CHarvestOptions::normalize>},
    {{.flag = "--input-encoding",
      .value = kInputEncodingChoices,
      .help = "auto (default), cp932 or utf-8. auto reads a file that\n"
              "opens with a byte-order mark (UTF-8 or UTF-16), or\n"
              "whose first line that is not ASCII is valid UTF-8, as\n"
              "UTF-8, anything else as cp932. UTF-8 lines are\n"
              "converted before harvesting; a line that is not valid\n"
              "UTF-8 or holds a character Shift-JIS lacks is harvested\n"
              "as its bytes unchanged and reported on stderr."},
     [](HarvestRequest& request, const Args& args) { request.options.encoding = InputEncodingFromArgs(args); }},
    {{.flag = "--threads",
      .value = "N",
      .help = "harvest on at most N threads (default 0: one for each\n"
              "processor the process may run on, as taskset and the\n"
              "CPU quota allow). 1 harvests on the reading thread alone."},
     [](HarvestRequest& request, const Args& args) { request.threads = ThreadsFromArgs(args); }},
});

// The request `args` makes: each option given applied by its row, in the
// rows' order (so the first faulty one is the one reported).
inline HarvestRequest HarvestRequestFromArgs(const Args& args) {
  HarvestRequest request;
  for (const HarvestOptionRow& row : kHarvestOptions) {
    const std::string flag(row.flag);
    if (args.Has(flag) || args.values.count(flag) != 0) row.apply(request, args);
  }
  return request;
}

}  // namespace numora::cli
