// The library page: one card per file, listed at once from the folder walk;
// each card's facts and thumbnail are fetched only once it comes into view,
// a few at a time, so a folder of thousands of files opens immediately.
'use strict';

(() => {
  const cards = document.getElementById('cards');
  const status = document.getElementById('status');
  const filter = document.getElementById('filter');
  const sort = document.getElementById('sort');
  const count = document.getElementById('count');
  let entries = [];  // { path, name, folder, size, mtime, card }

  // Facts of at most four cards are asked for at once: the browser keeps its
  // other connections for thumbnails and pages.
  const queue = [];
  let running = 0;
  function pump() {
    while (running < 4 && queue.length) {
      const entry = queue.shift();
      running++;
      fetch('/api/info/' + entry.path)
        .then((r) => (r.ok ? r.json() : { error: 'HTTP ' + r.status }))
        .catch(() => ({ error: 'the server did not answer' }))
        .then((info) => fill(entry, info))
        .finally(() => { running--; pump(); });
    }
  }

  function fill(entry, info) {
    const card = entry.card;
    card.dataset.state = 'done';
    const text = card.querySelector('.text');
    if (info.error) {
      card.classList.add('error');
      const line = lumora.element('div', 'meta');
      line.append(lumora.element('span', 'badge', 'error'));
      text.append(line, lumora.element('div', 'problem', info.error));
      const thumb = card.querySelector('.thumb');
      thumb.replaceChildren(lumora.element('div', 'none', 'cannot be drawn'));
      return;
    }
    const sheets = info.sheets.length;
    const meta = lumora.element('div', 'meta');
    if (info.damage && info.damage.count > 0) {
      const badge = lumora.element('span', 'badge damaged', 'damaged');
      badge.title = info.damage.text;
      meta.append(badge);
    }
    meta.append(document.createTextNode(sheets + (sheets === 1 ? ' sheet · ' : ' sheets · ') +
      info.encoding + (info.version ? ' v' + info.version : '')));
    text.append(meta);
    if (info.description) {
      const producer = lumora.element('div', 'producer', info.description);
      producer.title = info.description;
      text.append(producer);
    }
    // The card has come into view: its thumbnail is asked for now.
    const img = lumora.element('img');
    img.alt = entry.name;
    img.decoding = 'async';
    img.src = '/api/thumb/' + entry.path;
    img.addEventListener('error', async () => {
      // The server remembers why a thumbnail failed: that reason, asked again.
      const none = lumora.element('div', 'none', 'no thumbnail');
      card.querySelector('.thumb').replaceChildren(none);
      const r = await fetch(img.src).catch(() => null);
      if (r && r.status === 422) none.textContent = 'no thumbnail: ' + (await r.text()).trim();
    });
    card.querySelector('.thumb').replaceChildren(img);
  }

  const seen = new IntersectionObserver((items) => {
    for (const item of items) {
      if (!item.isIntersecting) continue;
      const card = item.target;
      seen.unobserve(card);
      card.dataset.state = 'loading';
      queue.push(entries[Number(card.dataset.index)]);
    }
    pump();
  }, { rootMargin: '300px' });

  function makeCard(entry, index) {
    const card = lumora.element('a', 'card');
    card.href = '/view/' + entry.path;
    card.dataset.index = index;
    card.dataset.state = 'waiting';
    const thumb = lumora.element('div', 'thumb');
    thumb.append(lumora.element('div', 'none', '…'));
    const text = lumora.element('div', 'text');
    text.append(lumora.element('div', 'name', entry.name));
    if (entry.folder) text.append(lumora.element('div', 'folder', entry.folder));
    text.append(lumora.element('div', 'meta', lumora.size(entry.size) + ' · ' +
      new Date(entry.mtime).toLocaleDateString()));
    card.append(thumb, text);
    return card;
  }

  function apply() {
    const words = filter.value.trim().toLowerCase();
    const key = sort.value;
    const order = entries.slice();
    if (key === 'name') order.sort((a, b) => a.name.localeCompare(b.name) || a.path.localeCompare(b.path));
    else if (key === 'date') order.sort((a, b) => b.mtime - a.mtime);
    else order.sort((a, b) => b.size - a.size);
    let shown = 0;
    for (const entry of order) {
      const show = !words || entry.lowerName.includes(words);
      entry.card.hidden = !show;
      if (show) shown++;
    }
    cards.replaceChildren(...order.map((e) => e.card));
    count.textContent = shown === entries.length ? entries.length + ' files' : shown + ' of ' + entries.length + ' files';
  }

  async function start() {
    let list;
    try {
      const answer = await fetch('/api/list');
      list = await answer.json();
    } catch (e) {
      status.textContent = 'The server did not answer.';
      return;
    }
    // [URL path, folder, name, size, mtime]: the path goes into URLs as it
    // is, the names (valid text) are shown.
    entries = list.files.map(([path, sub, name, size, mtime]) => {
      const root = list.roots[Number(path.slice(0, path.indexOf('/')))];
      const folder = list.roots.length > 1 ? (sub ? root + '/' + sub : root) : sub;
      return { path, name, lowerName: name.toLowerCase(), folder, size, mtime };
    });
    entries.forEach((entry, index) => { entry.card = makeCard(entry, index); });
    status.textContent = entries.length ? '' : 'No CGM files here.';
    status.hidden = entries.length > 0;
    apply();
    for (const entry of entries) seen.observe(entry.card);
    document.body.dataset.ready = 'true';
    document.body.dataset.readyAt = String(Math.round(performance.now()));
  }

  filter.addEventListener('input', apply);
  sort.addEventListener('change', apply);
  start();
})();
