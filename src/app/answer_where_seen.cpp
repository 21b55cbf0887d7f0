/*
 * Passes the command line to AnswerCommandLine with the standard streams and returns its result,
 * status or nothing, unchanged.
 */
#include "app/answer_where_seen.h"

#include <iostream>

namespace kerrow::app {

std::optional<int> AnswerCommandLineWhereSeen(const ProgramDescription& program, int argc,
                                              const char* const argv[]) {
  return AnswerCommandLine(program, argc, argv, std::cout, std::cerr);
}

}  // namespace kerrow::app
