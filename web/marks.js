// Marks the notes that a run lengthened on a display copy of a score, for the notation renderer:
// a `color` attribute and an `id` (the renderer keeps both) on each changed note, found by where
// the run's report says it is (part, measure, staff, voice, position). No DOM: this runs in the
// render worker, and under Node in the tests. Also reads the score out of an .mxl archive.
(function (root) {
  'use strict';

  const kMaxScoreBytes = 256 * 1024 * 1024;  // the tool's own cap on a score, read or unpacked

  function attribute(tag, name) {
    const m = new RegExp('\\s' + name + '\\s*=\\s*("([^"]*)"|\'([^\']*)\')').exec(tag);
    return m ? (m[2] !== undefined ? m[2] : m[3]) : null;
  }

  function quarters(fraction) {  // "3/2" -> 1.5
    const [n, d] = String(fraction).split('/');
    return Number(n) / (d === undefined ? 1 : Number(d));
  }

  function childText(body, name) {
    const m = new RegExp('<' + name + '(?:\\s[^>]*)?>\\s*([^<]*?)\\s*</' + name + '>').exec(body);
    return m ? m[1] : null;
  }

  function has(body, name) {
    return new RegExp('<' + name + '[\\s/>]').test(body);
  }

  // Every <note> of every measure of every part, with its start in quarter notes from the
  // measure's start, walking <backup> and <forward> as a reader of the score does.
  function readNotes(xml) {
    const parts = [];
    const partRe = /<part(?=[\s>])[^>]*>/g;
    let staffOffset = 0;
    let m;
    while ((m = partRe.exec(xml)) !== null) {
      const start = m.index + m[0].length;
      let end = xml.indexOf('</part>', start);
      if (end < 0) end = xml.length;
      const part = { id: attribute(m[0], 'id') || '', staffOffset, measures: [] };
      const body = xml.slice(0, end);  // offsets stay those of the whole text
      const tokenRe = /<(measure|note|backup|forward|divisions|staves)(?=[\s>/])[^>]*>/g;
      tokenRe.lastIndex = start;
      let divisions = 1, staves = null, cursor = 0, lastStart = 0, measure = null, t;
      while ((t = tokenRe.exec(body)) !== null) {
        const name = t[1];
        if (name === 'measure') {
          measure = { number: attribute(t[0], 'number'), notes: [] };
          part.measures.push(measure);
          cursor = 0;
          lastStart = 0;
          continue;
        }
        if (name === 'divisions' || name === 'staves') {
          const value = Number(body.slice(tokenRe.lastIndex, body.indexOf('<', tokenRe.lastIndex)).trim());
          if (name === 'divisions' && value > 0) divisions = value;
          if (name === 'staves' && staves === null && value > 0) staves = value;
          continue;
        }
        const selfClosing = t[0].endsWith('/>');
        let close = selfClosing ? tokenRe.lastIndex : body.indexOf('</' + name + '>', tokenRe.lastIndex);
        if (close < 0) close = body.length;
        const inner = selfClosing ? '' : body.slice(tokenRe.lastIndex, close);
        tokenRe.lastIndex = close;
        const duration = Number(childText(inner, 'duration') || 0) / divisions;
        if (name === 'backup') { cursor -= duration; continue; }
        if (name === 'forward') { cursor += duration; continue; }
        if (!measure) continue;
        const grace = has(inner, 'grace');
        const chord = has(inner, 'chord');
        const at = chord ? lastStart : cursor;
        if (!chord) lastStart = cursor;
        if (!grace && !chord) cursor += duration;
        const staff = childText(inner, 'staff');
        measure.notes.push({
          tagStart: t.index, tagEnd: t.index + t[0].length, tag: t[0], at, grace, chord,
          rest: has(inner, 'rest'), voice: childText(inner, 'voice') || '1',
          staff: staff === null ? 1 : Number(staff),
        });
      }
      staffOffset += staves || 1;
      parts.push(part);
      partRe.lastIndex = end;
    }
    return parts;
  }

  // The note (with the rest of its chord) that a report entry names, or null; and, when its new
  // length is written as tied notes, the notes that continue it (chords whole): the notes of
  // its voice on its staff that start within its new length. (Before the run, only rests
  // stand there.)
  function findEntry(parts, change) {
    const part = parts.find(p => p.id === change.part);
    const measure = part && part.measures[change.measure - 1];
    if (!measure) return null;
    const at = quarters(change.at);
    const voice = change.voice === undefined ? '1' : String(change.voice);
    const localStaff = change.staff ? change.staff - part.staffOffset : null;
    const pick = useStaff => {
      let best = -1, distance = Infinity;
      measure.notes.forEach((n, i) => {
        if (n.rest || n.grace || n.chord || n.voice !== voice) return;
        if (useStaff && localStaff !== null && n.staff !== localStaff) return;
        const d = Math.abs(n.at - at);
        if (d < distance) { best = i; distance = d; }
      });
      // Exporters round tuplet members to whole divisions: a few divisions off is the same place.
      return distance < 0.26 ? best : -1;
    };
    let index = pick(true);
    if (index < 0) index = pick(false);
    if (index < 0) return null;
    const withChord = i => {
      const notes = [measure.notes[i]];
      for (let k = i + 1; k < measure.notes.length && measure.notes[k].chord; ++k)
        notes.push(measure.notes[k]);
      return notes;
    };
    const first = measure.notes[index];
    const end = first.at + quarters(change.to);
    const continuing = [];
    for (let i = index + 1; i < measure.notes.length; ++i) {
      const n = measure.notes[i];
      if (n.rest || n.grace || n.chord || n.voice !== first.voice || n.staff !== first.staff) continue;
      if (n.at > first.at + 1e-6 && n.at < end - 1e-6) continuing.push(...withChord(i));
    }
    return { notes: withChord(index), continuing };
  }

  // A display copy of `xml` with the report's lengthened notes coloured `colour`, and the tied
  // notes that continue them `tiedColour`. `changes`: the report's "changes" of this score.
  // Returns the copy, the ids of the marked notes (in the text's order: part by part), how many
  // entries (notes or chords) were marked, and how many notes continue them.
  function markChanges(xml, changes, colour, idPrefix, tiedColour) {
    const parts = readNotes(xml);
    const edits = [];
    let marked = 0, tied = 0;
    const mark = (n, withColour) => {
      if (edits.some(e => e.start === n.tagStart)) return false;
      const id = attribute(n.tag, 'id') || idPrefix + (edits.length + 1);
      let tag = n.tag.replace(/\scolor\s*=\s*("[^"]*"|'[^']*')/, '');
      if (!attribute(tag, 'id')) tag = tag.replace(/^<note/, '<note id="' + id + '"');
      tag = tag.replace(/^<note/, '<note color="' + withColour + '"');
      edits.push({ start: n.tagStart, end: n.tagEnd, tag, id });
      return true;
    };
    for (const change of changes) {
      if (change.what !== 'note') continue;
      const entry = findEntry(parts, change);
      if (!entry) continue;
      ++marked;
      for (const n of entry.notes) mark(n, colour);
      if (tiedColour)
        for (const n of entry.continuing) if (mark(n, tiedColour)) ++tied;
    }
    edits.sort((a, b) => a.start - b.start);
    const pieces = [];
    let at = 0;
    for (const e of edits) {
      pieces.push(xml.slice(at, e.start), e.tag);
      at = e.end;
    }
    pieces.push(xml.slice(at));
    return { xml: pieces.join(''), ids: edits.map(e => e.id), marked, tied };
  }

  function decodeText(bytes) {
    if (bytes[0] === 0xFF && bytes[1] === 0xFE) return new TextDecoder('utf-16le').decode(bytes);
    if (bytes[0] === 0xFE && bytes[1] === 0xFF) return new TextDecoder('utf-16be').decode(bytes);
    return new TextDecoder('utf-8').decode(bytes);
  }

  async function inflateRaw(data, limit) {
    const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) { await reader.cancel(); throw new Error('the score unpacks to more than 256 MiB'); }
      chunks.push(value);
    }
    const out = new Uint8Array(size);
    let offset = 0;
    for (const c of chunks) { out.set(c, offset); offset += c.length; }
    return out;
  }

  // The score of an .mxl archive (the rootfile that META-INF/container.xml names, else its first
  // .xml or .musicxml member), or the text of a plain score.
  async function scoreText(bytes) {
    if (!(bytes[0] === 0x50 && bytes[1] === 0x4B)) return decodeText(bytes);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let eocd = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 65557); --i) {
      if (view.getUint32(i, true) === 0x06054b50) { eocd = i; break; }
    }
    if (eocd < 0) throw new Error('not a readable zip archive');
    const count = view.getUint16(eocd + 10, true);
    let p = view.getUint32(eocd + 16, true);
    const entries = new Map();
    for (let i = 0; i < count && p + 46 <= bytes.length; ++i) {
      if (view.getUint32(p, true) !== 0x02014b50) break;
      const method = view.getUint16(p + 10, true);
      const compressed = view.getUint32(p + 20, true);
      const nameLength = view.getUint16(p + 28, true);
      const extra = view.getUint16(p + 30, true);
      const comment = view.getUint16(p + 32, true);
      const local = view.getUint32(p + 42, true);
      const name = new TextDecoder().decode(bytes.subarray(p + 46, p + 46 + nameLength));
      entries.set(name, { method, compressed, local });
      p += 46 + nameLength + extra + comment;
    }
    const read = async name => {
      const e = entries.get(name);
      if (!e || e.local + 30 > bytes.length) throw new Error('no member ' + name);
      const start = e.local + 30 + view.getUint16(e.local + 26, true) + view.getUint16(e.local + 28, true);
      const data = bytes.subarray(start, Math.min(bytes.length, start + e.compressed));
      if (e.method === 0) return data;
      if (e.method === 8) return inflateRaw(data, kMaxScoreBytes);
      throw new Error('member ' + name + ' is compressed in a way this page cannot read');
    };
    let root = null;
    if (entries.has('META-INF/container.xml')) {
      const m = /full-path\s*=\s*"([^"]*)"/.exec(decodeText(await read('META-INF/container.xml')));
      if (m && entries.has(m[1])) root = m[1];
    }
    if (!root) root = [...entries.keys()].find(n => !n.startsWith('META-INF/') && /\.(xml|musicxml)$/i.test(n));
    if (!root) throw new Error('the archive holds no score');
    return decodeText(await read(root));
  }

  const api = { readNotes, markChanges, scoreText, quarters };
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.NoteMarks = api;
})(typeof self !== 'undefined' ? self : this);
