/* linux-gpib's C interface (the calls, globals and constants of its
 * <gpib/ib.h> and <gpib/gpib_user.h> that programs use), as the simulator's
 * libgpib.so.0 offers it: declared here from the library's published call
 * descriptions, for the drop-in library itself and for C programs of this
 * project that are built against it as a linux-gpib program is.
 *
 * Every call but ibdev, ibfind and ibvers returns the new status word
 * (ibsta); ibdev and ibfind return a descriptor, or -1. The 488.2 routines
 * return nothing: their results are in ibsta, iberr and ibcnt. */
#ifndef KERROW_SIM_DRIVER_LINUX_GPIB_H
#define KERROW_SIM_DRIVER_LINUX_GPIB_H

#include <stdint.h>

#if defined(KERROW_GPIB_BUILDING)
#define KERROW_GPIB_API __attribute__((visibility("default")))
#else
#define KERROW_GPIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A 488.2 address: primary address in the low byte, secondary in the high. */
typedef uint16_t Addr4882_t;
#define KERROW_GPIB_NOADDR ((Addr4882_t)0xFFFF)

/* Status bits of ibsta. */
enum {
  KERROW_GPIB_ERR = 0x8000,
  KERROW_GPIB_TIMO = 0x4000,
  KERROW_GPIB_END = 0x2000,
  KERROW_GPIB_SRQI = 0x1000,
  KERROW_GPIB_RQS = 0x0800,
  KERROW_GPIB_CMPL = 0x0100,
  KERROW_GPIB_CIC = 0x0020
};

/* Error codes of iberr. */
enum {
  KERROW_GPIB_EDVR = 0,
  KERROW_GPIB_ECIC = 1,
  KERROW_GPIB_ENOL = 2,
  KERROW_GPIB_EADR = 3,
  KERROW_GPIB_EARG = 4,
  KERROW_GPIB_ESAC = 5,
  KERROW_GPIB_EABO = 6,
  KERROW_GPIB_ENEB = 7,
  KERROW_GPIB_EDMA = 8,
  KERROW_GPIB_EOIP = 10,
  KERROW_GPIB_ECAP = 11,
  KERROW_GPIB_EFSO = 12,
  KERROW_GPIB_EBUS = 14,
  KERROW_GPIB_ESTB = 15,
  KERROW_GPIB_ESRQ = 16,
  KERROW_GPIB_ETAB = 20
};

/* Options of ibconfig and ibask (sim/board_options.h has all of them). */
enum {
  KERROW_GPIB_IbcPAD = 0x1,
  KERROW_GPIB_IbcSAD = 0x2,
  KERROW_GPIB_IbcTMO = 0x3,
  KERROW_GPIB_IbcEOT = 0x4,
  KERROW_GPIB_IbcPPC = 0x5,
  KERROW_GPIB_IbcREADDR = 0x6,
  KERROW_GPIB_IbcAUTOPOLL = 0x7,
  KERROW_GPIB_IbcSC = 0xA,
  KERROW_GPIB_IbcSRE = 0xB,
  KERROW_GPIB_IbcEOSrd = 0xC,
  KERROW_GPIB_IbcEOSwrt = 0xD,
  KERROW_GPIB_IbcEOScmp = 0xE,
  KERROW_GPIB_IbcEOSchar = 0xF,
  KERROW_GPIB_IbcPP2 = 0x10,
  KERROW_GPIB_IbcDMA = 0x12,
  KERROW_GPIB_IbcReadAdjust = 0x13,
  KERROW_GPIB_IbcSPollTime = 0x18,
  KERROW_GPIB_IbcEndBitIsNormal = 0x1A,
  KERROW_GPIB_IbcUnAddr = 0x1B,
  KERROW_GPIB_IbcIst = 0x20,
  KERROW_GPIB_IbcRsv = 0x21,
  KERROW_GPIB_IbaBNA = 0x200,
  KERROW_GPIB_Iba7BitEOS = 0x1000
};

/* Send's end-of-transfer modes (linux-gpib's numbering, not NI's). */
enum { KERROW_GPIB_NULLend = 0, KERROW_GPIB_DABend = 1, KERROW_GPIB_NLend = 2 };
#define KERROW_GPIB_STOPend 0x100

/* The results of the last call of any thread of the process. */
extern KERROW_GPIB_API volatile int ibsta;
extern KERROW_GPIB_API volatile int iberr;
extern KERROW_GPIB_API volatile int ibcnt;
extern KERROW_GPIB_API volatile long ibcntl;

/* The calling thread's results of its last call; the Async ones those of
 * its last asynchronous transfer. */
KERROW_GPIB_API int ThreadIbsta(void);
KERROW_GPIB_API int ThreadIberr(void);
KERROW_GPIB_API int ThreadIbcnt(void);
KERROW_GPIB_API long ThreadIbcntl(void);
KERROW_GPIB_API int AsyncIbsta(void);
KERROW_GPIB_API int AsyncIberr(void);
KERROW_GPIB_API int AsyncIbcnt(void);
KERROW_GPIB_API long AsyncIbcntl(void);

