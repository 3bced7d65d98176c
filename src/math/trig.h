// sin and cos of a double, rounded to nearest, the same on every target: computed from
// +, -, * and / of doubles alone (and integer arithmetic for the argument's reduction), so
// that no C library's own implementation enters the game's geometry.
#pragma once

// The argument is reduced to [-pi/4, pi/4] with an error below 2^-100 of the result (below
// 2^10 with pi/2 in four doubles, beyond or next to a multiple of pi/2 exactly from the
// bits of 2/pi). A first evaluation in double-double with the small terms in double is
// within 2^-64 and decides the rounding for all but about one argument in a thousand;
// those are evaluated in double-double throughout (about 2^-100) and rounded once. So the
// result is the correctly rounded one except where the exact value lies within about
// 2^-100 of a midpoint between two doubles. An infinity gives the quiet NaN
// 0x7FF8000000000000, a NaN itself quietened.
double cr_sin(double x);
double cr_cos(double x);
