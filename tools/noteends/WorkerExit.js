// Put before noteends.js (--pre-js) in the WebAssembly build. A worker thread of a folder run
// (tools/noteends/Workers.cpp) tells the main instance, which waits for it synchronously, that it
// ended and with what exit code, however it ends: told to, crashed on a score, or failed while
// its own instance was still loading, before its first score.
if (typeof require === 'function') {
  const threads = require('worker_threads');
  const data = threads.workerData;
  if (!threads.isMainThread && data && data.noteendsWorker) {
    let told = false;
    const tell = function (code) {
      if (told) return;
      told = true;
      data.port.postMessage({ended: code});
      const toParent = new Int32Array(data.toParent);
      Atomics.add(toParent, 0, 1);
      Atomics.notify(toParent, 0);
    };
    process.on('exit', tell);
    // An exception that nothing catches ends the worker without an exit event when a handler
    // throws it on, as the runtime's own handler (registered after this one) does: it is told
    // here, as exit code 1. The runtime's ExitStatus is an ordinary exit, told by the event.
    process.on('uncaughtException', function (error) {
      if (!(error && error.name === 'ExitStatus')) tell(1);
    });
  }
}
