// Placeholder: replaced by the SDL2 machine.
#include "machine/machine.h"
