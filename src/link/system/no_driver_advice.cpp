#include "link/system/no_driver_advice.h"

namespace kerrow::link {

std::string NoDriverAdvice() {
#ifdef _WIN32
  return "NI-488.2 comes with its own installer. To try the panel without hardware, run "
         "kerrow-control-sim (the built-in simulated controller).";
#else
  return "Debian has no GPIB driver package: linux-gpib is built from its sources, NI-488.2 "
         "comes with its own installer. To try the panel without hardware, run "
         "kerrow-control-sim (the built-in simulated controller), or kerrow-control on the "
         "simulator's library: kerrow-control-on-sim where the package is installed, or, "
         "from the top of a build tree, LD_LIBRARY_PATH=build/sim-driver "
         "build/src/app/kerrow-control";
#endif
}

}  // namespace kerrow::link
