/* NI-488.2's C interface as the simulator's ni4882.dll offers it (the calls
 * of NI's ni4882.h that programs use, and the 488.1 settings calls that
 * gpib-32.dll programs call as functions): declared here from NI's published
 * call descriptions, for the DLL itself and for C programs of this project
 * that are built against it as an NI-488.2 program is.
 *
 * The calls are __stdcall on 32-bit Windows (x64 has one calling
 * convention) and exported under their plain names. Every ib call returns
 * the new status word, unsigned long, except ibdev and ibfindA/W, which
 * return a descriptor or -1. Counts are size_t. The 488.2 routines return
 * nothing: their results are in Ibsta(), Iberr() and Ibcnt(). */
#ifndef KERROW_SIM_DRIVER_NI4882_API_H
#define KERROW_SIM_DRIVER_NI4882_API_H

#include <stddef.h>
#include <wchar.h>

#if defined(_WIN32)
#define KERROW_NI488CC __stdcall
#else
#define KERROW_NI488CC
#endif
#if defined(KERROW_NI4882_BUILDING) && defined(_WIN32)
#define KERROW_NI4882_API __declspec(dllexport)
#else
#define KERROW_NI4882_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A 488.2 address: primary address in the low byte, secondary in the high;
 * NI's type is signed, its NOADDR the same 16 bits as linux-gpib's. */
typedef short Addr4882_t;
#define KERROW_NI_NOADDR ((Addr4882_t)0xFFFF)

/* Send's end-of-transfer modes (NI's numbering, not linux-gpib's). */
enum { KERROW_NI_NULLend = 0, KERROW_NI_NLend = 1, KERROW_NI_DABend = 2 };
#define KERROW_NI_STOPend 0x100
/* ibconfig's option for the whole end-of-string mode (ni4882.h's ibeos). */
#define KERROW_NI_IbcEOS 0x25

typedef int(KERROW_NI488CC* KerrowNiNotifyCallback)(int ud, int ibsta, int iberr, long ibcntl,
                                                    void* refData);

/* The results of the last call of any thread of the process, and of the
 * calling thread's last call. (ni4882.h's ThreadIbcntl is ThreadIbcnt.) */
KERROW_NI4882_API unsigned long KERROW_NI488CC Ibsta(void);
KERROW_NI4882_API unsigned long KERROW_NI488CC Iberr(void);
KERROW_NI4882_API unsigned long KERROW_NI488CC Ibcnt(void);
KERROW_NI4882_API unsigned long KERROW_NI488CC ThreadIbsta(void);
KERROW_NI4882_API unsigned long KERROW_NI488CC ThreadIberr(void);
KERROW_NI4882_API unsigned long KERROW_NI488CC ThreadIbcnt(void);

/* The 488.1 calls. */
KERROW_NI4882_API unsigned long KERROW_NI488CC ibask(int ud, int option, int* v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibbnaA(int ud, const char* board_name);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibbnaW(int ud, const wchar_t* board_name);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibcac(int ud, int synchronous);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibclr(int ud);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibcmd(int ud, const void* buf, size_t cnt);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibcmda(int ud, const void* buf, size_t cnt);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibconfig(int ud, int option, int v);
KERROW_NI4882_API int KERROW_NI488CC ibdev(int board_index, int pad, int sad, int tmo, int eot,
                                           int eos);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibdma(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibeos(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibeot(int ud, int v);
KERROW_NI4882_API int KERROW_NI488CC ibfindA(const char* name);
KERROW_NI4882_API int KERROW_NI488CC ibfindW(const wchar_t* name);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibgts(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibist(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC iblines(int ud, short* lines);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibln(int ud, int pad, int sad, short* listen);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibloc(int ud);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibnotify(int ud, int mask,
                                                        KerrowNiNotifyCallback callback,
                                                        void* refData);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibonl(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibpad(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibpct(int ud);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibpoke(int ud, long option, long v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibppc(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrd(int ud, void* buf, size_t cnt);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrda(int ud, void* buf, size_t cnt);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrdfA(int ud, const char* file_path);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrdfW(int ud, const wchar_t* file_path);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrpp(int ud, char* ppr);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrsc(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrsp(int ud, char* spr);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibrsv(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibsad(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibsic(int ud);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibsre(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibstop(int ud);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibtmo(int ud, int v);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibtrg(int ud);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibwait(int ud, int mask);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibwrt(int ud, const void* buf, size_t cnt);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibwrta(int ud, const void* buf, size_t cnt);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibwrtfA(int ud, const char* file_path);
KERROW_NI4882_API unsigned long KERROW_NI488CC ibwrtfW(int ud, const wchar_t* file_path);

/* The 488.2 routines, on a board descriptor. */
KERROW_NI4882_API void KERROW_NI488CC AllSpoll(int board, const Addr4882_t* addrlist,
                                               short* results);
KERROW_NI4882_API void KERROW_NI488CC DevClear(int board, Addr4882_t addr);
KERROW_NI4882_API void KERROW_NI488CC DevClearList(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC EnableLocal(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC EnableRemote(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC FindLstn(int board, const Addr4882_t* addrlist,
                                               Addr4882_t* results, size_t limit);
KERROW_NI4882_API void KERROW_NI488CC FindRQS(int board, const Addr4882_t* addrlist,
                                              short* dev_stat);
KERROW_NI4882_API void KERROW_NI488CC PassControl(int board, Addr4882_t addr);
KERROW_NI4882_API void KERROW_NI488CC PPoll(int board, short* result);
KERROW_NI4882_API void KERROW_NI488CC PPollConfig(int board, Addr4882_t addr, int dataLine,
                                                  int lineSense);
KERROW_NI4882_API void KERROW_NI488CC PPollUnconfig(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC RcvRespMsg(int board, void* buffer, size_t cnt,
                                                 int termination);
KERROW_NI4882_API void KERROW_NI488CC ReadStatusByte(int board, Addr4882_t addr, short* result);
KERROW_NI4882_API void KERROW_NI488CC Receive(int board, Addr4882_t addr, void* buffer, size_t cnt,
                                              int termination);
KERROW_NI4882_API void KERROW_NI488CC ReceiveSetup(int board, Addr4882_t addr);
KERROW_NI4882_API void KERROW_NI488CC ResetSys(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC Send(int board, Addr4882_t addr, const void* buffer,
                                           size_t cnt, int eot_mode);
KERROW_NI4882_API void KERROW_NI488CC SendCmds(int board, const void* cmdbuf, size_t cnt);
KERROW_NI4882_API void KERROW_NI488CC SendDataBytes(int board, const void* buffer, size_t cnt,
                                                    int eot_mode);
KERROW_NI4882_API void KERROW_NI488CC SendIFC(int board);
KERROW_NI4882_API void KERROW_NI488CC SendLLO(int board);
KERROW_NI4882_API void KERROW_NI488CC SendList(int board, const Addr4882_t* addrlist,
                                               const void* buffer, size_t cnt, int eot_mode);
KERROW_NI4882_API void KERROW_NI488CC SendSetup(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC SetRWLS(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC TestSRQ(int board, short* result);
KERROW_NI4882_API void KERROW_NI488CC TestSys(int board, const Addr4882_t* addrlist,
                                              short* results);
KERROW_NI4882_API void KERROW_NI488CC Trigger(int board, Addr4882_t addr);
KERROW_NI4882_API void KERROW_NI488CC TriggerList(int board, const Addr4882_t* addrlist);
KERROW_NI4882_API void KERROW_NI488CC WaitSRQ(int board, short* result);

#ifdef __cplusplus
}
#endif

#endif
