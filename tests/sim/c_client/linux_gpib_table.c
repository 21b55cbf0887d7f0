/* A C program of linux-gpib's kind, built against the project's own
 * declaration of linux-gpib's interface and linked with the simulator's
 * libgpib.so.0 as any linux-gpib program is (symbol version and all): a
 * table of calls, each with the status word, iberr and ibcnt that
 * linux-gpib documents for it, run in order on a bus of its own.
 *
 * Exit status 0 when every row holds; else one line for each row that does
 * not. */

#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "sim/driver/linux_gpib.h"

/* Successful calls on the board itself are expected to end with BOARD_STATUS, calls on a device
   descriptor without the CIC bit; WaitSRQ adds SRQI to the board's word. */
enum {
  T10ms = 7,
  T1s = 11,
  PANEL_EOS = 0x140A,
  BOARD_STATUS = KERROW_GPIB_CIC | KERROW_GPIB_CMPL,
  IbcEOS_NI = 0x25, /* NI's option, unknown to linux-gpib */
  IbcDMA = 0x12,
  /* Must differ from every result a row can expect: descriptors 16 to 18, -1 for a failed open,
     and values from 0 to 0x40. */
  NONE = -1000 /* nothing to expect */
};

/* Set by the first row and used by nearly all that follow, so nothing may go before that row that
   needs an open controller. */
static int ud;         /* the controller, from ibdev */
static int board_ud;   /* ibfind("gpib0") */
static int named_ud;   /* ibfind("kerrow") */
/* Not cleared between rows: it means something only after a call that writes it, which is why the
   other rows have NONE there. */
static int value;      /* what ibask, ibln, ibrsp and the 488.2 calls hand back */
/* As large as the longest read asked for, 256 bytes. Each read clears it first, so an earlier
   reply cannot satisfy a later row. */
static char data[256]; /* what ibrd read */

/* Adds no line ending of its own; each caller spells out its terminator, and the expected ibcnt
   counts it: "%X1\r\n" gives 5, "%X1" gives 3. */
static int send_text(const char* text) { return ibwrt(ud, text, (long)strlen(text)); }

/* Each row: a call (returning ibsta, or what the call returns), and what
 * must hold after it. */
struct row {
  const char* call;
  int (*run)(void);
  /* With NONE, the call must return the same low 16 bits as ThreadIbsta(). */
  int returned; /* NONE: the status word, which is checked below */
  int sta, err;
  /* Also the number of bytes of data that are compared. */
  long cnt;
  int value;        /* NONE: not looked at */
  const char* data; /* NULL: not looked at */
};

/* Keeps the descriptor for the later rows and returns it too, so that the row can check it is 16. */
static int open_controller(void) { return ud = ibdev(0, 7, 0, T1s, 1, PANEL_EOS); }
static int open_at_31(void) { return ibdev(0, 31, 0, T1s, 1, PANEL_EOS); }
static int open_at_board_pad(void) { return ibdev(0, 0, 0, T1s, 1, PANEL_EOS); }
static int open_on_board_1(void) { return ibdev(1, 7, 0, T1s, 1, PANEL_EOS); }
static int status_query_crlf(void) { return send_text("%X1\r\n"); }
static int status_query_lf(void) { return send_text("%X1\n"); }
static int status_query_eoi(void) { return send_text("%X1"); }
static int position_query_lf(void) { return send_text("?X1\n"); }
static int read_4(void) {
  memset(data, 0, sizeof data);
  return ibrd(ud, data, 4);
}
static int read_256(void) {
  memset(data, 0, sizeof data);
  return ibrd(ud, data, 256);
}
/* Comes just before the read that has nothing to fetch, which then ends after about 10 ms instead
   of 1 s. No later row sets the time-out of ud back. */
static int short_timeout(void) { return ibtmo(ud, T10ms); }
static int wait_mask_0(void) { return ibwait(ud, 0); }
/* The byte starts as 0x55 so that a call which leaves it alone fails the row expecting 0. The cast
   keeps a status byte of 0x80 or more from turning negative where char is signed. */
