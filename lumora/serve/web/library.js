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
  const folders = document.getElementById('folder');
  let entries = [];  // { path, name, folder, size, mtime, card, description }
  // Names in the order people count: sheet2 before sheet10.
  const natural = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

  // Facts of at most four cards are asked for at once: the browser keeps its
  // other connections for thumbnails and pages.
  const queue = [];
  let running = 0;
  function pump() {
    while (running < 4 && queue.length) {
      const entry = queue.shift();
      if (entry.card.dataset.state === 'done' || entry.asked) continue;
      entry.asked = true;
      running++;
      fetch('/api/info/' + entry.path)
        .then((r) => (r.ok ? r.json() : { error: 'HTTP ' + r.status }))
        .catch(() => ({ error: 'the server did not answer' }))
        .then((info) => fill(entry, info))
        .finally(() => { running--; pump(); if (filter.value.trim()) later(); });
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
    entry.description = (info.description || '').toLowerCase();
    if (info.description) {
      const producer = lumora.element('div', 'producer', info.description);
      producer.title = info.description;
      text.append(producer);
    }
    // The card has come into view: its thumbnail is asked for now.
    const img = lumora.element('img');
    img.alt = entry.name;
    img.decoding = 'async';
    // A card a filter asked about may be hidden: its thumbnail waits until
    // the card shows. One that came into view draws now, even once scrolled past.
    if (entry.queued) img.loading = 'lazy';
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
      const entry = entries[Number(card.dataset.index)];
      if (entry.asked) continue;  // asked for by a filter already
      card.dataset.state = 'loading';
      entry.queued = false;  // seen: its thumbnail is drawn at once
      queue.unshift(entry);  // cards in view before those a filter looks into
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

  // Shown: in the folder chosen (or one under it), and holding the filter's
  // words in the name, the folder or the description. Descriptions come with
  // a card's facts: while a filter is typed, the facts of the cards not yet
  // seen are asked for too (four at a time), and a card shows once its
  // description matches.
  let waiting = 0;
  function later() { clearTimeout(waiting); waiting = setTimeout(apply, 150); }

  function apply() {
    const words = filter.value.trim().toLowerCase();
    const place = folders.value;
    const key = sort.value;
    const order = entries.slice();
    if (key === 'name') order.sort((a, b) => natural.compare(a.name, b.name) || natural.compare(a.folder, b.folder) ||
      (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
    else if (key === 'date') order.sort((a, b) => b.mtime - a.mtime);
    else order.sort((a, b) => b.size - a.size);
    let shown = 0, unknown = 0;
    for (const entry of order) {
      let show = !place || entry.folderKey === place || entry.folderKey.startsWith(place + '/');
      if (show && words && !entry.lowerName.includes(words) && !entry.lowerFolder.includes(words)) {
        show = entry.description !== undefined && entry.description.includes(words);
        if (entry.description === undefined && entry.card.dataset.state === 'waiting') {
          unknown++;
          if (!entry.asked && !entry.queued) { entry.queued = true; queue.push(entry); }
        }
      }
      entry.card.hidden = !show;
      if (show) shown++;
    }
    cards.replaceChildren(...order.map((e) => e.card));
    const files = (n) => n + (n === 1 ? ' file' : ' files');
    count.textContent = (shown === entries.length ? files(entries.length) : shown + ' of ' + files(entries.length)) +
      (unknown ? ' · reading ' + unknown + ' descriptions' : '');
    pump();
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
      // The folder a card is filed under: the served folder's index and the
      // folder inside it, so that two served folders never mix.
      const folderKey = path.slice(0, path.indexOf('/')) + (sub ? '/' + sub : '');
      return { path, name, lowerName: name.toLowerCase(), folder, lowerFolder: (folder || '').toLowerCase(), folderKey,
               size, mtime };
    });
    const places = new Map();
    for (const entry of entries) {
      const root = entry.folderKey.split('/')[0];
      const parts = entry.folderKey.split('/').slice(1);
      // Every folder on the way, so that a folder of folders can be chosen.
      for (let i = 0; i <= parts.length; i++) {
        const key = [root, ...parts.slice(0, i)].join('/');
        if (places.has(key)) continue;
        const rootName = list.roots[Number(root)];
        const inside = parts.slice(0, i).join('/');
        places.set(key, inside ? (list.roots.length > 1 ? rootName + '/' + inside : inside) : rootName);
      }
    }
    if (places.size > 1) {
      const keys = [...places.keys()].sort((a, b) => natural.compare(places.get(a), places.get(b)));
      for (const key of keys) {
        const option = lumora.element('option', '', places.get(key));
        option.value = key;
        folders.append(option);
      }
    } else {
      folders.hidden = true;
    }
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
  folders.addEventListener('change', apply);
  start();
})();
