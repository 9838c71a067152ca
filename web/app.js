// The page: takes a score, runs the tool on it in a worker (run-worker.js), shows the summary,
// the report and the score before and after (render-worker.js), and offers the result.
// document.body.dataset.state tells where a run is: idle, running, done, failed, rendered.
'use strict';

const kColour = '#c8006e';  // the lengthened notes; style.css --lengthened
const kTiedColour = '#e66aa8';  // the tied notes that continue them; style.css --tied
const kMaxPagesShown = 20;   // a score of more pages is shown a few pages around its first change
const kPagesAroundChange = 6;
const kMaxRowsShown = 2000;

const $ = id => document.getElementById(id);
const form = $('form'), fileInput = $('file'), drop = $('drop');
const progressBar = $('progress'), statusLine = $('status');
let chosen = null;          // the File to run on
let runWorker = null;
let urls = [];              // object URLs of the current downloads
let renderWorkers = {};     // 'before' / 'after' -> Worker
let runNumber = 0;

function setState(state) { document.body.dataset.state = state; }
setState('idle');

// Offline once loaded: a service worker keeps the page's files (where the page is served over
// http; a page opened from a file has none).
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

function setProgress(value, text) {
  if (value === null) progressBar.removeAttribute('value');
  else progressBar.value = Math.round(value * 100);
  if (text) statusLine.textContent = text;
}

function choose(file) {
  chosen = file || null;
  $('file-name').textContent = chosen ? chosen.name + ' (' + sizeText(chosen.size) + ')' : '';
  if (chosen) statusLine.textContent = 'Ready: choose a command and press Run.';
}

function sizeText(bytes) {
  if (bytes < 1024) return bytes + ' bytes';
  if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KiB';
  return (bytes / 1024 / 1024).toFixed(1) + ' MiB';
}

fileInput.addEventListener('change', () => choose(fileInput.files[0]));
for (const type of ['dragenter', 'dragover']) {
  drop.addEventListener(type, e => { e.preventDefault(); drop.classList.add('over'); });
}
for (const type of ['dragleave', 'drop']) {
  drop.addEventListener(type, () => drop.classList.remove('over'));
}
drop.addEventListener('drop', e => {
  e.preventDefault();
  if (e.dataTransfer.files.length) choose(e.dataTransfer.files[0]);
});
// A score dropped beside the zone is taken too, rather than opened by the browser.
window.addEventListener('dragover', e => e.preventDefault());
window.addEventListener('drop', e => {
  e.preventDefault();
  if (e.dataTransfer.files.length) choose(e.dataTransfer.files[0]);
});

function outputName(input, command) {
  const m = /^(.*?)(\.musicxml|\.xml|\.mxl)$/i.exec(input);
  return m ? m[1] + '-' + command + m[2] : input + '-' + command + '.musicxml';
}

function clearResult() {
  for (const u of urls) URL.revokeObjectURL(u);
  urls = [];
  $('result').hidden = true;
  $('message').hidden = true;
  $('downloads').hidden = true;
  $('summary').hidden = true;
  $('tables').hidden = true;
  $('notation').hidden = true;
  $('memory').textContent = '';
  $('before').replaceChildren();
  $('after').replaceChildren();
  $('before-pages').textContent = '';
  $('after-pages').textContent = '';
  $('notation-status').textContent = '';
  delete $('after').dataset.lengthenedDrawn;
  delete $('after').dataset.tiedDrawn;
}

function showMessage(text, kind) {
  const box = $('message');
  box.textContent = text;
  box.className = 'message' + (kind === 'info' ? ' info' : '');
  box.hidden = false;
}

function rangeOk(text) { return text === '' || /^\d+(-\d+)?$/.test(text); }