/* The 488.1 calls. */
KERROW_GPIB_API int ibask(int ud, int option, int* value);
KERROW_GPIB_API int ibbna(int ud, char* board_name);
KERROW_GPIB_API int ibcac(int ud, int synchronous);
KERROW_GPIB_API int ibclr(int ud);
KERROW_GPIB_API int ibcmd(int ud, const void* cmd, long cnt);
KERROW_GPIB_API int ibcmda(int ud, const void* cmd, long cnt);
KERROW_GPIB_API int ibconfig(int ud, int option, int value);
KERROW_GPIB_API int ibdev(int board_index, int pad, int sad, int timo, int send_eoi, int eosmode);
KERROW_GPIB_API int ibdma(int ud, int v);
KERROW_GPIB_API int ibeot(int ud, int v);
KERROW_GPIB_API int ibeos(int ud, int v);
KERROW_GPIB_API int ibevent(int ud, short* event);
KERROW_GPIB_API int ibfind(const char* dev);
KERROW_GPIB_API int ibgts(int ud, int shadow_handshake);
KERROW_GPIB_API int ibist(int ud, int ist);
KERROW_GPIB_API int iblines(int ud, short* line_status);
KERROW_GPIB_API int ibln(int ud, int pad, int sad, short* found_listener);
KERROW_GPIB_API int ibloc(int ud);
KERROW_GPIB_API int ibonl(int ud, int onl);
KERROW_GPIB_API int ibpad(int ud, int v);
KERROW_GPIB_API int ibpct(int ud);
KERROW_GPIB_API int ibppc(int ud, int v);
KERROW_GPIB_API int ibrd(int ud, void* buf, long count);
KERROW_GPIB_API int ibrda(int ud, void* buf, long count);
KERROW_GPIB_API int ibrdf(int ud, const char* file_path);
KERROW_GPIB_API int ibrpp(int ud, char* ppr);
KERROW_GPIB_API int ibrsc(int ud, int v);
KERROW_GPIB_API int ibrsp(int ud, char* spr);
KERROW_GPIB_API int ibrsv(int ud, int v);
KERROW_GPIB_API int ibsad(int ud, int v);
KERROW_GPIB_API int ibsic(int ud);
KERROW_GPIB_API int ibspb(int ud, short* sp_bytes);
KERROW_GPIB_API int ibsre(int ud, int v);
KERROW_GPIB_API int ibstop(int ud);
KERROW_GPIB_API int ibtmo(int ud, int v);
KERROW_GPIB_API int ibtrg(int ud);
KERROW_GPIB_API void ibvers(char** version);
KERROW_GPIB_API int ibwait(int ud, int mask);
KERROW_GPIB_API int ibwrt(int ud, const void* buf, long count);
KERROW_GPIB_API int ibwrta(int ud, const void* buf, long count);
KERROW_GPIB_API int ibwrtf(int ud, const char* file_path);
KERROW_GPIB_API const char* gpib_error_string(int iberr);

/* The 488.2 routines, on a board descriptor. */
KERROW_GPIB_API void AllSPoll(int board_desc, const Addr4882_t addressList[], short resultList[]);
KERROW_GPIB_API void AllSpoll(int board_desc, const Addr4882_t addressList[], short resultList[]);
KERROW_GPIB_API void DevClear(int board_desc, Addr4882_t address);
KERROW_GPIB_API void DevClearList(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void EnableLocal(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void EnableRemote(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void FindLstn(int board_desc, const Addr4882_t padList[], Addr4882_t resultList[],
                              int maxNumResults);
KERROW_GPIB_API void FindRQS(int board_desc, const Addr4882_t addressList[], short* result);
KERROW_GPIB_API void PassControl(int board_desc, Addr4882_t address);
KERROW_GPIB_API void PPoll(int board_desc, short* result);
KERROW_GPIB_API void PPollConfig(int board_desc, Addr4882_t address, int dataLine, int lineSense);
KERROW_GPIB_API void PPollUnconfig(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void RcvRespMsg(int board_desc, void* buffer, long count, int termination);
KERROW_GPIB_API void ReadStatusByte(int board_desc, Addr4882_t address, short* result);
KERROW_GPIB_API void Receive(int board_desc, Addr4882_t address, void* buffer, long count,
                             int termination);
KERROW_GPIB_API void ReceiveSetup(int board_desc, Addr4882_t address);
KERROW_GPIB_API void ResetSys(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void Send(int board_desc, Addr4882_t address, const void* buffer, long count,
                          int eot_mode);
KERROW_GPIB_API void SendCmds(int board_desc, const void* cmds, long count);
KERROW_GPIB_API void SendDataBytes(int board_desc, const void* buffer, long count, int eotmode);
KERROW_GPIB_API void SendIFC(int board_desc);
KERROW_GPIB_API void SendLLO(int board_desc);
KERROW_GPIB_API void SendList(int board_desc, const Addr4882_t addressList[], const void* buffer,
                              long count, int eotmode);
KERROW_GPIB_API void SendSetup(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void SetRWLS(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void TestSRQ(int board_desc, short* result);
KERROW_GPIB_API void TestSys(int board_desc, const Addr4882_t addressList[], short resultList[]);
KERROW_GPIB_API void Trigger(int board_desc, Addr4882_t address);
KERROW_GPIB_API void TriggerList(int board_desc, const Addr4882_t addressList[]);
KERROW_GPIB_API void WaitSRQ(int board_desc, short* result);

#ifdef __cplusplus
}
#endif

#endif
