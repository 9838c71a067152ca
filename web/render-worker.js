// Draws one view of a score (before or after) with the notation renderer, off the page's thread:
// unpacks an .mxl, colours the notes that the run lengthened (marks.js), and renders pages to SVG.
// Messages from the page:
//   {type: 'load', bytes, changes, colour, tiedColour, idPrefix}
//                                                   -> {type: 'loaded', pages, firstPage, marked,
//                                                       tied, anyMarked}
//   {type: 'page', page}                             -> {type: 'page', page, svg}
'use strict';
importScripts('marks.js', 'verovio-toolkit-wasm.js');

let toolkit = null;
const ready = new Promise(resolve => {
  verovio.module.onRuntimeInitialized = () => {
    toolkit = new verovio.toolkit();
    verovio.enableLog(verovio.LOG_OFF, verovio.module);
    resolve();
  };
});

onmessage = async event => {
  const m = event.data;
  try {
    await ready;
    if (m.type === 'load') {
      const xml = await NoteMarks.scoreText(new Uint8Array(m.bytes));
      const marks = NoteMarks.markChanges(xml, m.changes || [], m.colour, m.idPrefix,
                                             m.tiedColour);
      toolkit.setOptions({ pageWidth: 2100, pageHeight: 2970, adjustPageHeight: true,
                           scale: 40, footer: 'none', breaks: 'auto', svgViewBox: true });
      if (!toolkit.loadData(marks.xml)) throw new Error('the renderer could not read the score');
      const pages = toolkit.getPageCount();
      // The earliest page with a marked note: the text lists the marks part by part, not in time.
      let firstPage = 0;
      for (const id of marks.ids.slice(0, 1000)) {
        const page = toolkit.getPageWithElement(id);
        if (page > 0 && (firstPage === 0 || page < firstPage)) firstPage = page;
      }
      postMessage({ type: 'loaded', pages, firstPage: firstPage || 1, marked: marks.marked,
                    tied: marks.tied, anyMarked: marks.ids.length > 0 });
    } else if (m.type === 'page') {
      postMessage({ type: 'page', page: m.page, svg: toolkit.renderToSVG(m.page) });
    }
  } catch (error) {
    postMessage({ type: 'error', text: String(error && error.message || error) });
  }
};