static int poll(void) {
  char byte = 0x55;
  const int s = ibrsp(ud, &byte);
  value = (unsigned char)byte;
  return s;
}
/* The -1 is neither of the answers expected from ibln, 0 or 1, so an untouched result shows. */
static int listen_at_7(void) {
  short found = -1;
  const int s = ibln(0, 7, 0, &found);
  value = found;
  return s;
}
static int listen_at_8(void) {
  short found = -1;
  const int s = ibln(0, 8, 0, &found);
  value = found;
  return s;
}
static int offline_not_open(void) { return ibonl(999, 0); }
static int write_not_open(void) { return ibwrt(999, "E\r\n", 3); }
static int find_board(void) { return board_ud = ibfind("gpib0"); }
/* Opens a further descriptor, expected to be 18, while ud stays open as 16. */
static int find_controller(void) { return named_ud = ibfind("kerrow"); }
static int find_nothing(void) { return ibfind("nosuch"); }
static int ask_board_pad(void) { return ibask(board_ud, KERROW_GPIB_IbcPAD, &value); }
static int ask_named_pad(void) { return ibask(named_ud, KERROW_GPIB_IbcPAD, &value); }
/* Has to run between set_eos and set_eos_back: the row expects 0x0D, the low byte of 0x140D. */
static int ask_eos_char(void) { return ibask(ud, KERROW_GPIB_IbcEOSchar, &value); }
static int set_eos(void) { return ibeos(ud, 0x140D); }
static int set_eos_back(void) { return ibeos(ud, PANEL_EOS); }
static int command_bytes(void) { return ibcmd(0, "?", 1); }
static int pass_control(void) { return ibpct(ud); }
static int ni_only_option(void) { return ibconfig(0, IbcEOS_NI, 0); }
static int dma_off(void) { return ibconfig(0, IbcDMA, 0); }
static int wait_with_err(void) { return ibwait(0, KERROW_GPIB_ERR); }
static int go_to_local(void) { return ibloc(ud); }
static int clear_device(void) { return ibclr(ud); }
/* 100 pulses at 240000 a second take about 0.4 ms. The move gives the WaitSRQ row its service
   request and leaves the position at 100, which the Receive row reads back. */
static int quick_step(void) { return send_text("X1L9999R0F240000P100UG\r\n"); }
/* The 488.2 routines return nothing, so this and the wrappers below hand back ThreadIbsta() to
   suit the table's check of returned values. */
static int wait_srq(void) {
  short srq = -1;
  WaitSRQ(0, &srq);
  value = srq;
  return ThreadIbsta();
}
static int read_status_byte(void) {
  short byte = -1;
  ReadStatusByte(0, 7, &byte);
  value = byte;
  return ThreadIbsta();
}
/* The address list ends with NOADDR. Of 5, 7 and 9 only 7 is expected to listen, so found[0] is 7
   and the count is 1. */
static int find_listeners(void) {
  const Addr4882_t pads[] = {5, 7, 9, KERROW_GPIB_NOADDR};
  Addr4882_t found[4] = {0, 0, 0, 0};
  FindLstn(0, pads, found, 4);
  value = found[0];
  return ThreadIbsta();
}
/* NLend sends a line feed after the text, yet the row expects a count of 3, the bytes of "?X1"
   alone. */
static int send_position_query(void) {
  Send(0, 7, "?X1", 3, KERROW_GPIB_NLend);
  return ThreadIbsta();
}
static int receive_reply(void) {
  memset(data, 0, sizeof data);
  Receive(0, 7, data, 256, KERROW_GPIB_STOPend);
  return ThreadIbsta();
}
static int offline(void) { return ibonl(ud, 0); }

#define STA(x) (x)
/* The order is part of the test, since rows share one bus and its descriptors. The opens refused
   between descriptors 16 and 17 must use up no number. A query has to come before its read, and a
   new row that opens something shifts the numbers expected after it. */
