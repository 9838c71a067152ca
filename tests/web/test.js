// Drives the built page (build/wasm/web) in Debian's chromium, headless, through a static server
// on 127.0.0.1 (scripts/test-web runs it):
//   - corpus scores through both commands: the downloaded file is byte for byte what the
//     command-line tool writes, under the input's name with the command as suffix, and as many
//     notes are drawn coloured as the summary counts lengthened;
//   - what must fail (a hostile archive, a file that is no score, a timewise score, a score with
//     nothing to change) shows its message and offers no download;
//   - the page answers while the tool runs on a 5 MB score, and the run's peak memory is printed;
//   - screenshots of before and after go to build/wasm/web-screenshots/.
// The scores come from the corpus beside the clone when it is there, else from the repository's
// own test data (tests/data/performances, examples/), an archive made of one of them.
// Usage: node test.js --web DIR --corpus DIR --data DIR --reference "PROGRAM..." --work DIR
//        --shots DIR
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const opts = {};
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const reference = opts.reference.split(' ');  // e.g. "scripts/i386-runner build/plain/noteends"
const work = opts.work;
const downloads = path.join(work, 'downloads');
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(downloads, { recursive: true });
fs.mkdirSync(opts.shots, { recursive: true });

let passed = 0, failed = 0;
function check(ok, what, detail) {
  if (ok) { ++passed; console.log('ok   ' + what); }
  else { ++failed; console.log('FAIL ' + what + (detail ? ': ' + detail : '')); }
}

// --- the static server -------------------------------------------------------------------------
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.json': 'application/json' };
function serve(root) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(path.resolve(root), rel);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- scores made for the test ------------------------------------------------------------------
function crc32(bytes) {
  let c, crc = 0xFFFFFFFF;
  for (const b of bytes) {
    c = (crc ^ b) & 0xFF;
    for (let k = 0; k < 8; ++k) c = c & 1 ? (c >>> 1) ^ 0xEDB88320 : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A zip archive of deflated members; `claim` overrides the unpacked size that the headers state.
function zip(members, claim) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, text] of members) {
    const data = Buffer.from(text), packed = zlib.deflateRawSync(data), nameBytes = Buffer.from(name);
    const size = claim && claim[name] !== undefined ? claim[name] : data.length;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc32(data), 14); local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(size, 22); local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10); central.writeUInt32LE(crc32(data), 16);
    central.writeUInt32LE(packed.length, 20); central.writeUInt32LE(size, 24);
    central.writeUInt16LE(nameBytes.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(members.length, 8);
  end.writeUInt16LE(members.length, 10); end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const kContainer = '<?xml version="1.0" encoding="UTF-8"?>\n<container><rootfiles>' +
  '<rootfile full-path="score.xml" media-type="application/vnd.recordare.musicxml+xml"/>' +
  '</rootfiles></container>\n';

// A score of at least `bytes`: every part's measures of `source` repeated, numbered on.
function enlarged(source, bytes) {
  const xml = fs.readFileSync(source, 'latin1');
  const times = Math.ceil(bytes / xml.length);
  return xml.replace(/(<part(?=[\s>])[^>]*>)([\s\S]*?)(<\/part>)/g, (all, open, body, close) => {
    const measures = body.match(/<measure(?=[\s>])[\s\S]*?<\/measure>/g) || [];
    let number = 0, out = '';
    for (let t = 0; t < times; ++t)
      for (const m of measures) out += '\n' + m.replace(/(<measure[^>]*\snumber=")[^"]*"/, '$1' + ++number + '"');
    return open + out + '\n' + close;
  });
}

// --- the page ----------------------------------------------------------------------------------
async function runOnPage(page, file, command, extra = {}) {
  await page.reload({ waitUntil: 'load' });
  const input = await page.$('#file');
  await input.uploadFile(file);
  await page.click(command === 'quarters' ? 'input[value=quarters]' : 'input[value="8ths"]');
  if (extra.joinRests) await page.click('#join-rests');
  if (extra.measures) await page.type('#measures', extra.measures);
  if (extra.staves) await page.type('#staves', extra.staves);
  await page.click('#run');
  if (extra.whileRunning) await extra.whileRunning();
  await page.waitForFunction(() => ['done', 'failed'].includes(document.body.dataset.state),
                             { timeout: 0, polling: 200 });
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent,
    downloadOffered: !document.getElementById('downloads').hidden,
    name: document.getElementById('download').getAttribute('download'),
    summary: document.getElementById('summary').textContent,
    changesRows: document.querySelectorAll('#changes tbody tr').length,
    memory: Number(document.getElementById('memory').dataset.bytes || 0),
  }));
}

