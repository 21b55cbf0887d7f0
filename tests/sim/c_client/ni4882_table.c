/* A C program of NI-488.2's kind, built against the project's own
 * declaration of ni4882.h's interface and linked with the simulator's
 * ni4882.dll through its import library as any NI-488.2 program is (on
 * 32-bit Windows by the decorated __stdcall names): a table of calls, each
 * with the status word, iberr and ibcnt that NI documents for it, run in
 * order.
 *
 * Exit status 0 when every row holds; else one line for each row that does
 * not. */

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "sim/driver/ni4882_api.h"

/* Checks the NI-488.2 interface of the simulator's DLL as one continuous session: opening, queries
   and replies, time-outs, settings, file transfers, a short move with its service request, then
   the multi-device calls. main gives the process a bus of its own and runs the table in order,
   comparing status, error and count after each row, and the return value, value or data where the
   row asks for it. The wrappers share the descriptors, value and data, so a row often needs the
   ones before it: a query must precede its read, and the 100-pulse step decides the later
   positions. */
enum {
  T10ms = 7,
  T1s = 11,
  /* The low byte is the end-of-string character, here line feed (0x0A); the high byte holds the
     flags for ending reads on it and comparing all eight bits. */
  PANEL_EOS = 0x140A,
  CMPL = 0x0100,
  BOARD_STATUS = 0x0020 | CMPL, /* CIC */
  IbcPAD = 0x1,
  IbcEOSchar = 0xF,
  IbcDMA = 0x12,
  /* EDVR is 0, the same iberr as after a success, so in the rows that expect it the ERR bit 0x8000
     and the return value of -1 show the failure. */
  EDVR = 0,
  EARG = 4,
  EABO = 6,
  ECAP = 11,
  EFSO = 12,
  ETAB = 20,
  EHDL = 23,
  NONE = -1000 /* nothing to expect */
};

static const char* const kQueryFile = "ni4882_table_query.txt";
static const char* const kReplyFile = "ni4882_table_reply.txt";

static int ud;         /* the controller, from ibdev */
static int board_ud;   /* ibfindA("gpib0") */
static int named_ud;   /* ibfindW(L"kerrow") */
static int value;      /* what ibask, ibln, ibrsp and the 488.2 calls hand back */
static char data[256]; /* what ibrd read */

/* Takes the length from strlen, so the text must not contain a zero byte. The terminator is not
   sent or counted: "%X1\r\n" gives an ibcnt of 5. */
static int send_text(const char* text) { return (int)ibwrt(ud, text, strlen(text)); }

/* Each row: a call (returning ibsta, or what the call returns), and what
 * must hold after it. */
struct row {
  const char* call;
  int (*run)(void);
  int returned; /* NONE: the status word, which is checked below */
  int sta, err;
  /* Bytes moved for a transfer, but not for every call: FindLstn puts the number of listeners
     found here, and FindRQS an index into its address list. */
  long cnt;
  int value;        /* NONE: not looked at */
  const char* data; /* NULL: not looked at */
};

/* Expected to return 16. The two failing ibdev rows take no descriptor, so the ibfind rows later
   get 17 and 18; another successful open placed between them would shift those numbers. */
static int open_controller(void) { return ud = ibdev(0, 7, 0, T1s, 1, PANEL_EOS); }
/* Primary addresses run from 0 to 30, so 31 is a bad argument (EARG), whereas the missing board in
   open_on_board_1 gives EDVR. */
static int open_at_31(void) { return ibdev(0, 31, 0, T1s, 1, PANEL_EOS); }
static int open_on_board_1(void) { return ibdev(1, 7, 0, T1s, 1, PANEL_EOS); }
static int status_query_crlf(void) { return send_text("%X1\r\n"); }
/* Without CR LF the end of the query is marked by EOI on its last byte alone, which the 1 passed
   as ibdev's fifth argument turns on. */
static int status_query_eoi(void) { return send_text("%X1"); }
static int position_query_lf(void) { return send_text("?X1\n"); }
static int read_4(void) {
  /* Cleared first, so that bytes of an earlier reply cannot satisfy this row's comparison. */
  memset(data, 0, sizeof data);
  return (int)ibrd(ud, data, 4);
}
static int read_256(void) {
  memset(data, 0, sizeof data);
  return (int)ibrd(ud, data, 256);
}
/* Makes the next row, a read with no query before it, fail after about 10 ms instead of 1 s.
   long_timeout puts T1s back before the next real queries. */