form.addEventListener('submit', async event => {
  event.preventDefault();
  if (!chosen) {
    statusLine.textContent = 'Choose a score first.';
    fileInput.focus();
    return;
  }
  const measures = $('measures').value.trim(), staves = $('staves').value.trim();
  for (const [field, value] of [['measures', measures], ['staves', staves]]) {
    if (!rangeOk(value)) {
      statusLine.textContent = 'Write ' + field + ' as a number or a range such as 3-12.';
      $(field).focus();
      return;
    }
  }
  const command = form.elements.command.value;
  const name = chosen.name.replace(/[/\\]/g, '_') || 'score.musicxml';
  const outName = outputName(name, command);
  const args = ['run', '--command', command];
  if (measures) args.push('--measures', measures);
  if (staves) args.push('--staves', staves);
  if ($('join-rests').checked) args.push('--join-rests');
  args.push('/in/' + name, '-o', '/out/' + outName, '--report', '/out/report.json');

  clearResult();
  const run = ++runNumber;
  setState('running');
  $('run').disabled = true;
  $('cancel').disabled = false;
  setProgress(0.02, 'Reading ' + name + '…');
  const input = new Uint8Array(await chosen.arrayBuffer());
  if (!runWorker) runWorker = new Worker('run-worker.js');
  runWorker.onmessage = e => {
    if (run !== runNumber) return;
    if (e.data.type === 'progress') setProgress(e.data.value, e.data.text);
    else if (e.data.type === 'done') finished(e.data, { name, outName, command, input });
  };
  runWorker.onerror = e => {
    if (run !== runNumber) return;
    finished({ code: -1, stdout: '', stderr: e.message || 'the tool stopped unexpectedly' },
             { name, outName, command, input });
  };
  runWorker.postMessage({ name, bytes: input, args, outputName: outName });
});

$('cancel').addEventListener('click', () => {
  if (runWorker) runWorker.terminate();
  runWorker = null;
  ++runNumber;
  $('run').disabled = false;
  $('cancel').disabled = true;
  setProgress(0, 'Cancelled. Nothing was written.');
  setState('idle');
});

