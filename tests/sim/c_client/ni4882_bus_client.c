/* One program on the simulated bus, for the tests of the bus that programs
 * share on Windows: an NI-488.2 C program on ni4882.dll, driven one command
 * at a time from its standard input, one line of answer for each.
 *
 *   open [TMO]  ibdev(0, 7, ...) with time-out code TMO (default T1s): the
 *               descriptor
 *   read N      ibrd N bytes: the status word and iberr
 *   line TEXT   ibwrt TEXT CR LF: the status word
 *   status      "%X1", ibrd 4: the axis's status word (the first two bytes)
 *   position    "?X1", ibrd 256: the position, without its CR LF
 *   quit        ibonl(ud, 0), and the end of the program
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sim/driver/ni4882_api.h"

static int ud = -1;

static void send_line(const char* text) {
  char bytes[300];
  snprintf(bytes, sizeof bytes, "%s\r\n", text);
  ibwrt(ud, bytes, strlen(bytes));
}

int main(void) {
  char command[256];
  while (fgets(command, sizeof command, stdin) != NULL) {
    command[strcspn(command, "\r\n")] = '\0';
    if (strncmp(command, "open", 4) == 0) {
      const int tmo = command[4] == ' ' ? atoi(command + 5) : 11 /* T1s */;
      ud = ibdev(0, 7, 0, tmo, 1, 0x140A);
      printf("%d\n", ud);
    } else if (strncmp(command, "read ", 5) == 0) {
      char reply[256];
      const int count = atoi(command + 5);
      const unsigned long sta = ibrd(ud, reply, count > 0 && count <= 256 ? (size_t)count : 1);
      printf("0x%04lX %ld\n", sta & 0xFFFF, ThreadIberr());
    } else if (strncmp(command, "line ", 5) == 0) {
      send_line(command + 5);
      printf("0x%04lX\n", ThreadIbsta());
    } else if (strcmp(command, "status") == 0) {
      unsigned char reply[4] = {0, 0, 0, 0};
      send_line("%X1");
      const unsigned long sta = ibrd(ud, reply, 4);
      printf("%ld\n", (sta & 0x8000) ? -1L : (long)(reply[0] | (reply[1] << 8)));
    } else if (strcmp(command, "position") == 0) {
      char reply[257];
      memset(reply, 0, sizeof reply);
      send_line("?X1");
      const unsigned long sta = ibrd(ud, reply, 256);
      reply[strcspn(reply, "\r\n")] = '\0';
      printf("%s\n", (sta & 0x8000) ? "error" : reply);
    } else if (strcmp(command, "quit") == 0) {
      ibonl(ud, 0);
      printf("bye\n");
      fflush(stdout);
      return 0;
    } else {
      printf("unknown\n");
    }
    fflush(stdout);
  }
  return 0;
}
