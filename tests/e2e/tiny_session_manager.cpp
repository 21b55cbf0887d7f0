// A tiny X session manager (XSMP, on libSM and libICE) for the end-to-end
// suite: it takes one client and, told so on its standard input, asks it to
// save itself as a desktop does at a checkpoint, at a log-out that another
// program then cancels, and at the real end of the session, after which it
// tells it to die.
//
//   tiny-session-manager
//
// Standard output, one line each, flushed at once:
//   SESSION_MANAGER=<network ids>   first, for the client's environment
//   registered                      the client has registered
//   saved <0|1>                     the client is done saving (its success)
//   cancelled                       the log-out was cancelled
//   died                            the client was told to die
//   closed                          the client closed its connection
// Standard input, one command a line:
//   checkpoint     save yourself, no shutdown (a checkpoint)
//   logout-cancel  save yourself with shutdown; once saved, the shutdown is
//                  cancelled
//   logout         save yourself with shutdown; once saved, die
// The manager ends when its input ends or the client has closed.
//
// Every client is accepted without authentication: the manager listens only
// for the length of one test, and only on the local transports.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn client = nullptr;
IceConn clientIce = nullptr;
bool closed = false;
// What to do once the client is done saving.
enum class AfterSave { Nothing, Cancel, Die } afterSave = AfterSave::Nothing;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Bool AcceptAnyHost(char* /*hostName*/) { return True; }

Status RegisterClient(SmsConn connection, SmPointer, char* /*previousId*/) {
  char* id = SmsGenerateClientID(connection);
  const Status status = SmsRegisterClientReply(connection, id);
  std::free(id);
  Say("registered");
  return status;
}

void InteractRequest(SmsConn connection, SmPointer, int) { SmsInteract(connection); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn connection, SmPointer) { SmsSaveYourselfPhase2(connection); }

void SaveYourselfDone(SmsConn connection, SmPointer, Bool success) {
  Say(std::string("saved ") + (success ? "1" : "0"));
  switch (afterSave) {
    case AfterSave::Nothing:
      SmsSaveComplete(connection);
      break;
    case AfterSave::Cancel:
      SmsShutdownCancelled(connection);
      Say("cancelled");
      break;
    case AfterSave::Die:
      SmsDie(connection);
      Say("died");
      break;
  }
  afterSave = AfterSave::Nothing;
}

void CloseConnection(SmsConn connection, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(connection);
  SmsCleanUp(connection);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  client = nullptr;
  clientIce = nullptr;
  closed = true;
  Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
  std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

void GetProperties(SmsConn connection, SmPointer) { SmsReturnProperties(connection, 0, nullptr); }

Status NewClient(SmsConn connection, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                 char** /*failureReason*/) {
  client = connection;
  std::memset(callbacks, 0, sizeof *callbacks);
  callbacks->register_client.callback = RegisterClient;
  callbacks->interact_request.callback = InteractRequest;
  callbacks->interact_done.callback = InteractDone;
  callbacks->save_yourself_request.callback = SaveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
  callbacks->save_yourself_done.callback = SaveYourselfDone;
  callbacks->close_connection.callback = CloseConnection;
  callbacks->set_properties.callback = SetProperties;
  callbacks->delete_properties.callback = DeleteProperties;
  callbacks->get_properties.callback = GetProperties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  return 1;
}

void Command(const std::string& command) {
  if (client == nullptr) {
    Say("no client for " + command);
    return;
  }
  if (command == "checkpoint") {
    afterSave = AfterSave::Nothing;
    SmsSaveYourself(client, SmSaveBoth, False, SmInteractStyleNone, False);
  } else if (command == "logout-cancel") {
    afterSave = AfterSave::Cancel;
    SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
  } else if (command == "logout") {
    afterSave = AfterSave::Die;
    SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
  } else {
    Say("unknown command " + command);
  }
  IceFlush(SmsGetIceConnection(client));
}

}  // namespace

int main() {
  char error[256] = "";
  if (!SmsInitialize("kerrow-e2e", "1.0", NewClient, nullptr, AcceptAnyHost, sizeof error, error)) {
    std::fprintf(stderr, "tiny-session-manager: %s\n", error);
    return 1;
  }
  int listenCount = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "tiny-session-manager: %s\n", error);
    return 1;
  }
  for (int i = 0; i < listenCount; ++i) IceSetHostBasedAuthProc(listeners[i], AcceptAnyHost);
  char* ids = IceComposeNetworkIdList(listenCount, listeners);
  Say(std::string("SESSION_MANAGER=") + ids);
  std::free(ids);

  std::string input;
  while (!closed) {
    std::vector<pollfd> fds;
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (int i = 0; i < listenCount; ++i) {
      fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    }
    const std::size_t clientIndex = fds.size();
    IceConn polled = clientIce;
    if (polled != nullptr) fds.push_back({IceConnectionNumber(polled), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;

    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char bytes[256];
      const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (count <= 0) break;
      input.append(bytes, static_cast<std::size_t>(count));
      for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
        Command(input.substr(0, end));
        input.erase(0, end + 1);
      }
    }
    for (int i = 0; i < listenCount; ++i) {
      if (!(fds[1 + i].revents & POLLIN)) continue;
      IceAcceptStatus accepted;
      IceConn ice = IceAcceptConnection(listeners[i], &accepted);
      if (ice == nullptr) continue;
      // The connection's own set-up, then the session protocol's.
      IceConnectStatus status;
      while ((status = IceConnectionStatus(ice)) == IceConnectPending) {
        if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) break;
      }
      if (status != IceConnectAccepted) {
        IceCloseConnection(ice);
        continue;
      }
      clientIce = ice;
    }
    if (polled != nullptr && polled == clientIce &&
        (fds[clientIndex].revents & (POLLIN | POLLHUP))) {
      if (IceProcessMessages(polled, nullptr, nullptr) == IceProcessMessagesIOError) {
        Say("closed");
        break;
      }
    }
  }
  IceFreeListenObjs(listenCount, listeners);
  return 0;
}
