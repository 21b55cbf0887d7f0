/* The calls linux-gpib's own tools make, in the order they make them, on
 * the simulator's libgpib.so.0, with the answers linux-gpib's library gives
 * them: ibtest's menu items on a device and on the board, findlisteners
 * with and without the board's name, and ibterm's options. Each row is one
 * call; a tool that meets an answer linux-gpib would not give fails (ibtest
 * calls abort() on an ECAP where it expects EARG).
 *
 * Exit status 0 when every row holds; else one line for each row that does
 * not. */

#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "sim/driver/linux_gpib.h"

/* Walks a fixed table of GPIB calls through the simulator's library in one process and compares
   what each call leaves behind with the expected status word, error code and, where a row gives
   one, value. main puts the process on a bus named after its process id, then runs the rows from
   top to bottom. Small wrapper functions give the calls one signature; they pass descriptors on
   through dev, board and term and hand results back through value. The rows depend on each other:
   opening calls come before the rows that use their descriptors, and time-outs set by one row
   still hold in later ones. */
enum {
  T10ms = 7,
  T30ms = 8,
  T100ms = 9,
  T1s = 11,
  T3s = 12,
  T10s = 13,
  IbaSC = 0xA,
  IbaUnAddr = 0x1B,
  IbaTMO = 0x3,
  IbaPAD = 0x1,
  IbaBNA = 0x200,
  EARG = KERROW_GPIB_EARG,
  ECAP = KERROW_GPIB_ECAP,
  ERR = KERROW_GPIB_ERR,
  CMPL = KERROW_GPIB_CMPL,
  BOARD = KERROW_GPIB_CIC | KERROW_GPIB_CMPL,
  NONE = -1000 /* nothing to expect */
};

static int dev;   /* ibtest's device, opened as ibtest opens it */
static int board; /* ibtest's and findlisteners' ibfind("gpib0") */
static int term;  /* ibterm's device */
static int value; /* what ibask, ibln and ibrsp hand back */

/* Sends every ibask of the table through value, so that main can compare the answer. The preset
   NONE is a number no row expects as an answer, so an ibask that reports success but stores
   nothing still fails a row that looks at value. */
static int ask(int ud, int option) {
  value = NONE;
  return ibask(ud, option, &value);
}

/* ibtest, "d" and address 7: T1s, EOI, no end-of-string byte. */
static int ibtest_open_device(void) { return dev = ibdev(0, 7, 0, T1s, 1, 0); }
/* IbaSC is a question for a board. On a device it must be refused with EARG, while the same
   question in ibtest_is_board must succeed and give 1. */
static int ibtest_is_board_dev(void) { return ask(dev, IbaSC); }
static int ibtest_poll(void) {
  /* The row expects a status byte of 0, so the byte starts as 0x55: a poll that stores nothing
     leaves 85 in value and fails. */
  char byte = 0x55;
  const int s = ibrsp(dev, &byte);
  /* Goes through unsigned char so that a byte with its top bit set gives 128 to 255, not a
     negative number, where char is signed. */
  value = (unsigned char)byte;
  return s;
}
static int ibtest_rsv_dev(void) { return ibrsv(dev, 0x40); }
static int ibtest_cmd_dev(void) { return ibcmd(dev, "?", 1); }
static int ibtest_clear_dev(void) { return ibclr(dev); }
static int ibtest_sre_dev(void) { return ibsre(dev, 1); }
static int ibtest_gts_dev(void) { return ibgts(dev, 0); }
static int ibtest_sic_dev(void) { return ibsic(dev); }
static int ibtest_cac_dev(void) { return ibcac(dev, 1); }
static int ibtest_lines_dev(void) {
  short lines = 0;
  return iblines(dev, &lines);
}
static int ibtest_local_dev(void) { return ibloc(dev); }
static int ibtest_eot_dev(void) { return ibeot(dev, 1); }
/* Runs before ibtest_wait_dev, which waits for TIMO alone and so lasts the whole time-out: about
   10 ms instead of the 1 s given to ibdev. The shorter time-out also holds for the write and read
   that follow. */
static int ibtest_tmo_dev(void) { return ibtmo(dev, T10ms); }
/* Running out of time is the awaited event here, so the row wants TIMO with CMPL and iberr 0,
   without ERR. */
static int ibtest_wait_dev(void) { return ibwait(dev, KERROW_GPIB_TIMO); }
/* Asks the question whose reply ibtest_read_dev fetches in the next row; without it that read
   would have nothing to end on but the time-out. */
static int ibtest_write_dev(void) { return ibwrt(dev, "?X1\r\n", 5); }
static int ibtest_read_dev(void) {
  char text[64];
  return ibrd(dev, text, sizeof text - 1);
}
static int ibtest_trigger_dev(void) { return ibtrg(dev); }

/* ibtest, "b" and "gpib0". */
static int ibtest_find_board(void) { return board = ibfind("gpib0"); }
static int ibtest_is_board(void) { return ask(board, IbaSC); }
static int ibtest_tmo_board(void) { return ibtmo(board, T10ms); }
/* With no service request pending, the wait ends by the 10 ms set in ibtest_tmo_board, and the row
   expects TIMO without SRQI. */
