#pragma once
// A program's one connection to the simulated bus, made on its first call:
// to the running bus of the name the environment gives (bus_address_posix.h),
// or to one it starts itself, the kerrow-sim-bus beside the library that
// holds this code. Calls from the program's threads take turns on it.

#include "sim/bus/bus_client.h"