static int short_timeout(void) { return (int)ibtmo(ud, T10ms); }
static int long_timeout(void) { return (int)ibconfig(ud, 0x3 /* IbcTMO */, T1s); }
/* A mask of 0 returns the current status without waiting. Coming right after the timed-out read,
   it must show iberr 0 and not the old EABO. */
static int wait_mask_0(void) { return (int)ibwait(ud, 0); }
static int poll(void) {
  /* The row expects 0, so a poll that never writes the byte shows up as 0x55. */
  char byte = 0x55;
  const int s = (int)ibrsp(ud, &byte);
  value = (unsigned char)byte;
  return s;
}
static int poll_not_open(void) {
  char byte = 0;
  return (int)ibrsp(999, &byte);
}
static int listen_at_7(void) {
  short found = -1;
  const int s = (int)ibln(0, 7, 0, &found);
  value = found;
  return s;
}
static int offline_not_open(void) { return (int)ibonl(999, 0); }
static int find_board(void) { return board_ud = ibfindA("gpib0"); }
static int find_controller_wide(void) { return named_ud = ibfindW(L"kerrow"); }
static int find_nothing(void) { return ibfindA("nosuch"); }
static int ask_board_pad(void) { return (int)ibask(board_ud, IbcPAD, &value); }
static int ask_named_pad(void) { return (int)ibask(named_ud, IbcPAD, &value); }
static int ask_eos_char(void) { return (int)ibask(ud, IbcEOSchar, &value); }
/* ni4882.h's ibeos is ibconfig with IbcEOS. */
static int set_eos_by_config(void) { return (int)ibconfig(ud, KERROW_NI_IbcEOS, 0x140D); }
/* Needed for the later reads as well as for its own row: with carriage return still set, the reply
   "0\r\n" would end after two bytes instead of three. */
static int set_eos_back(void) { return (int)ibeos(ud, PANEL_EOS); }
static int board_name(void) { return (int)ibbnaA(named_ud, "gpib0"); }
static int board_name_unknown(void) { return (int)ibbnaW(named_ud, L"gpib5"); }
static int command_bytes(void) { return (int)ibcmd(board_ud, "?", 1); }
static int pass_control(void) { return (int)ibpct(ud); }
static int dma_off(void) { return (int)ibconfig(0, IbcDMA, 0); }
static int poke(void) { return (int)ibpoke(0, 1, 1); }
static int notify(void) { return (int)ibnotify(ud, 0x0800, NULL, NULL); }
/* 0x8000 is the ERR bit, which is not an event one can wait for, so the call must be refused with
   EARG. */
static int wait_with_err(void) { return (int)ibwait(0, 0x8000); }
static int go_to_local(void) { return (int)ibloc(ud); }
static int clear_device(void) { return (int)ibclr(ud); }
static int write_query_file(void) {
  /* Binary mode keeps the line feed as one byte. Text mode on Windows would write CR LF, and the
     count would be 5 instead of the expected 4. */
  FILE* f = fopen(kQueryFile, "wb");
  /* A return of -1 becomes 0xFFFF under main's mask, which matches no expected status, so a file
     that cannot be created fails the row. */
  if (f == NULL) return -1;
  fputs("?X1\n", f);
  /* Closing flushes the buffered text, so the library finds the full query when it opens the file
     by name. */
  fclose(f);
  return (int)ibwrtfA(ud, kQueryFile);
}
static int read_reply_file(void) {
  memset(data, 0, sizeof data);
  /* Fetches the reply to the query that write_query_file has just sent, so the two rows must stay
     together. */
  const int s = (int)ibrdfA(ud, kReplyFile);
  FILE* f = fopen(kReplyFile, "rb");
  if (f != NULL) {
    /* The count read back must be 3 as well, for "0\r\n": ibcnt tells what the library says it
       stored, value what the file really holds. */
    value = (int)fread(data, 1, sizeof data - 1, f);
    fclose(f);
  }
  return s;
}
static int read_into_missing_folder(void) { return (int)ibrdfW(ud, L"no-such-folder\\reply.txt"); }
/* Moves the axis by 100 pulses, which is why later position replies are "100\r\n" (5 bytes) and no
   longer "0\r\n" (3 bytes). The rows that expect no service request must stay above it. */
