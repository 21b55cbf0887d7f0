/* The NI-488.2 C calls that the simulated driver library exports, so that a
 * program built for the system's library runs on the simulator unchanged.
 *
 * On Linux the library is libgpib.so.0 with linux-gpib's C signatures: int
 * status, long counts, the default calling convention, and the process-wide
 * results as the globals ibsta, iberr, ibcnt and ibcntl.
 *
 * On Windows it is ni4882.dll with that library's signatures: unsigned long
 * status, size_t counts, __stdcall on 32-bit Windows (x64 has one calling
 * convention), exported under the plain names, and the process-wide results
 * through the functions Ibsta(), Iberr() and Ibcnt().
 *
 * Every call but ibdev returns the new status word; ibdev returns a
 * descriptor, or -1 when refused. */
#ifndef KERROW_SIM_DRIVER_GPIB_C_API_H
#define KERROW_SIM_DRIVER_GPIB_C_API_H

#include <stddef.h>

#ifdef _WIN32
/* ni4882.dll: NI's declarations of the project's own (ni4882_api.h). */
#include "sim/driver/ni4882_api.h"
#define KERROW_SIM_CALL KERROW_NI488CC
typedef unsigned long kerrow_sim_status;
typedef size_t kerrow_sim_count;
#else
#include "kerrow_sim_driver_export.h"

#define KERROW_SIM_CALL
typedef int kerrow_sim_status;
typedef long kerrow_sim_count;
#endif

#ifndef _WIN32
#ifdef __cplusplus
extern "C" {
#endif

KERROW_SIM_DRIVER_EXPORT int KERROW_SIM_CALL ibdev(int board_index, int pad, int sad, int timo,
                                                   int send_eoi, int eosmode);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibconfig(int ud, int option, int value);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibln(int ud, int pad, int sad,
                                                                short* found_listener);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibonl(int ud, int onl);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibwrt(int ud, const void* buf,
                                                                 kerrow_sim_count count);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibrd(int ud, void* buf,
                                                                kerrow_sim_count count);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibrsp(int ud, char* spr);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ibwait(int ud, int mask);

/* The calling thread's results of its last call. */
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ThreadIbsta(void);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ThreadIberr(void);
KERROW_SIM_DRIVER_EXPORT kerrow_sim_status KERROW_SIM_CALL ThreadIbcnt(void);
KERROW_SIM_DRIVER_EXPORT long ThreadIbcntl(void);

/* Not an NI-488.2 call: the name of the simulated bus this library reaches,
 * the same text in every process on that bus; empty when the bus is the
 * calling process's own. A panel takes its one-panel-per-controller lock on
 * that bus (a real driver has none of this, and gets the machine's). The C
 * calling convention everywhere. */
KERROW_SIM_DRIVER_EXPORT const char* kerrow_sim_bus_name(void);

/* The same for the process: the results of the last call of any thread. */
extern KERROW_SIM_DRIVER_EXPORT volatile int ibsta;
extern KERROW_SIM_DRIVER_EXPORT volatile int iberr;
extern KERROW_SIM_DRIVER_EXPORT volatile int ibcnt;
extern KERROW_SIM_DRIVER_EXPORT volatile long ibcntl;

#ifdef __cplusplus
}
#endif

#endif /* !_WIN32 */

#endif
