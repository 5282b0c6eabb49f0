// Harvest engine settings for tests that want every path of the engine taken
// on a few kilobytes of input.
#pragma once

#include "harvest_engine.h"

namespace numora::test {

// `from` with four workers, batches of a few lines and budgets so small that
// batches wait for room in flight and for their turn to write.
inline HarvestEngineSettings EveryPathSettings(HarvestEngineSettings from) {
  from.threads = 4;
  from.batchBytes = 64;
  from.inFlightBytes = 1024;
  from.heldBytes = 1;
  return from;
}

}  // namespace numora::test
