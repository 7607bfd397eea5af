// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine::restoration {

// The model that fills a span from the music around it: of this order, fitted on up to
// ModelContext frames either side. 48 and 1024 frames at 44.1 kHz, in proportion at other
// rates (an order of at least 2, a context of at least 4 times the order).
int ModelOrder(std::uint32_t sampleRate);
std::uint32_t ModelContext(std::uint32_t sampleRate);

// The inverse filter of order `order` fitted to the usable samples of x by Burg's method, as
// engine::restoration::FitBurg fits a whole stretch: the recursion runs over all of x, but a
// stage's forward and backward errors enter its reflection coefficient only where every sample
// they are made of is usable, so several stretches of good signal are fitted at once and
// nothing of the samples left out reaches the model. Needs x.size() > order >= 0 and
// usable.size() == x.size(); a stage with no usable error energy gets a reflection of 0.
// Every sum runs in one fixed order: the same input gives the same bits on every machine.
std::vector<double>
FitBurgMasked(std::span<const double> x, const std::vector<bool>& usable, int order);

} // namespace engine::restoration
