// The screen as the machine is shown it.
#pragma once

#include "machine/machine.h"

namespace pc {

// The screen as presented: colour indices and the colours they show now.
machine::FrameView current_view();

}  // namespace pc