static int quick_step(void) { return send_text("X1L9999R0F240000P100UG\r\n"); }
static int test_srq(void) {
  /* Neither 0 nor 1, so a result the call leaves unwritten is not taken for an answer. */
  short srq = -1;
  TestSRQ(0, &srq);
  value = srq;
  /* The 488.2 calls return nothing, so these wrappers hand back the thread's status word, which
     lets main treat them like the ib calls. */
  return (int)ThreadIbsta();
}
static int wait_srq(void) {
  short srq = -1;
  /* Blocks until the request that follows the step arrives or the time-out ends; the row wants 1
     and the SRQI bit 0x1000. The later position reads depend on this wait, as the move is over by
     then. */
  WaitSRQ(0, &srq);
  value = srq;
  return (int)ThreadIbsta();
}
static int read_status_byte(void) {
  short byte = -1;
  /* Expects 0x40, the bit by which a device says that it requested service. */
  ReadStatusByte(0, 7, &byte);
  value = byte;
  return (int)ThreadIbsta();
}
static int find_rqs_nobody(void) {
  /* The list has no length argument: NOADDR ends it and must stay last. */
  const Addr4882_t pads[] = {7, KERROW_NI_NOADDR};
  short byte = -1;
  FindRQS(0, pads, &byte);
  return (int)ThreadIbsta();
}
static int find_listeners(void) {
  const Addr4882_t pads[] = {5, 7, 9, KERROW_NI_NOADDR};
  Addr4882_t found[4] = {0, 0, 0, 0};
  FindLstn(0, pads, found, 4);
  /* Of the addresses 5, 7 and 9 just 7 answers, so it comes first in the results and ibcnt is 1. */
  value = found[0];
  return (int)ThreadIbsta();
}
static int find_listeners_no_room(void) {
  const Addr4882_t pads[] = {7, KERROW_NI_NOADDR};
  Addr4882_t found[1] = {0};
  /* The limit of 0 leaves no room for the listener at 7, giving ETAB with a count of 0. The array
     has one element because C does not allow an empty one. */
  FindLstn(0, pads, found, 0);
  return (int)ThreadIbsta();
}
/* NI's NLend is 1 (linux-gpib's is 2): a line feed goes after the bytes. */
static int send_position_query(void) {
  /* The count stays 3: the line feed that NLend adds is sent but not included in ibcnt. */
  Send(0, 7, "?X1", 3, KERROW_NI_NLend);
  return (int)ThreadIbsta();
}
static int receive_reply(void) {
  memset(data, 0, sizeof data);
  Receive(0, 7, data, 256, KERROW_NI_STOPend);
  return (int)ThreadIbsta();
}
static int send_setup_and_bytes(void) {
  const Addr4882_t listeners[] = {7, KERROW_NI_NOADDR};
  /* Addresses the listeners for the SendDataBytes that follows; together they do what Send does in
     one call. The status returned is that of the second call. */
  SendSetup(0, listeners);
  SendDataBytes(0, "?X1\r\n", 5, KERROW_NI_DABend);
  return (int)ThreadIbsta();
}
static int receive_setup_and_message(void) {
  memset(data, 0, sizeof data);
  /* Makes the device at 7 the talker, which RcvRespMsg relies on because it takes no device
     address itself. */
  ReceiveSetup(0, 7);
  RcvRespMsg(0, data, 256, KERROW_NI_STOPend);
  return (int)ThreadIbsta();
}
static int send_ifc(void) {
  SendIFC(0);
  return (int)ThreadIbsta();
}
static int send_cmds(void) {
  SendCmds(0, "?", 1);
  return (int)ThreadIbsta();
}
static int parallel_poll(void) {
  short result = 0;
  PPoll(0, &result);
  return (int)ThreadIbsta();
}
static int send_ifc_on_a_device(void) {
  /* Needs ud to be open still: the point is that a valid descriptor of a device is refused with
     EARG where a board is wanted. */
  SendIFC(ud);
  return (int)ThreadIbsta();
}
/* Has to be the last row, because nearly all the others that talk to the controller go through ud. */
static int offline(void) { return (int)ibonl(ud, 0); }

