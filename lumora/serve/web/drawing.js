// The drawing page: one sheet drawn large in an SVG view whose view box is
// the zoom and pan. An ordinary sheet is the server's SVG. A heavy one (more
// than kHeavyPoints points) is a PNG per zoom level, drawn again sharper as
// the view zooms in. Measured in headless chromium (bench/serve): the 4.6 MB
// SVG of a 5-million-point plot showed after 16 to 25 s, the 14 MB SVG of a
// 10 MB text picture after 84 s and took 8 to 11 s a zoom step; their
// 1024-pixel PNGs showed after 1.4 to 1.8 s and 12 to 22 s (cairo draws that
// picture slowly) and zoom in one frame. ?mode=svg or ?mode=raster chooses
// for every sheet.
//
// Search, the coordinate readout and the measure work on the sheet's map
// (format=json: every label's text and ink corners on the page, and where
// drawing units land), never on the picture, so they are the same for SVG
// and PNG sheets and cost nothing until used. The view (sheet counted from
// 1, zoom relative to the fitted page, centre as fractions of the page,
// rotation) is kept in the query string, so that a link reopens it; the
// fragment stays free for naming an object of the drawing.
'use strict';

(() => {
  const kBaseLevel = 1024, kTopLevel = 8192, kHeavyPoints = 250000, kThumbWidth = 160;
  // The file's URL path as the library gave it (encoded byte by byte): put
  // into every URL as it is.
  const id = location.pathname.slice('/view/'.length);
  const $ = (name) => document.getElementById(name);
  const viewport = $('viewport'), svg = $('view'), turn = $('turn'), picture = $('picture');
  const message = $('message'), marks = $('marks'), ruler = $('ruler');
  const svgNs = 'http://www.w3.org/2000/svg';
  const params = new URLSearchParams(location.search);
  const forced = params.get('mode');
  let info = null;
  let sheet = 0;
  let base = null;    // the picture's size in view units { w, h }
  let world = null;   // the same turned by the rotation
  let rotation = 0;   // quarter turns clockwise
  let view = null;    // { cx, cy, s }: the centre in view units, pixels per unit
  let level = 0;      // heavy sheets: width of the picture shown
  let request = 0;    // the newest picture asked for
  let sharpen = 0;
  let shownUrl = '';

  const name = id.startsWith('drop/') ? (sessionStorage.getItem('lumora-drop-' + id) || 'dropped file')
    : lumora.pathText(id.slice(id.lastIndexOf('/') + 1));
  $('title').textContent = name;
  document.title = name + ' – lumora';

  function say(text, bad) {
    message.textContent = text;
    message.classList.toggle('bad', !!bad);
  }

  function heavy(n = sheet) {
    if (forced === 'svg' || forced === 'raster') return forced === 'raster';
    // Each primitive (a label as much as a line) is an element of the SVG.
    const s = info.sheets[n];
    return !!s && s.points + 4 * s.primitives > kHeavyPoints;
  }

  let background = localStorage.getItem('lumora-background') || 'light';
  function pictureUrl(format, extra, n = sheet) {
    const clear = background === 'checker' && format !== 'pdf' && format !== 'json' ? '&background=transparent' : '';
    return '/api/picture/' + id + '?sheet=' + n + '&format=' + format + clear + (extra || '');
  }

  // ---- the view
  // The viewport's size as laid out (fractions of a pixel count: the view
  // box must have the viewport's very shape for the zoom to keep its anchor).
  const size = () => { const r = viewport.getBoundingClientRect(); return { w: r.width || 1, h: r.height || 1 }; };

  function box() {
    const v = size();
    const w = v.w / view.s, h = v.h / view.s;
    return { x: view.cx - w / 2, y: view.cy - h / 2, w, h };
  }

  function fitScale() { const v = size(); return Math.min(v.w / world.w, v.h / world.h) * 0.96; }

  let remember = 0;
  function show() {
    if (!view) return;
    const b = box();
    svg.setAttribute('viewBox', [b.x, b.y, b.w, b.h].map((v) => +v.toFixed(4)).join(' '));
    $('zoom').textContent = Math.round(view.s * 100) + '%';
    if (heavy()) {
      clearTimeout(sharpen);
      sharpen = setTimeout(sharper, 200);
    }
    clearTimeout(remember);
    remember = setTimeout(writeLink, 250);
  }

  // The view in the address: what a link to this page reopens.
  function writeLink() {
    const q = new URLSearchParams(location.search);
    q.set('sheet', String(sheet + 1));
    if (view && world) {
      q.set('zoom', String(+(view.s / fitScale()).toFixed(4)));
      q.set('x', String(+(view.cx / world.w).toFixed(5)));
      q.set('y', String(+(view.cy / world.h).toFixed(5)));
    }
    if (rotation) q.set('rotate', String(rotation * 90)); else q.delete('rotate');
    history.replaceState(null, '', '?' + q.toString() + location.hash);
  }

  function fit() {
    if (!world) return;
    view = { cx: world.w / 2, cy: world.h / 2, s: fitScale() };
    show();
  }

  // The whole width in view, from the top.
  function fitWidth() {
    if (!world) return;
    const v = size();
    const s = v.w / world.w * 0.98;
    view = { cx: world.w / 2, cy: Math.min(world.h / 2, v.h / s / 2), s };
    show();
  }

  // Zooms by `factor` keeping the point under (sx, sy) (view pixels) still.
  function zoomAt(factor, sx, sy) {
    if (!view) return;
    const v = size(), b = box();
    const next = Math.min(Math.max(view.s * factor, 0.01), 400);
    const px = b.x + sx / view.s, py = b.y + sy / view.s;
    view = { cx: px - sx / next + v.w / next / 2, cy: py - sy / next + v.h / next / 2, s: next };
    show();
  }

  function zoomCentre(factor) { const v = size(); zoomAt(factor, v.w / 2, v.h / 2); }
  function actualSize() { if (view) zoomCentre(1 / view.s); }
  function pan(dx, dy) {
    if (!view) return;
    view.cx += dx / view.s;
    view.cy += dy / view.s;
    show();
  }

  // A picture point (the unturned picture's units) in view units, and back.
  function toView(x, y) {
    const { w, h } = base;
    return [[x, y], [h - y, x], [w - x, h - y], [y, w - x]][rotation];
  }
  function fromView(x, y) {
    const { w, h } = base;
    return [[x, y], [y, h - x], [w - x, h - y], [w - y, x]][rotation];
  }
  function pictureAt(clientX, clientY) {
    const rect = viewport.getBoundingClientRect(), b = box();
    return fromView(b.x + (clientX - rect.left) / view.s, b.y + (clientY - rect.top) / view.s);
  }

  function turnPicture() {
    const { w, h } = base;
    turn.setAttribute('transform', ['', `translate(${h} 0) rotate(90)`, `translate(${w} ${h}) rotate(180)`,
      `translate(0 ${w}) rotate(270)`][rotation]);
    world = rotation % 2 ? { w: h, h: w } : { w, h };
  }

  function rotate(quarters) {
    if (!base) return;
    const centre = fromView(view.cx, view.cy);
    rotation = (rotation + quarters + 4) % 4;
    turnPicture();
    [view.cx, view.cy] = toView(centre[0], centre[1]);
    show();
  }

  // A new size of the viewport (the panel shown or hidden, the window
  // resized) keeps the scale and the centre: the point under the pointer
  // stays the anchor of the next zoom.
  new ResizeObserver(() => { if (view) show(); }).observe(viewport);

  // ---- pictures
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

  function setPicture(url) {
    picture.setAttribute('href', url);
    shownUrl = url;
    $('printpicture').src = url;
  }

  // A sharper picture of a heavy sheet, shown once it is there if the sheet
  // is still the one shown; it never holds up a sheet being opened.
  async function sharper() {
    if (!world) return;
    const need = view.s * base.w * (window.devicePixelRatio || 1);
    let wanted = kBaseLevel;
    while (wanted < need && wanted < kTopLevel) wanted *= 2;
    if (wanted <= level) return;
    const url = pictureUrl('png', '&width=' + wanted);
    const ticket = request;
    const ok = await new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(true);
      img.onerror = () => resolve(false);
      img.src = url;
    });
    if (!ok || ticket !== request || wanted <= level) return;
    level = wanted;
    setPicture(url);
  }

  // Shows sheet n; `keep` keeps the view (a new background), `start` is the
  // view to open with ({ zoom, x, y } from a link).
  async function showSheet(n, keep, start) {
    if (!info || !(n >= 0) || n >= info.sheets.length) return;
    const other = n !== sheet;
    sheet = n;
    document.body.dataset.ready = 'false';
    document.body.dataset.sheet = String(sheet);
    $('sheetno').value = String(sheet + 1);
    $('sheet').textContent = 'of ' + info.sheets.length;
    $('prev').disabled = sheet === 0;
    $('next').disabled = sheet === info.sheets.length - 1;
    $('dl-png').href = pictureUrl('png', '&width=2048&download=1');
    $('dl-svg').href = pictureUrl('svg', '&download=1');
    markCurrentThumb();
    if (other || !keep) clearMeasure();
    say('Drawing sheet ' + (sheet + 1) + '…');
    const big = heavy();
    const url = big ? pictureUrl('png', '&width=' + kBaseLevel) : pictureUrl('svg');
    clearTimeout(sharpen);
    const ticket = request + 1;
    const img = await load(url);
    if (!img) {
      if (ticket === request) document.body.dataset.ready = 'error';
      return;
    }
    say('');
    level = big ? kBaseLevel : 0;
    svg.dataset.mode = big ? 'raster' : 'svg';
    const w = img.naturalWidth || 800, h = img.naturalHeight || 600;
    const same = keep && base && base.w === w && base.h === h;
    base = { w, h };
    picture.setAttribute('width', w);
    picture.setAttribute('height', h);
    setPicture(url);
    turnPicture();
    if (start && start.zoom > 0) {
      view = { cx: start.x * world.w, cy: start.y * world.h, s: start.zoom * fitScale() };
      show();
    } else if (!same) {
      fit();
    } else {
      show();
    }
    document.body.dataset.ready = 'true';
    if (finder.value.trim()) search(false);
    pumpThumbs();
  }

  // ---- the sheet's map: labels and drawing units
  let map = null, mapKey = '', mapPromise = null;
  function sheetMap() {
    const key = sheet + (heavy() ? 'r' : 'v');
    if (key !== mapKey) {
      mapKey = key;
      map = null;
      const url = pictureUrl('json', heavy() ? '&width=' + kBaseLevel : '');
      mapPromise = fetch(url).then((r) => (r.ok ? r.json() : null)).catch(() => null).then((m) => {
        if (mapKey === key) map = m;
        return m;
      });
    }
    return mapPromise;
  }

  // Page units of the map per picture unit.
  const mapScale = (m) => [m.width / base.w, m.height / base.h];

  // A picture point in drawing units.
  function drawingAt(m, x, y) {
    const [kx, ky] = mapScale(m);
    return [m.extent[0] + (x * kx - m.offset[0]) / m.scale[0], m.extent[3] - (y * ky - m.offset[1]) / m.scale[1]];
  }

  const unitNames = { um: 'µm' };
  function length(m, value) {
    const digits = Math.abs(value) >= 1000 ? 0 : Math.abs(value) >= 10 ? 2 : 4;
    return value.toFixed(digits) + ' ' + (m.unit ? unitNames[m.unit] || m.unit : 'units');
  }

  viewport.addEventListener('pointermove', (e) => {
    if (!base || !view) return;
    sheetMap();
    if (!map) return;
    const [x, y] = drawingAt(map, ...pictureAt(e.clientX, e.clientY));
    $('coords').textContent = 'x ' + length(map, x).replace(/ \S+$/, '') + ', y ' + length(map, y);
  });
  viewport.addEventListener('pointerleave', () => { $('coords').textContent = ''; });

  // ---- search
  const finder = $('find');
  let hits = [], current = -1;

  function polygon(points, className) {
    const p = document.createElementNS(svgNs, 'polygon');
    p.setAttribute('points', points.map((q) => q.join(',')).join(' '));
    p.setAttribute('class', className);
    return p;
  }

  async function search(move) {
    const words = finder.value.trim().toLowerCase();
    marks.replaceChildren();
    hits = [];
    current = -1;
    if (!words) { $('found').textContent = ''; return; }
    const forSheet = sheet;
    $('found').textContent = 'finding…';
    const m = await sheetMap();
    if (forSheet !== sheet || words !== finder.value.trim().toLowerCase() || !base) return;
    if (!m) { $('found').textContent = 'no text here'; return; }
    const [kx, ky] = mapScale(m);
    for (const label of m.labels) {
      if (!label.text.toLowerCase().includes(words)) continue;
      const corners = label.corners.map(([x, y]) => [x / kx, y / ky]);
      const mark = polygon(corners, 'hit');
      mark.appendChild(document.createElementNS(svgNs, 'title')).textContent = label.text;
      marks.append(mark);
      hits.push({ corners, mark, text: label.text });
    }
    if (!hits.length) { $('found').textContent = 'not found'; return; }
    goTo(0, move);
  }

  function goTo(i, move = true) {
    if (!hits.length) return;
    if (current >= 0) hits[current].mark.setAttribute('class', 'hit');
    current = (i + hits.length) % hits.length;
    const hit = hits[current];
    hit.mark.setAttribute('class', 'hit current');
    $('found').textContent = (current + 1) + ' of ' + hits.length;
    document.body.dataset.found = hit.text;
    if (!move) return;
    const points = hit.corners.map(([x, y]) => toView(x, y));
    const xs = points.map((p) => p[0]), ys = points.map((p) => p[1]);
    const tall = Math.max(...ys) - Math.min(...ys), wide = Math.max(...xs) - Math.min(...xs);
    const v = size();
    // Close enough to read, and wholly in view.
    let s = view.s;
    if (tall * s < 14) s = 28 / Math.max(tall, 1e-6);
    s = Math.min(s, (v.w * 0.9) / Math.max(wide, 1e-6), 400);
    view = { cx: (Math.min(...xs) + Math.max(...xs)) / 2, cy: (Math.min(...ys) + Math.max(...ys)) / 2, s };
    show();
  }

  let typing = 0;
  finder.addEventListener('input', () => { clearTimeout(typing); typing = setTimeout(() => search(true), 200); });
  finder.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      clearTimeout(typing);
      if (!hits.length || current < 0) search(true); else goTo(current + (e.shiftKey ? -1 : 1));
    } else if (e.key === 'Escape') {
      finder.blur();
      viewport.focus();
    }
  });

  // ---- measure
  let measuring = false, ends = [];
  function clearMeasure() {
    ends = [];
    ruler.replaceChildren();
    $('distance').textContent = '';
  }
  function setMeasuring(on) {
    measuring = on;
    $('measure').classList.toggle('on', on);
    viewport.classList.toggle('measuring', on);
    if (!on) clearMeasure();
    else sheetMap();
  }
  async function addEnd(point) {
    if (ends.length === 2) clearMeasure();
    ends.push(point);
    const dot = document.createElementNS(svgNs, 'circle');
    dot.setAttribute('cx', point[0]);
    dot.setAttribute('cy', point[1]);
    dot.setAttribute('r', 3 / view.s);
    dot.setAttribute('class', 'end');
    ruler.append(dot);
    if (ends.length < 2) { $('distance').textContent = 'click the other end'; return; }
    const line = document.createElementNS(svgNs, 'line');
    [['x1', ends[0][0]], ['y1', ends[0][1]], ['x2', ends[1][0]], ['y2', ends[1][1]]]
      .forEach(([k, v]) => line.setAttribute(k, v));
    ruler.prepend(line);
    const m = await sheetMap();
    if (!m) { $('distance').textContent = 'no map of this sheet'; return; }
    const [a, b] = ends.map((p) => drawingAt(m, p[0], p[1]));
    $('distance').textContent = 'distance ' + length(m, Math.hypot(b[0] - a[0], b[1] - a[1])) +
      ' (Δx ' + length(m, b[0] - a[0]).replace(/ \S+$/, '') + ', Δy ' + length(m, b[1] - a[1]) + ')';
  }

  // ---- the strip of sheets: a thumbnail is asked for only once it comes
  // into view, one or two at a time, after the sheet shown.
  const strip = $('thumbs');
  const wanted = [];
  let drawing = 0;
  function pumpThumbs() {
    while (drawing < 2 && wanted.length && document.body.dataset.ready !== 'false') {
      const item = wanted.shift();
      if (item.dataset.state !== 'wanted') continue;
      item.dataset.state = 'loading';
      drawing++;
      const img = lumora.element('img');
      img.alt = 'sheet ' + (Number(item.dataset.index) + 1);
      const done = () => { drawing--; item.dataset.state = 'done'; pumpThumbs(); };
      img.addEventListener('load', done);
      img.addEventListener('error', () => { img.replaceWith(lumora.element('span', 'none', '–')); done(); });
      img.src = pictureUrl('png', '&width=' + kThumbWidth, Number(item.dataset.index));
      item.querySelector('.pic').replaceChildren(img);
    }
  }
  const seen = new IntersectionObserver((items) => {
    for (const item of items) {
      const el = item.target;
      if (item.isIntersecting && el.dataset.state === 'waiting') {
        el.dataset.state = 'wanted';
        wanted.push(el);
      } else if (!item.isIntersecting && el.dataset.state === 'wanted') {
        el.dataset.state = 'waiting';
      }
    }
    pumpThumbs();
  }, { root: strip, rootMargin: '0px 160px' });

  function makeStrip() {
    const items = [];
    for (let i = 0; i < info.sheets.length; i++) {
      const item = lumora.element('a', 'sheetthumb');
      item.href = '#';
      item.dataset.index = String(i);
      item.dataset.state = 'waiting';
      item.title = 'sheet ' + (i + 1);
      item.append(lumora.element('span', 'pic'), lumora.element('span', 'n', String(i + 1)));
      items.push(item);
    }
    strip.replaceChildren(...items);
    strip.addEventListener('click', (e) => {
      const item = e.target.closest('.sheetthumb');
      if (!item) return;
      e.preventDefault();
      showSheet(Number(item.dataset.index));
    });
  }
  function toggleStrip(on) {
    if (!info || info.sheets.length < 2) return;
    strip.hidden = !on;
    for (const item of strip.children) {
      if (on) seen.observe(item); else seen.unobserve(item);
    }
    markCurrentThumb();
  }
  function markCurrentThumb() {
    const was = strip.querySelector('.current');
    if (was) was.classList.remove('current');
    const item = strip.children[sheet];
    if (!item) return;
    item.classList.add('current');
    if (!strip.hidden) item.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // ---- information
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

  // ---- keys
  const keys = [
    ['PageUp, PageDown', 'previous, next sheet'],
    ['Home, End', 'first, last sheet'],
    ['← ↑ → ↓', 'pan (with Shift: further)'],
    ['+ −', 'zoom in, out (also the wheel or a pinch)'],
    ['0 or f', 'fit the page'],
    ['w', 'fit the width'],
    ['1', 'actual size (1:1)'],
    ['r, Shift+R', 'turn a quarter clockwise, back'],
    ['/', 'find text in the sheet'],
    ['n, Shift+N', 'next, previous match (also Enter, Shift+Enter)'],
    ['m', 'measure: click both ends'],
    ['b', 'next background'],
    ['t', 'strip of sheets'],
    ['i', 'information'],
    ['p', 'print this sheet'],
    ['Shift+F', 'full screen'],
    ['?', 'these keys'],
    ['Esc', 'close, stop measuring'],
  ];
  for (const [k, what] of keys) $('keys').append(lumora.element('dt', '', k), lumora.element('dd', '', what));
  function toggleHelp(on = $('help').hidden) { $('help').hidden = !on; }

  function setBackground(value) {
    const was = background;
    background = value;
    localStorage.setItem('lumora-background', value);
    $('background').value = value;
    viewport.classList.remove('bg-light', 'bg-dark', 'bg-checker');
    viewport.classList.add('bg-' + value);
    // A transparent picture is another picture.
    if ((was === 'checker') !== (value === 'checker') && info && base) showSheet(sheet, true);
  }

  function fullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }

  // ---- start
  async function start() {
    $('dl-json').href = '/api/model/' + id + '?download=1';
    $('dl-pdf').href = '/api/picture/' + id + '?format=pdf&download=1';
    $('dl-file').href = '/api/file/' + id;
    setBackground(['light', 'dark', 'checker'].includes(background) ? background : 'light');
    say('Loading…');
    try {
      const r = await fetch('/api/info/' + id);
      if (r.status === 404) { say('No such drawing here.', true); document.body.dataset.ready = 'error'; return; }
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
    $('sheetno').max = String(info.sheets.length);
    makeStrip();
    if (info.sheets.length < 2) $('thumbstoggle').disabled = true;
    // The strip shows by itself unless its pictures are heavy to draw.
    else toggleStrip(!info.sheets.some((s, i) => heavy(i)));
    const number = (key) => { const v = Number(params.get(key)); return Number.isFinite(v) ? v : 0; };
    const wantedSheet = Math.min(Math.max(Math.floor(number('sheet')) - 1, 0), info.sheets.length - 1);
    rotation = ((Math.round(number('rotate') / 90) % 4) + 4) % 4;
    const zoom = number('zoom');
    showSheet(wantedSheet, false, zoom > 0 ? { zoom, x: number('x'), y: number('y') } : null);
  }

  // Pan by dragging; pinch with two fingers; a click while measuring marks an end.
  const pointers = new Map();
  let pinch = 0, travel = 0;
  viewport.addEventListener('pointerdown', (e) => {
    try { viewport.setPointerCapture(e.pointerId); } catch (error) { /* a pointer no longer down */ }
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    travel = 0;
    viewport.classList.add('dragging');
    viewport.focus();
  });
  viewport.addEventListener('pointermove', (e) => {
    const last = pointers.get(e.pointerId);
    if (!last || !view) return;
    const rect = viewport.getBoundingClientRect();
    if (pointers.size === 2) {
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      const [a, b] = [...pointers.values()];
      const d = Math.hypot(a.x - b.x, a.y - b.y);
      if (pinch) zoomAt(d / pinch, (a.x + b.x) / 2 - rect.left, (a.y + b.y) / 2 - rect.top);
      pinch = d;
      travel += 10;
      return;
    }
    travel += Math.abs(e.clientX - last.x) + Math.abs(e.clientY - last.y);
    pan(last.x - e.clientX, last.y - e.clientY);
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
  });
  const release = (e) => {
    const was = pointers.has(e.pointerId);
    pointers.delete(e.pointerId);
    pinch = 0;
    if (!pointers.size) viewport.classList.remove('dragging');
    if (was && e.type === 'pointerup' && measuring && travel < 4 && base) addEnd(pictureAt(e.clientX, e.clientY));
  };
  viewport.addEventListener('pointerup', release);
  viewport.addEventListener('pointercancel', release);
  viewport.addEventListener('wheel', (e) => {
    e.preventDefault();
    const rect = viewport.getBoundingClientRect();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
    zoomAt(Math.exp(-e.deltaY * unit * (e.ctrlKey ? 0.01 : 0.002)), e.clientX - rect.left, e.clientY - rect.top);
  }, { passive: false });

  const toggleInfo = () => { $('info').hidden = !$('info').hidden; };
  $('prev').addEventListener('click', () => showSheet(sheet - 1));
  $('next').addEventListener('click', () => showSheet(sheet + 1));
  // The sheet number box: a number typed opens its sheet; anything else
  // shows the current number again once the box is left.
  const sheetBox = $('sheetno');
  const goToTyped = () => {
    const n = Math.floor(Number(sheetBox.value)) - 1;
    if (info && sheetBox.value !== '' && n >= 0 && n < info.sheets.length && n !== sheet) showSheet(n);
  };
  sheetBox.addEventListener('change', goToTyped);
  sheetBox.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { goToTyped(); sheetBox.blur(); viewport.focus(); }
  });
  sheetBox.addEventListener('blur', () => { sheetBox.value = String(sheet + 1); });
  $('zoomin').addEventListener('click', () => zoomCentre(1.25));
  $('zoomout').addEventListener('click', () => zoomCentre(0.8));
  $('fit').addEventListener('click', fit);
  $('fitwidth').addEventListener('click', fitWidth);
  $('actual').addEventListener('click', actualSize);
  $('rotate').addEventListener('click', () => rotate(1));
  $('background').addEventListener('change', () => setBackground($('background').value));
  $('measure').addEventListener('click', () => setMeasuring(!measuring));
  $('thumbstoggle').addEventListener('click', () => toggleStrip(strip.hidden));
  $('print').addEventListener('click', () => window.print());
  $('fullscreen').addEventListener('click', fullScreen);
  $('infotoggle').addEventListener('click', toggleInfo);
  $('helpbutton').addEventListener('click', () => toggleHelp());
  $('help').addEventListener('click', (e) => { if (e.target === $('help')) toggleHelp(false); });
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || ['INPUT', 'SELECT'].includes(e.target.tagName)) return;
    const step = e.shiftKey ? 0.5 : 0.1, v = size();
    const backgrounds = ['light', 'dark', 'checker'];
    const actions = {
      PageUp: () => showSheet(sheet - 1), PageDown: () => showSheet(sheet + 1),
      Home: () => showSheet(0), End: () => info && showSheet(info.sheets.length - 1),
      ArrowLeft: () => pan(-v.w * step, 0), ArrowRight: () => pan(v.w * step, 0),
      ArrowUp: () => pan(0, -v.h * step), ArrowDown: () => pan(0, v.h * step),
      '+': () => zoomCentre(1.25), '=': () => zoomCentre(1.25), '-': () => zoomCentre(0.8),
      '0': fit, f: fit, F: fullScreen, w: fitWidth, W: fitWidth, '1': actualSize,
      r: () => rotate(1), R: () => rotate(-1),
      '/': () => { finder.focus(); finder.select(); },
      n: () => goTo(current + 1), N: () => goTo(current - 1),
      m: () => setMeasuring(!measuring), M: () => setMeasuring(!measuring),
      b: () => setBackground(backgrounds[(backgrounds.indexOf(background) + 1) % 3]),
      t: () => toggleStrip(strip.hidden), T: () => toggleStrip(strip.hidden),
      i: toggleInfo, I: toggleInfo, p: () => window.print(), P: () => window.print(),
      '?': () => toggleHelp(),
      Escape: () => { toggleHelp(false); setMeasuring(false); },
    };
    const act = actions[e.key];
    if (act) { e.preventDefault(); act(); }
  });
  start();
})();
