// The drawing page: one sheet drawn large in an SVG view whose view box is
// the zoom and pan. An ordinary sheet is the server's SVG. A heavy one (more
// than kHeavyPoints points) is a PNG per zoom level, drawn again sharper as
// the view zooms in. Measured in headless chromium (bench/serve): the 4.6 MB
// SVG of a 5-million-point plot showed after 16 to 25 s, the 14 MB SVG of a
// 10 MB text picture after 84 s and took 8 to 11 s a zoom step; their
// 1024-pixel PNGs showed after 1.4 to 1.8 s and 12 to 22 s (cairo draws that
// picture slowly) and zoom in one frame. ?mode=svg or ?mode=raster chooses
// for every sheet. Keys: ← → PageUp PageDown sheets, + − zoom, 0 or F fit, 1 for 1:1,
// I the information panel.
'use strict';

(() => {
  const kBaseLevel = 1024, kTopLevel = 8192;
  // The file's URL path as the library gave it (encoded byte by byte): put
  // into every URL as it is.
  const id = location.pathname.slice('/view/'.length);
  const viewport = document.getElementById('viewport');
  const svg = document.getElementById('view');
  const picture = document.getElementById('picture');
  const message = document.getElementById('message');
  const $ = (name) => document.getElementById(name);
  let info = null;
  let sheet = 0;
  let world = null;   // { w, h }: the picture's size in view units
  let box = null;     // the view box { x, y, w, h }
  let level = 0;      // heavy sheets: long side of the picture shown
  let request = 0;    // the newest picture asked for
  let sharpen = 0;

  const name = id.startsWith('drop/') ? (sessionStorage.getItem('lumora-drop-' + id) || 'dropped file')
    : lumora.pathText(id.slice(id.lastIndexOf('/') + 1));
  $('title').textContent = name;
  document.title = name + ' – lumora';

  function say(text, bad) {
    message.textContent = text;
    message.classList.toggle('bad', !!bad);
  }

  const kHeavyPoints = 250000;
  const forced = new URLSearchParams(location.search).get('mode');
  function heavy() {
    if (forced === 'svg' || forced === 'raster') return forced === 'raster';
    // Each primitive (a label as much as a line) is an element of the SVG.
    const s = info.sheets[sheet];
    return !!s && s.points + 4 * s.primitives > kHeavyPoints;
  }

  function pictureUrl(format, extra) {
    return '/api/picture/' + id + '?sheet=' + sheet + '&format=' + format + (extra || '');
  }

  function scale() { return viewport.clientWidth / box.w; }

  function show() {
    svg.setAttribute('viewBox', [box.x, box.y, box.w, box.h].map((v) => +v.toFixed(4)).join(' '));
    $('zoom').textContent = Math.round(scale() * 100) + '%';
    if (heavy()) {
      clearTimeout(sharpen);
      sharpen = setTimeout(sharper, 200);
    }
  }

  // The whole sheet in view, centred.
  function fit() {
    if (!world) return;
    const vw = viewport.clientWidth || 1, vh = viewport.clientHeight || 1;
    const s = Math.min(vw / world.w, vh / world.h) * 0.96;
    box = { w: vw / s, h: vh / s };
    box.x = (world.w - box.w) / 2;
    box.y = (world.h - box.h) / 2;
    show();
  }

  // Zooms by `factor` keeping the point under (sx, sy) (view pixels) still.
  function zoomAt(factor, sx, sy) {
    if (!box) return;
    const s = scale();
    const next = Math.min(Math.max(s * factor, 0.01), 400);
    const px = box.x + sx / s, py = box.y + sy / s;
    box.w = viewport.clientWidth / next;
    box.h = viewport.clientHeight / next;
    box.x = px - sx / next;
    box.y = py - sy / next;
    show();
  }

  function zoomCentre(factor) { zoomAt(factor, viewport.clientWidth / 2, viewport.clientHeight / 2); }

  function actualSize() {
    if (!box) return;
    zoomCentre(1 / scale());
  }

  // Loads a picture and shows it once it is there; null when it failed.
  function load(url) {
    const mine = ++request;
    return new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(mine === request ? img : null);
      img.onerror = async () => {
        let why = 'the sheet cannot be drawn';
        try {
          const r = await fetch(url);
          if (!r.ok) why = (await r.text()).trim() || why;
        } catch (e) { /* the server is gone */ }
        if (mine === request) say(why, true);
        resolve(null);
      };
      img.src = url;
    });
  }

  async function sharper() {
    const need = scale() * world.w * (window.devicePixelRatio || 1);
    let wanted = kBaseLevel;
    while (wanted < need && wanted < kTopLevel) wanted *= 2;
    if (wanted <= level) return;
    const url = pictureUrl('png', '&width=' + wanted);
    const img = await load(url);
    if (!img) return;
    level = wanted;
    picture.setAttribute('href', url);
  }

  async function showSheet(n) {
    if (!info || n < 0 || n >= info.sheets.length) return;
    sheet = n;
    document.body.dataset.ready = 'false';
    document.body.dataset.sheet = String(sheet);
    $('sheet').textContent = 'sheet ' + (sheet + 1) + ' of ' + info.sheets.length;
    $('prev').disabled = sheet === 0;
    $('next').disabled = sheet === info.sheets.length - 1;
    history.replaceState(null, '', '#sheet=' + sheet);
    $('dl-png').href = pictureUrl('png', '&width=2048&download=1');
    $('dl-svg').href = pictureUrl('svg', '&download=1');
    say('Drawing sheet ' + (sheet + 1) + '…');
    const big = heavy();
    level = big ? kBaseLevel : 0;
    const url = big ? pictureUrl('png', '&width=' + kBaseLevel) : pictureUrl('svg');
    const img = await load(url);
    if (!img) return;
    say('');
    const w = img.naturalWidth || 800, h = img.naturalHeight || 600;
    world = { w, h };
    picture.setAttribute('width', w);
    picture.setAttribute('height', h);
    picture.setAttribute('href', url);
    svg.dataset.mode = big ? 'raster' : 'svg';
    fit();
    document.body.dataset.ready = 'true';
  }

  function fact(list, term, value) {
    if (value === undefined || value === '' || value === null) return;
    list.append(lumora.element('dt', '', term), lumora.element('dd', '', String(value)));
  }

  function fillInfo() {
    const facts = $('facts');
    fact(facts, 'File', name);
    fact(facts, 'Description', info.description);
    fact(facts, 'Metafile', info.name);
    fact(facts, 'Version', info.version || 'not given');
    fact(facts, 'Encoding', info.encoding);
    fact(facts, 'Sheets', info.sheets.length);
    fact(facts, 'Fonts', info.fonts.length ? info.fonts.join(', ') : 'none listed');
    fact(facts, 'Points', info.points.toLocaleString());
    const counts = $('counts');
    for (const [kind, n] of Object.entries(info.counts)) fact(counts, kind, n.toLocaleString());
    if (info.damage && info.damage.count > 0) {
      $('damage').hidden = false;
      $('damagetext').textContent = info.damage.text;
      $('trace').textContent = (info.trace || []).join('\n');
    }
  }

  async function start() {
    const base = '/api/model/' + id + '?download=1';
    $('dl-json').href = base;
    $('dl-pdf').href = '/api/picture/' + id + '?format=pdf&download=1';
    say('Loading…');
    try {
      const r = await fetch('/api/info/' + id);
      if (r.status === 404) { say('No such drawing here.', true); return; }
      info = await r.json();
    } catch (e) {
      say('The server did not answer.', true);
      return;
    }
    if (info.error) {
      say(name + ': ' + info.error, true);
      document.body.dataset.ready = 'error';
      return;
    }
    if (info.file) {
      // The name the server knows the file by: a drop keeps the one it was dropped under.
      $('title').textContent = info.file.slice(info.file.lastIndexOf('/') + 1);
      document.title = $('title').textContent + ' – lumora';
    }
    fillInfo();
    const m = /#sheet=(\d+)/.exec(location.hash);
    showSheet(m ? Math.min(Number(m[1]), info.sheets.length - 1) : 0);
  }

  // Pan by dragging; pinch with two fingers.
  const pointers = new Map();
  let pinch = 0;
  viewport.addEventListener('pointerdown', (e) => {
    viewport.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    viewport.classList.add('dragging');
    viewport.focus();
  });
  viewport.addEventListener('pointermove', (e) => {
    const last = pointers.get(e.pointerId);
    if (!last || !box) return;
    const rect = viewport.getBoundingClientRect();
    if (pointers.size === 2) {
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      const [a, b] = [...pointers.values()];
      const d = Math.hypot(a.x - b.x, a.y - b.y);
      if (pinch) zoomAt(d / pinch, (a.x + b.x) / 2 - rect.left, (a.y + b.y) / 2 - rect.top);
      pinch = d;
      return;
    }
    const s = scale();
    box.x -= (e.clientX - last.x) / s;
    box.y -= (e.clientY - last.y) / s;
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    show();
  });
  const release = (e) => {
    pointers.delete(e.pointerId);
    pinch = 0;
    if (!pointers.size) viewport.classList.remove('dragging');
  };
  viewport.addEventListener('pointerup', release);
  viewport.addEventListener('pointercancel', release);
  viewport.addEventListener('wheel', (e) => {
    e.preventDefault();
    const rect = viewport.getBoundingClientRect();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
    zoomAt(Math.exp(-e.deltaY * unit * (e.ctrlKey ? 0.01 : 0.002)), e.clientX - rect.left, e.clientY - rect.top);
  }, { passive: false });

  $('prev').addEventListener('click', () => showSheet(sheet - 1));
  $('next').addEventListener('click', () => showSheet(sheet + 1));
  $('zoomin').addEventListener('click', () => zoomCentre(1.25));
  $('zoomout').addEventListener('click', () => zoomCentre(0.8));
  $('fit').addEventListener('click', fit);
  $('actual').addEventListener('click', actualSize);
  $('infotoggle').addEventListener('click', () => { $('info').hidden = !$('info').hidden; });
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || e.target.tagName === 'INPUT') return;
    const actions = {
      ArrowLeft: () => showSheet(sheet - 1), PageUp: () => showSheet(sheet - 1),
      ArrowRight: () => showSheet(sheet + 1), PageDown: () => showSheet(sheet + 1),
      '+': () => zoomCentre(1.25), '=': () => zoomCentre(1.25), '-': () => zoomCentre(0.8),
      '0': fit, f: fit, F: fit, '1': actualSize,
      i: () => { $('info').hidden = !$('info').hidden; },
    };
    const act = actions[e.key];
    if (act) { e.preventDefault(); act(); }
  });
  window.addEventListener('resize', () => { if (box) fit(); });
  start();
})();
