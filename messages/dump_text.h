// Pieces shared by the dump lines of several message kinds.
#pragma once

#include "messages/dump_line.h"
#include "messages/triple.h"

namespace demotools {

// Appends the three values with `decimals` decimals, comma-separated.
inline void AppendTriple(LineText& line, const Triple& t, int decimals) {
  line.Fixed(t.x, decimals);
  line.Char(',');
  line.Fixed(t.y, decimals);
  line.Char(',');
  line.Fixed(t.z, decimals);
}

}  // namespace demotools
