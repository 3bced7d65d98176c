// A request the X server refuses, apart from the game's own headers, which Xlib's macros
// would not leave alone.
#pragma once

// Sends an event to a window destroyed just before, on a connection of its own, and waits
// for the server's answer: the error goes to the program's X error handler, which is the
// same whichever connection the error comes on.
void make_a_refused_request();
