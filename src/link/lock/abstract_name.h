#pragma once
// Linux only: names in the abstract Unix socket name space, the part of the
// locks that no file operation can reach. A name there is held by the socket
// bound to it and nothing else: no file stands for it, so no clean-up of a
// folder and no other user can remove or replace it, and it ends with the
// last descriptor of that socket, when its process ends however it ends.
// The name space is that of the process's network name space: a program in
// another one (a container, a sandbox with a network of its own) does not
// see these names.

#include <string>

#include "link/lock/process_lock.h"

namespace kerrow::link {

// The abstract name of the lock `name` (an IsLockName) of `scope`, without
// the leading zero byte: the name itself for the machine's scope, behind
// "uid-<effective uid>/" for the user's. Always short enough for a socket
// address: a longer one keeps its beginning and ends in "~" and a digest of
// the whole, which no lock name can be.
std::string AbstractLockName(LockScope scope, const std::string& name);

// Binds a new socket (close-on-exec, never listening, so nobody can connect
// to it) to the abstract name `abstractName`. Its descriptor, or -1 with
// errno set: EADDRINUSE while another socket holds the name.
int BindAbstractName(const std::string& abstractName);

}  // namespace kerrow::link
