// A simple pilot for the tools: Space held, the nose steered so that the craft stays near
// the tunnel's axis. It flies a whole lap at full speed, from the race's preparation to past
// the goal line, in about 2,040 frames.
#pragma once

#include <cstdint>
#include <vector>

struct PLAYERWORK;

// The keys to hold for the next tick, given the craft as the last frame left it.
std::vector<uint8_t> pilot_keys(const PLAYERWORK& player);