static int ibtest_wait_board(void) { return ibwait(board, KERROW_GPIB_SRQI | KERROW_GPIB_TIMO); }
/* On the board the answer is ECAP, on the device EARG: the two rows keep "cannot be done here"
   apart from "wrong kind of descriptor". */
static int ibtest_cmd_board(void) { return ibcmd(board, "?", 1); }
static int ibtest_clear_board(void) { return ibclr(board); }
static int ibtest_sre_board(void) { return ibsre(board, 1); }
static int ibtest_gts_board(void) { return ibgts(board, 0); }
static int ibtest_sic_board(void) { return ibsic(board); }
static int ibtest_cac_board(void) { return ibcac(board, 1); }
static int ibtest_lines_board(void) {
  short lines = 0;
  const int s = iblines(board, &lines);
  /* The low byte tells which lines can be read, the high byte their state. The expected 0x20 says
     that SRQ can be read and, with 0x2000 clear, that it is not asserted. */
  value = lines;
  return s;
}
static int ibtest_local_board(void) { return ibloc(board); }
static int ibtest_eot_board(void) { return ibeot(board, 1); }
static int ibtest_rsv_board(void) { return ibrsv(board, 0x40); }
static int ibtest_trigger_board(void) { return ibtrg(board); }

/* findlisteners: the board by index (no name) or by ibfind's name. */
static int fl_pad(void) { return ask(0, IbaPAD); }
/* Expects T3s although ibtest_tmo_board has already set T10ms through the descriptor from ibfind:
   board index 0 keeps a setting of its own. */
static int fl_tmo(void) { return ask(0, IbaTMO); }
static int fl_short_tmo(void) { return ibtmo(0, T30ms); }
static int fl_listen_7(void) {
  /* Neither 0 (nobody listens) nor 1 (a listener), so an ibln that leaves the result unwritten
     cannot pass for an answer. */
  short found = -1;
  const int s = ibln(0, 7, 0, &found);
  value = found;
  return s;
}
static int fl_restore_tmo(void) { return ibtmo(0, T3s); }
static int fl_bna_named(void) { return ask(board, IbaBNA); }
/* Changes the time-out of index 0 to T100ms, then asks the ibfind descriptor for its own. That one
   still holds the T10ms from ibtest_tmo_board, so value must be 7, not 9. The row therefore relies
   on that earlier row, and main sees the status of the ibask, not of the ibtmo. */
static int fl_named_tmo_own(void) {
  ibtmo(0, T100ms);
  return ask(board, IbaTMO);
}

/* ibterm -d 7 -u: T10s, EOI; untalk and unlisten after each transfer. */
static int term_open(void) { return term = ibdev(0, 7, 0, T10s, 1, 0); }
/* Sets the option that term_ask_unaddr reads back as 1 in the next row, so the pair checks that
   the setting is kept, not just accepted. */
static int term_unaddr(void) { return ibconfig(term, KERROW_GPIB_IbcUnAddr, 1); }
static int term_ask_unaddr(void) { return ask(term, IbaUnAddr); }
/* Stays behind the other term rows, since the descriptor is no longer usable once it is offline. */
static int term_offline(void) { return ibonl(term, 0); }

struct row {
  const char* call;
  int (*run)(void);
  int sta, err;
  int value; /* NONE: not looked at */
};

/* Order matters when adding or moving rows. Successful rows expect iberr 0 even straight after a
   failing one, such as ibrsp after the EARG of ibask, so the table also checks that a new call
   clears the old error. */