static const struct row rows[] = {
    {"ibdev(0, 7, 0, T1s, 1, 0x140A)", open_controller, 16, CMPL, 0, 0, NONE, NULL},
    {"ibwrt \"%X1\\r\\n\" with EOI", status_query_crlf, NONE, CMPL, 0, 5, NONE, NULL},
    {"ibrd 4: the status reply", read_4, NONE, 0x2100, 0, 4, NONE, "\x00\x80\x00\x00"},
    {"ibtmo(ud, T10ms)", short_timeout, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibrd with nothing to read: time-out", read_4, NONE, 0xC000, EABO, 0, NONE, NULL},
    {"ibwait(ud, 0) after the error: iberr 0", wait_mask_0, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibconfig(ud, IbcTMO, T1s)", long_timeout, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibwrt \"%X1\" ended by EOI alone", status_query_eoi, NONE, CMPL, 0, 3, NONE, NULL},
    {"ibrd 4 after an EOI query", read_4, NONE, 0x2100, 0, 4, NONE, "\x00\x80\x00\x00"},
    {"ibwrt \"?X1\\n\"", position_query_lf, NONE, CMPL, 0, 4, NONE, NULL},
    {"ibrd 256: the position reply", read_256, NONE, 0x2100, 0, 3, NONE, "0\r\n"},
    {"ibrsp after a read: ibcnt 0", poll, NONE, CMPL, 0, 0, 0, NULL},
    {"ibln(0, 7): the controller listens", listen_at_7, NONE, BOARD_STATUS, 0, 0, 1, NULL},
    {"ibonl on a descriptor not open", offline_not_open, NONE, 0x8000, EHDL, 0, NONE, NULL},
    {"ibrsp on a descriptor not open", poll_not_open, NONE, 0x8000, EHDL, 0, NONE, NULL},
    {"ibdev at address 31", open_at_31, -1, 0x8000, EARG, 0, NONE, NULL},
    {"ibdev on board 1: not configured", open_on_board_1, -1, 0x8000, EDVR, 0, NONE, NULL},
    {"ibfindA(\"gpib0\")", find_board, 17, BOARD_STATUS, 0, 0, NONE, NULL},
    {"ibask(board, IbaPAD)", ask_board_pad, NONE, BOARD_STATUS, 0, 0, 0, NULL},
    {"ibfindW(L\"kerrow\")", find_controller_wide, 18, CMPL, 0, 0, NONE, NULL},
    {"ibask(kerrow, IbaPAD)", ask_named_pad, NONE, CMPL, 0, 0, 7, NULL},
    {"ibfindA of a name not configured", find_nothing, -1, 0x8000, EDVR, 0, NONE, NULL},
    {"ibbnaA(kerrow, \"gpib0\")", board_name, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibbnaW of a board not configured", board_name_unknown, NONE, 0x8000, EARG, 0, NONE, NULL},
    {"ibconfig(ud, IbcEOS, 0x140D)", set_eos_by_config, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibask(ud, IbaEOSchar)", ask_eos_char, NONE, CMPL, 0, 0, 0x0D, NULL},
    {"ibeos(ud, 0x140A)", set_eos_back, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibask(ud, IbaEOSchar) again", ask_eos_char, NONE, CMPL, 0, 0, 0x0A, NULL},
    {"ibcmd: no command bytes on this bus", command_bytes, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"ibpct: no passing of control", pass_control, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"ibconfig(0, IbcDMA, 0): DMA cannot be turned off", dma_off, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"ibpoke", poke, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"ibnotify: no callbacks", notify, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"ibwait with ERR in the mask", wait_with_err, NONE, 0x8000, EARG, 0, NONE, NULL},
    {"ibloc(ud)", go_to_local, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibclr(ud)", clear_device, NONE, CMPL, 0, 0, NONE, NULL},
    {"ibwrtfA of \"?X1\\n\"", write_query_file, NONE, CMPL, 0, 4, NONE, NULL},
    {"ibrdfA: the position reply into a file", read_reply_file, NONE, 0x2100, 0, 3, 3, "0\r\n"},
    {"ibrdfW into a folder that is not there", read_into_missing_folder, NONE, 0x8000, EFSO, 0,
     NONE, NULL},
    {"TestSRQ(0) with no request", test_srq, NONE, BOARD_STATUS, 0, 0, 0, NULL},
    /* ibcnt: the index of the list's end, where the requester would be. */
    {"FindRQS(0, {7}): nobody asks", find_rqs_nobody, NONE, 0x8000, ETAB, 1, NONE, NULL},
    {"ibwrt of a 100-pulse step", quick_step, NONE, CMPL, 0, 24, NONE, NULL},
    {"WaitSRQ(0)", wait_srq, NONE, 0x1000 | BOARD_STATUS, 0, 0, 1, NULL},
    {"ReadStatusByte(0, 7)", read_status_byte, NONE, CMPL, 0, 0, 0x40, NULL},
    {"FindLstn(0, {5, 7, 9})", find_listeners, NONE, BOARD_STATUS, 0, 1, 7, NULL},
    {"FindLstn with no room for the listener", find_listeners_no_room, NONE, 0x8000, ETAB, 0, NONE,
     NULL},
    {"Send(0, 7, \"?X1\", NLend)", send_position_query, NONE, CMPL, 0, 3, NONE, NULL},
    {"Receive(0, 7, 256, STOPend)", receive_reply, NONE, 0x2100, 0, 5, NONE, "100\r\n"},
    {"SendSetup, SendDataBytes \"?X1\\r\\n\"", send_setup_and_bytes, NONE, CMPL, 0, 5, NONE, NULL},
    {"ReceiveSetup, RcvRespMsg", receive_setup_and_message, NONE, 0x2100, 0, 5, NONE, "100\r\n"},
    {"SendIFC(0)", send_ifc, NONE, BOARD_STATUS, 0, 0, NONE, NULL},
    {"SendIFC on a device descriptor", send_ifc_on_a_device, NONE, 0x8000, EARG, 0, NONE, NULL},
    {"SendCmds: no command bytes", send_cmds, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"PPoll: no parallel polls", parallel_poll, NONE, 0x8000, ECAP, 0, NONE, NULL},
    {"ibonl(ud, 0)", offline, NONE, CMPL, 0, 0, NONE, NULL},
};

int main(void) {
  /* A bus of its own, whatever else runs meanwhile. */
  char bus[64];
  snprintf(bus, sizeof bus, "ni4882-table-%lu", (unsigned long)GetCurrentProcessId());
  /* Set before the first row, so the session starts on a fresh controller at position 0, as the
     first position reply expects. */
  SetEnvironmentVariableA("KERROW_SIM_BUS", bus);

  int failures = 0;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const struct row* r = &rows[i];
    const int returned = r->run();
    const int sta = (int)(ThreadIbsta() & 0xFFFF);
    int ok = sta == r->sta && ThreadIberr() == (unsigned long)r->err &&
             ThreadIbcnt() == (unsigned long)r->cnt;
    /* The process-wide copies say the same. */
    ok = ok && Ibsta() == ThreadIbsta() && Iberr() == ThreadIberr() && Ibcnt() == ThreadIbcnt();
    if (r->returned != NONE) {
      ok = ok && returned == r->returned;
    } else {
      /* Compares the low 16 bits, so a call must return the same status word that ThreadIbsta
         reports afterwards. */
      ok = ok && (returned & 0xFFFF) == sta;
    }
    if (r->value != NONE) ok = ok && value == r->value;
    /* Compares as many bytes as the row's count, with memcmp because the status reply 00 80 00 00
       begins with a zero byte, where a string comparison would stop. */
    if (r->data != NULL) ok = ok && memcmp(data, r->data, r->cnt > 0 ? (size_t)r->cnt : 0) == 0;
    if (!ok) {
      ++failures;
      printf(
          "FAILED %s: returned %d, ibsta 0x%04X iberr %lu ibcnt %lu value %d (want 0x%04X %d %ld",
          r->call, returned, sta, ThreadIberr(), ThreadIbcnt(), value, r->sta, r->err, r->cnt);
      if (r->value != NONE) printf(" value %d", r->value);
      printf(")\n");
    }
  }
  /* Both files are removed whether rows failed or not, so a later run cannot read an old reply. */
  remove(kQueryFile);
  remove(kReplyFile);
  printf("%d of %u rows failed\n", failures, (unsigned)(sizeof rows / sizeof rows[0]));
  return failures == 0 ? 0 : 1;
}