// The tool names its files by their paths in the worker's memory; the musician knows the name.
function plain(text) {
  return text.replace(/\/(in|out)\//g, '').replace(/^noteends(-web)?(\.js)?: /gm, '').trim();
}

function finished(result, job) {
  $('run').disabled = false;
  $('cancel').disabled = true;
  setProgress(1, '');
  // One run, one instance: the next run starts from a fresh one in a fresh worker's memory.
  $('result').hidden = false;
  let report = null;
  try { report = result.report ? JSON.parse(result.report) : null; } catch (e) { report = null; }
  const file = report && report.files && report.files[0];
  if (result.stdout) {
    $('summary').textContent = plain(result.stdout);
    $('summary').hidden = false;
  }
  if (result.memory) {
    $('memory').textContent = 'Peak memory of the run: ' + sizeText(result.memory) +
      ' for a score of ' + sizeText(job.input.length) + '.';
    $('memory').dataset.bytes = result.memory;
  }
  if (file) showTables(file);

  const done = (result.code === 0 || result.code === 4) && result.output;
  if (!done) {
    const why = plain(result.stderr) || (file && file.error) || 'The tool stopped with code ' + result.code + '.';
    showMessage('The score could not be processed: ' + why + '\nNothing was written.');
    statusLine.textContent = 'Failed.';
    setState('failed');
    $('result-title').focus();
    return;
  }
  if (!file || file.status !== 'changed') {
    showMessage('Nothing to change: every note end in ' + job.name +
                ' already meets the grid (or was left alone, as listed below). No new score was made.', 'info');
    statusLine.textContent = 'Done: nothing to change.';
    setState('failed');
    $('result-title').focus();
    return;
  }
  if (result.code === 4) {
    showMessage('Done, but some music could not be read and was left untouched: see "Left alone" below.', 'info');
  }
  const type = /\.mxl$/i.test(job.outName) ? 'application/vnd.recordare.musicxml' : 'application/vnd.recordare.musicxml+xml';
  const scoreUrl = URL.createObjectURL(new Blob([result.output], { type }));
  const reportUrl = URL.createObjectURL(new Blob([result.report], { type: 'application/json' }));
  urls.push(scoreUrl, reportUrl);
  $('download').href = scoreUrl;
  $('download').download = job.outName;
  $('download').textContent = 'Download ' + job.outName;
  $('download-report').href = reportUrl;
  $('download-report').download = job.outName.replace(/\.(musicxml|xml|mxl)$/i, '') + '-report.json';
  $('downloads').hidden = false;
  statusLine.textContent = 'Done: ' + file.lengthened + ' notes and chords lengthened.';
  setState('done');
  $('result-title').focus();
  render(job.input, result.output, file.changes || []);
}

function cell(row, text) {
  const td = document.createElement('td');
  td.textContent = text === undefined || text === null ? '' : String(text);
  row.appendChild(td);
}

function fillTable(tbody, rows, columns, note, noun) {
  tbody.replaceChildren();
  const shown = rows.slice(0, kMaxRowsShown);
  const fragment = document.createDocumentFragment();
  for (const r of shown) {
    const tr = document.createElement('tr');
    for (const c of columns) cell(tr, c(r));
    fragment.appendChild(tr);
  }
  tbody.appendChild(fragment);
  note.textContent = rows.length === 0 ? 'None.' :
    rows.length > shown.length ? 'The first ' + shown.length + ' of ' + rows.length + ' ' + noun +
      '; the report (JSON) lists them all.' : rows.length + ' ' + noun + '.';
}

function measureText(r) {
  if (!r.measure) return '';
  return r.number && r.number !== String(r.measure) ? r.measure + ' (numbered ' + r.number + ')' : r.measure;
}

function showTables(file) {
  fillTable($('changes').tBodies[0], file.changes || [],
            [r => r.part, r => r.staff, r => r.voice, measureText, r => r.at, r => r.what, r => r.from, r => r.to],
            $('changes-note'), 'changes');
  fillTable($('left').tBodies[0], file['left alone'] || [],
            [r => r.part, r => r.staff, r => r.voice, measureText, r => r.reason],
            $('left-note'), 'places left alone');
  $('tables').hidden = false;
}

// Both views, each in a worker of its own; pages are drawn as they arrive.
function render(before, after, changes) {
  $('notation').hidden = false;
  $('notation-status').textContent = 'Drawing the score…';
  const run = runNumber;
  let pending = 2;
  for (const [which, bytes] of [['before', before], ['after', after]]) {
    let worker = renderWorkers[which];
    if (!worker) worker = renderWorkers[which] = new Worker('render-worker.js');
    const box = $(which);
    let pages = [], index = 0, anyMarked = false, firstPage = 1;
    const next = () => {
      if (index < pages.length) worker.postMessage({ type: 'page', page: pages[index++] });
      else if (--pending === 0) rendered();
    };
    worker.onmessage = e => {
      if (run !== runNumber) return;
      const m = e.data;
      if (m.type === 'error') {
        $(which + '-pages').textContent = 'This view could not be drawn: ' + m.text;
        if (--pending === 0) rendered();
      } else if (m.type === 'loaded') {
        anyMarked = m.anyMarked;
        firstPage = m.firstPage;
        let from = 1, to = m.pages;
        if (m.pages > kMaxPagesShown) {
          from = Math.max(1, firstPage - 1);
          to = Math.min(m.pages, from + kPagesAroundChange - 1);
          $(which + '-pages').textContent = 'Pages ' + from + '–' + to + ' of ' + m.pages + '.';
        } else {
          $(which + '-pages').textContent = m.pages === 1 ? '1 page.' : m.pages + ' pages.';
        }
        for (let p = from; p <= to; ++p) pages.push(p);
        next();
      } else if (m.type === 'page') {
        const div = document.createElement('div');
        div.className = 'page';
        div.dataset.page = m.page;
        div.innerHTML = m.svg;
        box.appendChild(div);
        if (m.page === firstPage && anyMarked) scrollToMark(box, div);
        next();
      }
    };
    worker.postMessage({ type: 'load', bytes: bytes.slice(), changes, colour: kColour,
                         tiedColour: kTiedColour, idPrefix: 'lengthened-' + which + '-' });
  }
  function rendered() {
    const count = drawnLengthened($('after'), kColour);
    const tied = drawnLengthened($('after'), kTiedColour);
    $('after').dataset.lengthenedDrawn = count;
    $('after').dataset.tiedDrawn = tied;
    $('notation-status').textContent = count + ' lengthened notes and chords drawn' +
        (tied ? ', and ' + tied + ' tied notes and chords that continue them.' : '.');
    setState('rendered');
  }
}

// Scrolls the view, not the page, to the first marked note of a page (its systems top down).
function scrollToMark(box, page) {
  const mark = page.querySelector('g.note[color="' + kColour + '"]');
  if (!mark) return;
  const a = mark.getBoundingClientRect(), b = box.getBoundingClientRect();
  box.scrollTop += a.top - b.top - box.clientHeight / 3;
  box.scrollLeft += a.left - b.left - box.clientWidth / 3;
}

// The coloured notes drawn, a chord counted once.
// The notes and chords drawn in `colour`.
function drawnLengthened(box, colour) {
  const drawn = new Set();
  for (const note of box.querySelectorAll('g.note[color]')) {
    if (note.getAttribute('color').toLowerCase() !== colour) continue;
    drawn.add(note.closest('g.chord') || note);
  }
  return drawn.size;
}
