#!/usr/bin/env node
// The noteends command from npm: the project's C++ tool built for WebAssembly
// (lib/noteends.js and lib/noteends.wasm, put there by scripts/npm-pack), run with this
// process's arguments. Its options, output and exit codes are those of the native tool; a
// folder of scores is spread over worker threads, each running an instance of its own.
'use strict';

const major = Number(process.versions.node.split('.')[0]);
if (!(major >= 20)) {
  process.stderr.write('noteends: needs Node 20 or later; this is Node ' + process.version + '\n');
  process.exit(1);
}
require('../lib/noteends.js');
