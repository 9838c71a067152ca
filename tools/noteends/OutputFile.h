// Where the tool puts a file it writes, without harming what stands at that path: "-" is
// standard output; a symbolic link is followed to what it names; a character device or a
// pipe is written to directly; a regular file is replaced atomically (a temporary file in the
// same directory, then a rename) and keeps its permissions and, where allowed, its owner; a
// new file gets the usual permissions under the process's umask; a directory, block device
// or socket is refused. Temporary files being written are removed when the process is ended
// by SIGINT, SIGTERM or SIGHUP, once RemoveTemporariesOnSignal has been called.
// Safe to call from several threads at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace noteends {

// Writes bytes whole or not at all (for regular files). False with a message naming the path.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

// The same for bytes given as consecutive pieces (a large text and its few changed places),
// written in order without first being joined into one copy.
bool WriteOutput(const std::string& path, const std::vector<std::string_view>& pieces,
                 std::string& error);

// Installs the handlers that remove the temporaries and then end the process by the same
// signal; the handlers do nothing else. Idempotent.
void RemoveTemporariesOnSignal();

}  // namespace noteends
