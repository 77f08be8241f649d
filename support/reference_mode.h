// The reference mode: every speed trick of the decoder and the analyzer switched off (messages
// passed over unread, the next block's messages taken ahead, dump lines written from the loaded
// bytes, the obituary verdicts kept), so that the plain forms can be run beside the fast ones and
// their outputs compared byte for byte. Off unless a test, or MORVANE_REFERENCE_MODE=1 in the
// environment, switches it on.
#pragma once

namespace demotools {

// True when the speed tricks are off. Read when a decoder, a block loop or a classifier is made:
// switching it during a run changes nothing of that run.
bool ReferenceMode();

// Switches the reference mode on or off for the decoders and classifiers made from now on.
void SetReferenceMode(bool on);

}  // namespace demotools
