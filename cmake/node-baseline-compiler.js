// Put before every Node program of the WebAssembly build (--pre-js). A run of these programs
// is short: a score or a folder of them, read, changed and written in well under a second each.
// Node compiles WebAssembly first with its baseline compiler and then, for the functions that
// turn out hot, again with its optimising one on other threads: for a run this short the second
// compilation costs more than it saves (a whole run on a 0.85 MB score took twice as long with
// it, and half again as much memory). The programs keep the baseline compiler's code. Set
// before the module below is compiled; worker threads share the process's setting.
if (typeof process === 'object' && process.versions && process.versions.node) {
  require('v8').setFlagsFromString('--liftoff-only');
}