static const struct row rows[] = {
    {"ibtest d: ibdev(0, 7, 0, T1s, 1, 0)", ibtest_open_device, CMPL, 0, NONE},
    {"ibtest: ibask(dev, IbaSC) is EARG", ibtest_is_board_dev, ERR, EARG, NONE},
    {"ibtest s: ibrsp(dev)", ibtest_poll, CMPL, 0, 0},
    {"ibtest v: ibrsv(dev) is the board's", ibtest_rsv_dev, ERR, EARG, NONE},
    {"ibtest c: ibcmd(dev)", ibtest_cmd_dev, ERR, EARG, NONE},
    {"ibtest d: ibclr(dev)", ibtest_clear_dev, CMPL, 0, NONE},
    {"ibtest e: ibsre(dev)", ibtest_sre_dev, ERR, EARG, NONE},
    {"ibtest g: ibgts(dev)", ibtest_gts_dev, ERR, EARG, NONE},
    {"ibtest i: ibsic(dev)", ibtest_sic_dev, ERR, EARG, NONE},
    {"ibtest k: ibcac(dev)", ibtest_cac_dev, ERR, EARG, NONE},
    {"ibtest l: iblines(dev)", ibtest_lines_dev, ERR, EARG, NONE},
    {"ibtest m: ibloc(dev)", ibtest_local_dev, CMPL, 0, NONE},
    {"ibtest o: ibeot(dev, 1)", ibtest_eot_dev, CMPL, 0, NONE},
    {"ibtest t: ibtmo(dev, T10ms)", ibtest_tmo_dev, CMPL, 0, NONE},
    {"ibtest a: ibwait(dev, TIMO)", ibtest_wait_dev, KERROW_GPIB_TIMO | CMPL, 0, NONE},
    {"ibtest w: ibwrt(dev, \"?X1\\r\\n\")", ibtest_write_dev, KERROW_GPIB_END | CMPL, 0, NONE},
    {"ibtest r: ibrd(dev)", ibtest_read_dev, KERROW_GPIB_END | CMPL, 0, NONE},
    {"ibtest x: ibtrg(dev)", ibtest_trigger_dev, CMPL, 0, NONE},
    {"ibtest b: ibfind(\"gpib0\")", ibtest_find_board, BOARD, 0, NONE},
    {"ibtest: ibask(board, IbaSC)", ibtest_is_board, BOARD, 0, 1},
    {"ibtest t: ibtmo(board, T10ms)", ibtest_tmo_board, BOARD, 0, NONE},
    {"ibtest a: ibwait(board, SRQI | TIMO)", ibtest_wait_board, KERROW_GPIB_TIMO | BOARD, 0, NONE},
    {"ibtest c: ibcmd(board): no command bytes", ibtest_cmd_board, ERR, ECAP, NONE},
    {"ibtest d: ibclr(board)", ibtest_clear_board, ERR, EARG, NONE},
    {"ibtest e: ibsre(board, 1)", ibtest_sre_board, BOARD, 0, NONE},
    {"ibtest g: ibgts(board)", ibtest_gts_board, BOARD, 0, NONE},
    {"ibtest i: ibsic(board)", ibtest_sic_board, BOARD, 0, NONE},
    {"ibtest k: ibcac(board)", ibtest_cac_board, BOARD, 0, NONE},
    {"ibtest l: iblines(board): ValidSRQ", ibtest_lines_board, BOARD, 0, 0x20},
    {"ibtest m: ibloc(board)", ibtest_local_board, BOARD, 0, NONE},
    {"ibtest o: ibeot(board, 1)", ibtest_eot_board, BOARD, 0, NONE},
    {"ibtest v: ibrsv(board, 0x40)", ibtest_rsv_board, BOARD, 0, NONE},
    {"ibtest x: ibtrg(board)", ibtest_trigger_board, ERR, EARG, NONE},
    {"findlisteners: ibask(0, IbaPAD)", fl_pad, BOARD, 0, 0},
    {"findlisteners: ibask(0, IbaTMO)", fl_tmo, BOARD, 0, T3s},
    {"findlisteners: ibtmo(0, T30ms)", fl_short_tmo, BOARD, 0, NONE},
    {"findlisteners: ibln(0, 7)", fl_listen_7, BOARD, 0, 1},
    {"findlisteners: ibtmo(0, T3s) back", fl_restore_tmo, BOARD, 0, NONE},
    {"findlisteners gpib0: ibask(board, IbaBNA)", fl_bna_named, BOARD, 0, 0},
    {"ibfind's descriptor keeps its own time-out", fl_named_tmo_own, BOARD, 0, T10ms},
    {"ibterm -d 7: ibdev(0, 7, 0, T10s, 1, 0)", term_open, CMPL, 0, NONE},
    {"ibterm -u: ibconfig(ud, IbcUnAddr, 1)", term_unaddr, CMPL, 0, NONE},
    {"ibterm -u: ibask(ud, IbaUnAddr)", term_ask_unaddr, CMPL, 0, 1},
    {"ibterm: ibonl(ud, 0)", term_offline, CMPL, 0, NONE},
};

int main(void) {
  char name[64];
  snprintf(name, sizeof name, "c-tools-%ld", (long)getpid());
  /* Must come before the first library call, so that the process joins its own bus and not one
     where another program has moved the axis or left a reply waiting. The last argument, 1,
     replaces a name inherited from the environment. */
  setenv("KERROW_SIM_BUS", name, 1);

  int failures = 0;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const struct row* r = &rows[i];
    /* Clears the previous row's result; otherwise a call that stores nothing could be judged by an
       old value. */
    value = NONE;
    const int returned = r->run();
    const int sta = ThreadIbsta() & 0xFFFF;
    int ok = sta == r->sta && ThreadIberr() == r->err;
    /* ibdev and ibfind return a descriptor, the rest the status word. */
    ok = ok && (returned < 0 ? r->sta == ERR : (returned & 0xFFFF) == sta || returned >= 16);
    /* NONE in a row means that value is not judged, so an expected 0, as for the status byte, is
       still a real check. */
    if (r->value != NONE) ok = ok && value == r->value;
    if (!ok) {
      ++failures;
      printf("FAILED %s: ibsta 0x%04X iberr %d value %d (want 0x%04X %d", r->call, sta,
             ThreadIberr(), value, r->sta, r->err);
      if (r->value != NONE) printf(" value %d", r->value);
      printf(")\n");
    }
  }
  printf("%d of %zu rows failed\n", failures, sizeof rows / sizeof rows[0]);
  return failures == 0 ? 0 : 1;
}
