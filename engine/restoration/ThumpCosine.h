// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine::restoration {

// cos(πt) from additions and multiplications alone, within a few units in the last place: the
// library's cosine may take another path on another processor (it picks its code by the
// instructions it finds), and the restorer's tables must be the same bits on every machine.
double ThumpCosPi(double t);

// sin(πt), likewise.
double ThumpSinPi(double t);

} // namespace engine::restoration