static const struct row rows[] = {
    {"ibdev(0, 7, 0, T1s, 1, 0x140A)", open_controller, 16, 0x0100, 0, 0, NONE, NULL},
    {"ibwrt \"%X1\\r\\n\" with EOI", status_query_crlf, NONE, 0x2100, 0, 5, NONE, NULL},
    {"ibrd 4: the status reply", read_4, NONE, 0x2100, 0, 4, NONE, "\x00\x80\x00\x00"},
    {"ibtmo(ud, T10ms)", short_timeout, NONE, 0x0100, 0, 0, NONE, NULL},
    {"ibrd with nothing to read: time-out", read_4, NONE, 0xC100, 6, 0, NONE, NULL},
    {"ibwait(ud, 0) after the error: iberr 0", wait_mask_0, NONE, 0x0100, 0, 0, NONE, NULL},
    {"ibwrt \"%X1\\n\"", status_query_lf, NONE, 0x2100, 0, 4, NONE, NULL},
    {"ibrd 4 after a line-feed query", read_4, NONE, 0x2100, 0, 4, NONE, "\x00\x80\x00\x00"},
    {"ibwrt \"%X1\" ended by EOI alone", status_query_eoi, NONE, 0x2100, 0, 3, NONE, NULL},
    {"ibrd 4 after an EOI query", read_4, NONE, 0x2100, 0, 4, NONE, "\x00\x80\x00\x00"},
    {"ibwrt \"?X1\\n\"", position_query_lf, NONE, 0x2100, 0, 4, NONE, NULL},
    {"ibrd 256: the position reply", read_256, NONE, 0x2100, 0, 3, NONE, "0\r\n"},
    {"ibrsp after a read: ibcnt 0", poll, NONE, 0x0100, 0, 0, 0, NULL},
    {"ibln(0, 7): the controller listens", listen_at_7, NONE, BOARD_STATUS, 0, 0, 1, NULL},
    {"ibln(0, 8): nobody", listen_at_8, NONE, BOARD_STATUS, 0, 0, 0, NULL},
    {"ibonl on a descriptor not open", offline_not_open, NONE, 0x8000, 4, 0, NONE, NULL},
    {"ibwrt on a descriptor not open", write_not_open, NONE, 0x8000, 4, 0, NONE, NULL},
    {"ibdev at address 31", open_at_31, -1, 0x8000, 4, 0, NONE, NULL},
    {"ibdev at the board's own address 0", open_at_board_pad, -1, 0x8000, 4, 0, NONE, NULL},
    {"ibdev on board 1", open_on_board_1, -1, 0x8000, 0, 0, NONE, NULL},
    {"ibfind(\"gpib0\")", find_board, 17, BOARD_STATUS, 0, 0, NONE, NULL},
    {"ibask(board, IbaPAD)", ask_board_pad, NONE, BOARD_STATUS, 0, 0, 0, NULL},
    {"ibfind(\"kerrow\")", find_controller, 18, 0x0100, 0, 0, NONE, NULL},
    {"ibask(kerrow, IbaPAD)", ask_named_pad, NONE, 0x0100, 0, 0, 7, NULL},
    {"ibfind of a name not configured", find_nothing, -1, 0x8000, 4, 0, NONE, NULL},
    {"ibeos(ud, 0x140D)", set_eos, NONE, 0x0100, 0, 0, NONE, NULL},
    {"ibask(ud, IbaEOSchar)", ask_eos_char, NONE, 0x0100, 0, 0, 0x0D, NULL},
    {"ibeos(ud, 0x140A)", set_eos_back, NONE, 0x0100, 0, 0, NONE, NULL},
    {"ibcmd: no command bytes on this bus", command_bytes, NONE, 0x8000, 11, 0, NONE, NULL},
    {"ibpct: no passing of control", pass_control, NONE, 0x8000, 11, 0, NONE, NULL},
    {"ibconfig of NI's IbcEOS", ni_only_option, NONE, 0x8000, 4, 0, NONE, NULL},
    {"ibconfig(0, IbcDMA, 0): DMA cannot be turned off", dma_off, NONE, 0x8000, 11, 0, NONE, NULL},
    {"ibwait with ERR in the mask", wait_with_err, NONE, 0x8000, 4, 0, NONE, NULL},
    {"ibloc(ud)", go_to_local, NONE, 0x0100, 0, 0, NONE, NULL},
    {"ibclr(ud)", clear_device, NONE, 0x0100, 0, 0, NONE, NULL},
    {"ibwrt of a 100-pulse step", quick_step, NONE, 0x2100, 0, 24, NONE, NULL},
    {"WaitSRQ(0)", wait_srq, NONE, KERROW_GPIB_SRQI | BOARD_STATUS, 0, 0, 1, NULL},
    {"ReadStatusByte(0, 7)", read_status_byte, NONE, 0x0100, 0, 0, 0x40, NULL},
    {"FindLstn(0, {5, 7, 9})", find_listeners, NONE, BOARD_STATUS, 0, 1, 7, NULL},
    {"Send(0, 7, \"?X1\", NLend)", send_position_query, NONE, 0x2100, 0, 3, NONE, NULL},
    {"Receive(0, 7, 256, STOPend)", receive_reply, NONE, 0x2100, 0, 5, NONE, "100\r\n"},
    {"ibonl(ud, 0)", offline, NONE, 0x0100, 0, 0, NONE, NULL},
};

