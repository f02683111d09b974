// What both pages share: names from URL paths, sizes in words, and dropping
// a file on the page to view it. A file's URL path comes from the server
// encoded byte by byte and is used as it is: the page never encodes a name.
'use strict';

const lumora = {
  // The text of a URL path's part: "a%20b%FF.cgm" -> "a b\uFFFD.cgm". A byte
  // that is not UTF-8 shows as U+FFFD; nothing throws.
  pathText(part) {
    const bytes = [];
    for (let i = 0; i < part.length; i++) {
      if (part[i] === '%' && /^[0-9a-fA-F]{2}$/.test(part.substr(i + 1, 2))) {
        bytes.push(parseInt(part.substr(i + 1, 2), 16));
        i += 2;
      } else {
        for (const b of new TextEncoder().encode(part[i])) bytes.push(b);
      }
    }
    return new TextDecoder('utf-8').decode(new Uint8Array(bytes));
  },

  size(bytes) {
    if (bytes < 1024) return bytes + ' B';
    if (bytes < 1048576) return (bytes / 1024).toFixed(1) + ' KB';
    return (bytes / 1048576).toFixed(1) + ' MB';
  },

  element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  },

  // Sends a dropped file to the server's cache and opens its page.
  async view(file) {
    // X-Lumora is what no page of another origin can send without asking
    // first: the server changes nothing for a request that lacks it.
    if (file.size > 64 * 1024 * 1024) {
      alert('lumora: ' + file.name + ': a dropped file must hold 64 MiB at most');
      return;
    }
    const answer = await fetch('/api/drop', { method: 'POST', body: file,
      headers: { 'Content-Type': 'application/octet-stream', 'X-Lumora': '1',
        'X-Lumora-Name': encodeURIComponent(file.name) } });
    const result = await answer.json().catch(() => ({ error: 'the server gave no answer' }));
    if (!answer.ok || !result.id) {
      alert('lumora: ' + file.name + ': ' + (result.error || 'not accepted'));
      return;
    }
    sessionStorage.setItem('lumora-drop-' + result.id, file.name);
    location.href = '/view/' + result.id;
  },
};

document.addEventListener('DOMContentLoaded', () => {
  const zone = document.getElementById('dropzone');
  let depth = 0;
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files');
  window.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    depth++;
    zone.hidden = false;
  });
  window.addEventListener('dragleave', () => {
    if (--depth <= 0) { depth = 0; zone.hidden = true; }
  });
  window.addEventListener('dragover', (e) => { if (carriesFiles(e)) e.preventDefault(); });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    zone.hidden = true;
    const file = e.dataTransfer.files && e.dataTransfer.files[0];
    if (file) lumora.view(file);
  });
});
