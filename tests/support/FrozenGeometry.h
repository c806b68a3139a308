#pragma once
// Where a grid's fixed rows and columns are drawn, against its own rows and columns: the views that
// keep them in view lie over the grid's viewport, and each cell they show must lie level with its
// row (same top, same height) and under its column (same left, same width), the fixed direction
// unscrolled.
namespace ui { class FlexGrid; }

namespace frozen_geometry {

// Checks every cell the fixed views show in view now (gtest failures name the view, row and column).
// Returns the number of cells checked.
int expectLevel(const ui::FlexGrid &grid);

} // namespace frozen_geometry
