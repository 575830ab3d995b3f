// pixprep's work for the page, done in workers (convert-worker.js) with pixprep's own module,
// which is fetched and compiled only the first time the page needs it, so that the programs'
// module, which the page needs at once, holds nothing of it. A conversion has a worker of its
// own: the page's thread only hands the file over and shows how far the worker has got;
// Cancel ends that worker, and the next conversion starts a new one. The short tasks (a
// clip's PNG, a bitmap's colour table) share another worker, which a cancel leaves alone.

let compiled = null;

// pixprep's module, compiled once for every worker. A server that does not call it
// application/wasm only costs the streaming; a failed fetch is tried again the next time.
function pixprepCode() {
  compiled ??= WebAssembly.compileStreaming(fetch('pixprep.wasm'))
    .catch(() => fetch('pixprep.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile))
    .catch((error) => {
      compiled = null;
      throw error;
    });
  return compiled;
}

const workerScript = 'convert-worker.js';

export class Conversion {
  // `elements.converting` holds `elements.progress`, the words for its step `elements.step`
  // and the Cancel button `elements.cancel`.
  constructor(elements) {
    this.elements = elements;
    this.worker = null;
    this.cancelled = null;
    elements.cancel.addEventListener('click', () => this.cancel());
  }

  // The bitmap pixnab draws, as bytes; throws with a message for the page when the picture
  // cannot be converted, and a Cancelled when the user stopped it.
  async convert(picture, name, { method, fit }) {
    const { elements } = this;
    elements.progress.value = 0;
    elements.step.textContent = '';
    elements.converting.hidden = false;
    elements.cancel.focus();
    try {
      return await new Promise((resolve, reject) => {
        let stopped = false;
        this.cancelled = () => {
          stopped = true;
          reject(new Cancelled(name));
        };
        pixprepCode().then((code) => {
          // Cancelled while the module was on its way: no worker started.
          if (stopped) return;
          this.worker ??= new Worker(workerScript);
          const { worker } = this;
          worker.onmessage = ({ data }) => {
            if ('progress' in data) {
              elements.progress.value = data.progress;
              elements.step.textContent = data.step;
            }
            else if (data.bitmap) resolve(data.bitmap);
            else reject(new Error(data.failed));
          };
          worker.onerror = (event) => {
            event.preventDefault();
            this.worker = null;
            reject(new Error(`${name}: the conversion stopped (${event.message || 'the browser ended it'})`));
          };
          worker.postMessage({ task: 'convert', picture, name, method, fit, code });
        }, (error) => reject(new Error(`${name}: the page's converter could not be loaded (${error.message ?? error})`)));
      });
    } finally {
      this.cancelled = null;
      elements.converting.hidden = true;
    }
  }

  cancel() {
    if (!this.cancelled) return;
    this.worker?.terminate();
    this.worker = null;
    this.cancelled();
  }
}

export class Cancelled extends Error {
  constructor(name) {
    super(`The conversion of ${name} was cancelled.`);
  }
}

// The short tasks, answered in the order asked.
export class PixprepTasks {
  constructor() {
    this.worker = null;
    this.waiting = new Map();
    this.next = 0;
  }

  // A clip's bytes as the PNG `pixprep png` writes, or null when pixprep could not make one.
  clipPng(bytes) {
    return this.ask({ task: 'png', bytes }).then((answer) => answer.png ?? null, () => null);
  }

  // Whether a bitmap's own colour table differs from the display palette, as pixprep's
  // palette reader tells it; rejects with the reason when pixprep could not look.
  hasOwnPalette(bytes) {
    return this.ask({ task: 'palette', bytes }).then((answer) => {
      if ('failed' in answer) throw new Error(answer.failed);
      return answer.ownPalette === true;
    });
  }

  async ask(question) {
    const code = await pixprepCode();
    if (!this.worker) {
      this.worker = new Worker(workerScript);
      this.worker.onmessage = ({ data }) => {
        this.waiting.get(data.id)?.resolve(data);
        this.waiting.delete(data.id);
      };
      this.worker.onerror = (event) => {
        event.preventDefault();
        for (const { reject } of this.waiting.values()) reject(new Error(event.message || 'the worker stopped'));
        this.waiting.clear();
        this.worker = null;
      };
    }
    const id = this.next;
    this.next += 1;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker.postMessage({ ...question, id, code });
    });
  }
}
