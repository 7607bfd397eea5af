// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace review {

// The inverse filter of order `order` fitted to the usable samples of x by Burg's method, as
// engine::restoration::FitBurg fits a whole stretch: the recursion runs over all of x, but a
// stage's forward and backward errors enter its reflection coefficient only where every sample
// they are made of is usable, so several stretches of good signal are fitted at once and
// nothing of the samples left out reaches the model. Needs x.size() > order >= 0 and
// usable.size() == x.size(); a stage with no usable error energy gets a reflection of 0.
// Every sum runs in one fixed order: the same input gives the same bits on every machine.
std::vector<double>
FitBurgMasked(std::span<const double> x, const std::vector<bool>& usable, int order);

} // namespace review
