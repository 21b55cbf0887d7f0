/* The NI-488.2 C calls that the simulated driver library exports, with
 * linux-gpib's C signatures, so that a program built for linux-gpib's
 * libgpib.so.0 runs on the simulator unchanged. Every call but ibdev returns
 * the new status word; ibdev returns a descriptor, or -1 when refused. */
#ifndef KERROW_SIM_DRIVER_GPIB_C_API_H
#define KERROW_SIM_DRIVER_GPIB_C_API_H

#include "kerrow_sim_driver_export.h"

#ifdef __cplusplus
extern "C" {
#endif

KERROW_SIM_DRIVER_EXPORT int ibdev(int board_index, int pad, int sad, int timo, int send_eoi,
                                   int eosmode);
KERROW_SIM_DRIVER_EXPORT int ibconfig(int ud, int option, int value);
KERROW_SIM_DRIVER_EXPORT int ibln(int ud, int pad, int sad, short* found_listener);
KERROW_SIM_DRIVER_EXPORT int ibonl(int ud, int onl);
KERROW_SIM_DRIVER_EXPORT int ibwrt(int ud, const void* buf, long count);
KERROW_SIM_DRIVER_EXPORT int ibrd(int ud, void* buf, long count);
KERROW_SIM_DRIVER_EXPORT int ibrsp(int ud, char* spr);
KERROW_SIM_DRIVER_EXPORT int ibwait(int ud, int mask);

/* The calling thread's results of its last call. */
KERROW_SIM_DRIVER_EXPORT int ThreadIbsta(void);
KERROW_SIM_DRIVER_EXPORT int ThreadIberr(void);
KERROW_SIM_DRIVER_EXPORT int ThreadIbcnt(void);
KERROW_SIM_DRIVER_EXPORT long ThreadIbcntl(void);

/* The same for the process: the results of the last call of any thread. */
extern KERROW_SIM_DRIVER_EXPORT volatile int ibsta;
extern KERROW_SIM_DRIVER_EXPORT volatile int iberr;
extern KERROW_SIM_DRIVER_EXPORT volatile int ibcnt;
extern KERROW_SIM_DRIVER_EXPORT volatile long ibcntl;

#ifdef __cplusplus
}
#endif

#endif