int main(void) {
  char name[64];
  /* The process id gives each run its own bus name, so runs side by side do not share a
     controller. It is set before the first library call, and the 1 replaces any inherited value. */
  snprintf(name, sizeof name, "c-table-%ld", (long)getpid());
  setenv("KERROW_SIM_BUS", name, 1);

  int failures = 0;
  /* Runs on after a failure, so one broken row may bring down later ones that rely on it; look at
     the first line printed. */
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const struct row* r = &rows[i];
    const int returned = r->run();
    /* Read straight after the call, before another library call can replace the results. Only the
       low 16 bits are compared, here and in the returned value. */
    const int sta = ThreadIbsta() & 0xFFFF;
    int ok = sta == r->sta && ThreadIberr() == r->err && ThreadIbcntl() == r->cnt &&
             ThreadIbcnt() == (int)r->cnt;
    /* The process-wide copies say the same. */
    ok = ok && (ibsta & 0xFFFF) == sta && iberr == ThreadIberr() && ibcntl == ThreadIbcntl() &&
         ibcnt == ThreadIbcnt();
    if (r->returned != NONE) {
      ok = ok && returned == r->returned;
    } else {
      ok = ok && (returned & 0xFFFF) == sta;
    }
    if (r->value != NONE) ok = ok && value == r->value;
    /* Compared by count and not as a string, because the status reply "\x00\x80\x00\x00" begins
       with a zero byte. A count of 0 or less compares nothing. */
    if (r->data != NULL) ok = ok && memcmp(data, r->data, r->cnt > 0 ? (size_t)r->cnt : 0) == 0;
    if (!ok) {
      ++failures;
      /* The value printed may be left from an earlier row; it matters only when a wanted value
         follows. */
      printf("FAILED %s: returned %d, ibsta 0x%04X iberr %d ibcnt %ld value %d (want 0x%04X %d %ld",
             r->call, returned, sta, ThreadIberr(), ThreadIbcntl(), value, r->sta, r->err, r->cnt);
      if (r->value != NONE) printf(" value %d", r->value);
      printf(")\n");
    }
  }
  if (strcmp(gpib_error_string(KERROW_GPIB_ECAP), "ECAP 11: Capability not supported") != 0 ||
      strcmp(gpib_error_string(99), "Unknown error code") != 0) {
    ++failures;
    printf("FAILED gpib_error_string\n");
  }
  /* Starts as NULL so that a call which sets nothing is caught before the first character is
     looked at. */
  char* version = NULL;
  ibvers(&version);
  if (version == NULL || version[0] == '\0') {
    ++failures;
    printf("FAILED ibvers\n");
  }
  printf("%d of %zu rows failed\n", failures, sizeof rows / sizeof rows[0]);
  return failures == 0 ? 0 : 1;
}
