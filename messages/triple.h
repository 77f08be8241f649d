// Three reals: a position (x, y, z in map units) or a set of angles (in degrees).
#pragma once

namespace demotools {

// Three reals of one position or one set of angles.
struct Triple {
  double x = 0;
  double y = 0;
  double z = 0;
};

}  // namespace demotools