async function download(page, name) {
  const target = path.join(downloads, name);
  fs.rmSync(target, { force: true });
  await page.click('#download');
  // Chromium first makes NAME empty, to hold the name, then writes NAME.crdownload and renames
  // it to NAME when it is whole: the download is done when NAME has bytes and no .crdownload is
  // left.
  for (;;) {
    const pending = fs.readdirSync(downloads).some(f => f.endsWith('.crdownload'));
    if (!pending && fs.existsSync(target) && fs.statSync(target).size > 0) return fs.readFileSync(target);
    await new Promise(r => setTimeout(r, 100));
  }
}

function referenceRun(input, command, outName, extra = []) {
  const out = path.join(work, 'reference-' + outName);
  fs.rmSync(out, { force: true });
  let code = 0;
  try {
    execFileSync(reference[0], [...reference.slice(1), 'run', '--command', command, ...extra, input, '-o', out],
                 { stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) { code = e.status; }
  // A new file gets the owner's read and write, whichever build wrote it.
  if (fs.existsSync(out)) check((fs.statSync(out).mode & 0o600) === 0o600, 'the tool writes ' + outName + ' readable and writable by its owner',
                                (fs.statSync(out).mode & 0o777).toString(8));
  return { code, bytes: fs.existsSync(out) ? fs.readFileSync(out) : null };
}

// The scores the test runs: `both` (an archive with changes, then a plain score), `small` (a
// plain score with nothing to change, for the hostile archives to carry) and `large` (a plain
// score with changes for quarters, enlarged to 5 MB).
function chooseScores() {
  const inCorpus = name => path.join(opts.corpus, name);
  if (opts.corpus && fs.existsSync(inCorpus('music21/verdi/laDonnaEMobile.mxl'))) {
    return {
      both: [inCorpus('music21/verdi/laDonnaEMobile.mxl'),
             inCorpus('musescore3-demos/Dynamic_Strings.musicxml')],
      small: inCorpus('lilypond-musicxml-testsuite/46b-MidmeasureBarline.xml'),
      large: largestPlainScore(opts.corpus),
    };
  }
  console.log('     no corpus at ' + opts.corpus + ': the repository\'s own scores');
  const performance = name => path.join(opts.data, 'performances', name);
  const archive = path.join(work, 'Dichterliebe01.2-raw.mxl');
  fs.writeFileSync(archive, zip([['META-INF/container.xml', kContainer],
                                 ['score.xml', fs.readFileSync(performance('Dichterliebe01.2-raw.musicxml'))]]));
  const small = path.join(work, 'whole-note.musicxml');
  fs.writeFileSync(small, '<?xml version="1.0"?>\n<score-partwise version="3.1"><part-list>' +
    '<score-part id="P1"><part-name>x</part-name></score-part></part-list><part id="P1">' +
    '<measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats>' +
    '<beat-type>4</beat-type></time></attributes><note><pitch><step>C</step><octave>4</octave>' +
    '</pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>\n');
  return {
    both: [archive, performance('Mozart_String_Quartet_in_G_K._387_1st_Mvmnt_excerpt.2-raw.musicxml')],
    small,
    large: performance('Dichterliebe01.2-raw.musicxml'),
  };
}

// The largest partwise score (.xml, .musicxml) below `folder`.
function largestPlainScore(folder) {
  const sources = [];
  (function walk(dir) {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.(xml|musicxml)$/i.test(e.name)) sources.push(p);
    }
  })(folder);
  const partwise = sources.filter(p => /<score-partwise/.test(fs.readFileSync(p, 'latin1').slice(0, 4000)));
  partwise.sort((a, b) => fs.statSync(b).size - fs.statSync(a).size);
  return partwise[0];
}
const scores = chooseScores();

// --- the marks, under Node: a note lengthened from a quarter to a quarter and a 16th is written
// as two tied notes; both are coloured, the second in the colour of continuations, and neither
// the rest after them nor a note of another voice within their time.
{
  const NoteMarks = require(path.join(path.resolve(opts.web), 'marks.js'));
  const note = (step, type, duration, voice, tie) =>
    '<note><pitch><step>' + step + '</step><octave>4</octave></pitch><duration>' + duration +
    '</duration>' + (tie ? '<tie type="' + tie + '"/>' : '') + '<voice>' + voice + '</voice><type>' +
    type + '</type></note>';
  const xml = '<score-partwise><part-list><score-part id="P1"/></part-list><part id="P1">' +
    '<measure number="1"><attributes><divisions>4</divisions></attributes>' +
    note('C', 'quarter', 4, 1, 'start') + note('C', '16th', 1, 1, 'stop') +
    '<note><rest/><duration>3</duration><voice>1</voice></note>' +
    '<note><rest/><duration>8</duration><voice>1</voice></note>' +
    '<backup><duration>16</duration></backup>' + note('E', 'eighth', 2, 2) +
    note('F', 'eighth', 2, 2) + note('G', 'half', 8, 2) + note('A', 'quarter', 4, 2) +
    '</measure></part></score-partwise>';
  const change = { part: 'P1', measure: 1, staff: 1, voice: '1', what: 'note', at: '0', from: '3/4', to: '5/4' };
  const marks = NoteMarks.markChanges(xml, [change], '#111111', 'x-', '#222222');
  const coloured = (marks.xml.match(/<note color="#[0-9]+"[^>]*>.*?<\/note>/g) || []).map(n => /color="(#[0-9]+)"/.exec(n)[1] + /<step>(.)/.exec(n)?.[1]);
  check(marks.marked === 1 && marks.tied === 1 && coloured.join(' ') === '#111111C #222222C',
        'a lengthened note written as tied notes is coloured whole, and nothing else', coloured.join(' '));
}

