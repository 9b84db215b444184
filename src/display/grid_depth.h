// The grid depth as the drawing uses it: grid_dybde held to the 50 rows of the
// row store and at least one row.
#pragma once

namespace display {
int grid_rows();
}  // namespace display
