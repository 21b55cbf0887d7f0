#pragma once
// The ibsta bits the simulated board, the simulated bus and the simulator's
// drop-in libraries report, written once for the simulator: it plays the
// board and its driver on its own and keeps its numbers apart from the
// panel's (link/gpib_driver.h). The values are the ones every NI-488.2
// compatible driver reports.

namespace kerrow::sim::gpib {

inline constexpr int ERR = 0x8000;
inline constexpr int TIMO = 0x4000;
inline constexpr int END = 0x2000;
inline constexpr int SRQI = 0x1000;
inline constexpr int CMPL = 0x0100;

}  // namespace kerrow::sim::gpib