(async () => {
  const server = await serve(opts.web);
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: opts.chromium, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    page.on('pageerror', e => console.log('page error: ' + e.message));
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(url, { waitUntil: 'load' });

    // Scores through both commands: the same bytes as the command-line tool. An archive with
    // changes for both commands; a plain score with changes.
    const corpus = scores.both;
    let shot = false;
    for (const score of corpus) {
      for (const command of ['8ths', 'quarters']) {
        const what = path.basename(score) + ' ' + command;
        const ext = path.extname(score);
        const outName = path.basename(score, ext) + '-' + command + ext;
        const ref = referenceRun(score, command, outName);
        const r = await runOnPage(page, score, command);
        if (ref.code !== 0 && ref.code !== 4) {
          check(!r.downloadOffered && r.message !== '', what + ': the tool fails, so the page shows why and offers nothing', r.message);
          continue;
        }
        const lengthened = Number((/notes and chords lengthened: (\d+)/.exec(r.summary) || [])[1]);
        if (lengthened === 0) {
          check(!r.downloadOffered && /Nothing to change/.test(r.message), what + ': nothing to change, no download', r.message);
          continue;
        }
        check(r.downloadOffered && r.name === outName, what + ': a download named ' + outName, r.name);
        const bytes = await download(page, outName);
        check(ref.bytes && Buffer.compare(bytes, ref.bytes) === 0, what + ': the download is the tool\'s output byte for byte',
              bytes.length + ' bytes against ' + (ref.bytes ? ref.bytes.length : 'none'));
        check(r.changesRows > 0, what + ': the report\'s changes are listed', String(r.changesRows));
        await page.waitForFunction(() => document.body.dataset.state === 'rendered', { timeout: 0, polling: 200 });
        const drawn = await page.evaluate(() => Number(document.getElementById('after').dataset.lengthenedDrawn));
        check(drawn === lengthened, what + ': as many notes drawn lengthened as the summary counts (' + lengthened + ')',
              drawn + ' drawn');
        const inView = await page.evaluate(() => {
          const box = document.getElementById('after');
          const mark = box.querySelector('g.note[color]');
          if (!mark) return false;
          const a = mark.getBoundingClientRect(), b = box.getBoundingClientRect();
          return a.top >= b.top && a.bottom <= b.bottom;
        });
        check(inView, what + ': the after view is scrolled to the first lengthened note');
        if (!shot) {
          shot = true;
          await page.screenshot({ path: path.join(opts.shots, 'page.png'), fullPage: true });
          // The score views: pages out of view are not painted (content-visibility), and when
          // brought into view are painted some frames later; for the shot they are painted
          // whatever their place, and taken on their own.
          const views = await page.$('.views');
          await views.evaluate(e => {
            for (const p of e.querySelectorAll('.page')) p.style.contentVisibility = 'visible';
            e.scrollIntoView();
          });
          await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
          await views.screenshot({ path: path.join(opts.shots, 'before-after.png') });
          await page.setViewport({ width: 320, height: 800 });
          await page.screenshot({ path: path.join(opts.shots, 'narrow-320.png'), fullPage: true });
          const overflow = await page.evaluate(() => document.documentElement.scrollWidth);
          check(overflow <= 320, 'readable at 320 px: nothing wider than the window', overflow + ' px wide');
          await page.setViewport({ width: 1280, height: 900 });
        }
      }
    }

    // The region and --join-rests reach the tool as on its command line.
    {
      const score = corpus[0], outName = path.basename(score, '.mxl') + '-8ths.mxl';
      const ref = referenceRun(score, '8ths', outName, ['--measures', '19-24', '--staves', '2-2', '--join-rests']);
      const r = await runOnPage(page, score, '8ths', { measures: '19-24', staves: '2-2', joinRests: true });
      check(/region: measures 19-24, staves 2-2/.test(r.summary), 'measures 19-24, staves 2-2: the summary names the region', r.summary.split('\n')[1]);
      const bytes = r.downloadOffered ? await download(page, outName) : Buffer.alloc(0);
      check(ref.bytes && Buffer.compare(bytes, ref.bytes) === 0, 'measures, staves and --join-rests: the download is the tool\'s output byte for byte');
    }

    // What must fail: a plain message, no download.
    const small = fs.readFileSync(scores.small);
    const bad = {
      'claimed-bomb.mxl': zip([['META-INF/container.xml', kContainer], ['score.xml', small]], { 'score.xml': 0x40000000 }),
      // A member named outside the archive: a name only (nothing is unpacked to disk), so the
      // score in it is read, and has nothing to change.
      'escaping.mxl': zip([['META-INF/container.xml', kContainer.replace('score.xml', '../../etc/score.xml')],
                           ['../../etc/score.xml', small]]),
      'not-a-score.musicxml': Buffer.from('This is a shopping list, not a score.\n'),
      'timewise.xml': Buffer.from('<?xml version="1.0"?>\n<score-timewise version="3.1"><part-list>' +
        '<score-part id="P1"><part-name>x</part-name></score-part></part-list><measure number="1">' +
        '<part id="P1"><note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>' +
        '<type>quarter</type></note></part></measure></score-timewise>\n'),
      'all-rests.xml': Buffer.from('<?xml version="1.0"?>\n<score-partwise version="3.1"><part-list>' +
        '<score-part id="P1"><part-name>x</part-name></score-part></part-list><part id="P1">' +
        '<measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats>' +
        '<beat-type>4</beat-type></time></attributes><note><rest measure="yes"/><duration>4</duration>' +
        '</note></measure></part></score-partwise>\n'),
    };
    for (const [name, bytes] of Object.entries(bad)) {
      const file = path.join(work, name);
      fs.writeFileSync(file, bytes);
      const r = await runOnPage(page, file, '8ths');
      check(r.state === 'failed' && r.message.length > 0 && !r.downloadOffered,
            name + ': a message and no download', JSON.stringify({ state: r.state, message: r.message, offered: r.downloadOffered }));
      console.log('     message: ' + r.message.split('\n')[0]);
    }

    // A 5 MB score: the page answers while the tool runs.
    const big = path.join(work, 'large-5mb.musicxml');
    fs.writeFileSync(big, enlarged(scores.large, 5 * 1024 * 1024), 'latin1');
    const bigSize = fs.statSync(big).size;
    console.log('     large score: ' + bigSize + ' bytes, from ' + path.basename(scores.large));
    let answered = null;
    const r = await runOnPage(page, big, 'quarters', {
      whileRunning: async () => {
        await page.waitForFunction(() => /Running/.test(document.getElementById('status').textContent), { polling: 50 });
        await page.click('#staves');
        await page.keyboard.type('1-2');
        answered = await page.evaluate(() => ({
          value: document.getElementById('staves').value,
          running: document.body.dataset.state === 'running',
        }));
      },
    });
    check(answered && answered.value === '1-2' && answered.running,
          'the page takes typing while the tool runs on the large score', JSON.stringify(answered));
    check(r.state === 'done' && r.downloadOffered, 'the large score is processed', r.message);
    const target = 4 * bigSize + 32 * 1024 * 1024;
    console.log('     peak WebAssembly memory on ' + (bigSize / 1048576).toFixed(2) + ' MiB: ' +
                (r.memory / 1048576).toFixed(1) + ' MiB (target 4 x size + 32 MiB = ' +
                (target / 1048576).toFixed(1) + ' MiB)');
    fs.writeFileSync(path.join(opts.shots, 'large-memory.txt'),
                     'score ' + bigSize + ' bytes, peak WebAssembly memory ' + r.memory + ' bytes, target ' + target + '\n');

    // Offline once loaded: with the server gone, the page comes back and runs a score.
    await page.goto(url, { waitUntil: 'load' });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    if (server.listening) server.close();
    server.closeAllConnections();
    const score = corpus[0];
    const offlineName = path.basename(score, '.mxl') + '-quarters.mxl';
    const ref = referenceRun(score, 'quarters', offlineName);
    const offline = await runOnPage(page, score, 'quarters');
    const bytes = offline.downloadOffered ? await download(page, offlineName) : Buffer.alloc(0);
    check(ref.bytes && Buffer.compare(bytes, ref.bytes) === 0, 'with the server gone, the page runs a score as before', offline.message);
  } finally {
    await browser.close();
    if (server.listening) server.close();
  }
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exit(failed ? 1 : 0);
})().catch(e => { console.log('FAIL ' + (e && e.stack || e)); console.log(passed + ' passed, ' + (failed + 1) + ' failed'); process.exit(1); });
