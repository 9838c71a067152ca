// Runs noteends on one score, off the page's thread. The tool is compiled once per worker and
// instantiated afresh for every run (main is called once per instance), its files in memory:
// the score in /in, the result and the report in /out. Messages to the page:
//   {type: 'progress', value (0..1, or null while the tool runs), text}
//   {type: 'done', code, stdout, stderr, output (bytes or null), report (text or null),
//    memory (bytes of WebAssembly memory at the end of the run: its peak, as it never shrinks)}
'use strict';
importScripts('noteends-web.js');

let compiled = null;

function progress(value, text) {
  postMessage({ type: 'progress', value, text });
}

async function compile() {
  if (!compiled) {
    compiled = fetch('noteends-web.wasm')
      .then(r => {
        if (!r.ok) throw new Error('could not load noteends-web.wasm (' + r.status + ')');
        return r.arrayBuffer();
      })
      .then(bytes => WebAssembly.compile(bytes));
  }
  return compiled;
}

onmessage = async event => {
  const { name, bytes, args, outputName } = event.data;
  try {
    progress(0.05, 'Loading the tool…');
    const wasm = await compile();
    progress(0.2, 'Starting the tool…');
    let stdout = '', stderr = '';
    const tool = await createNoteEnds({
      instantiateWasm(imports, ready) {
        WebAssembly.instantiate(wasm, imports).then(instance => {
          ready(instance, wasm);
        });
        return {};
      },
      print: line => { stdout += line + '\n'; },
      printErr: line => { stderr += line + '\n'; },
    });
    tool.FS.mkdir('/in');
    tool.FS.mkdir('/out');
    tool.FS.writeFile('/in/' + name, bytes);
    progress(0.3, 'Reading the score…');
    progress(null, 'Running ' + args[2] + '…');
    const code = tool.callMain(args);
    progress(0.9, 'Collecting the result…');
    const readOrNull = (path, encoding) => {
      try { return tool.FS.readFile(path, encoding ? { encoding } : undefined); } catch (e) { return null; }
    };
    const output = readOrNull('/out/' + outputName);
    const report = readOrNull('/out/report.json', 'utf8');
    postMessage({ type: 'done', code, stdout, stderr, output, report,
                  memory: tool.HEAP8 ? tool.HEAP8.buffer.byteLength : null },
                output ? [output.buffer] : []);
  } catch (error) {
    postMessage({ type: 'done', code: -1, stdout: '', stderr: String(error && error.message || error),
                  output: null, report: null, memory: null });
  }
};
