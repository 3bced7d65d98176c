// sin and cos of a double, rounded to nearest, the same on every target: computed from
// +, -, * and / of doubles alone (and integer arithmetic for the argument's reduction), so
// that no C library's own implementation enters the game's geometry.
#pragma once

// The reduction to [-pi/4, pi/4] is exact to more than 250 bits for every double; the
// polynomial is evaluated in double-double arithmetic (about 2^-100 relative error), and
// its value rounded once. So the result is the correctly rounded one except where the
// exact value lies within about 2^-100 of a midpoint between two doubles. An infinity
// gives the quiet NaN 0x7FF8000000000000, a NaN itself quietened.
double cr_sin(double x);
double cr_cos(double x);
