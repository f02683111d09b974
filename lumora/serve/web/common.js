// What both pages share: the path of an id in URLs, sizes in words, and
// dropping a file on the page to view it.
'use strict';

const lumora = {
  // "0/sub/a b.cgm" -> "0/sub/a%20b.cgm": each part encoded, the slashes kept.
  idPath(id) { return id.split('/').map(encodeURIComponent).join('/'); },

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
    const answer = await fetch('/api/drop', { method: 'POST', body: file,
      headers: { 'Content-Type': 'application/octet-stream' } });
    const result = await answer.json().catch(() => ({ error: 'the server gave no answer' }));
    if (!answer.ok || !result.id) {
      alert('lumora: ' + file.name + ': ' + (result.error || 'not accepted'));
      return;
    }
    sessionStorage.setItem('lumora-drop-' + result.id, file.name);
    location.href = '/view/' + lumora.idPath(result.id);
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
