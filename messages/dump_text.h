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

// Appends the three values in exponent notation, comma-separated.
inline void AppendExponentTriple(LineText& line, const Triple& t) {
  line.Exponent(t.x);
  line.Char(',');
  line.Exponent(t.y);
  line.Char(',');
  line.Exponent(t.z);
}

}  // namespace demotools
