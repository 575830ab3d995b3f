// Converting a picture in the page's worker (convert-worker.js): the page's thread only hands
// the file over and shows how far the worker has got; Cancel ends the worker, and the next
// conversion starts a new one.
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
    // compile.js, run at the top of the page's head, compiles the programs' code once for both.
    const code = await window.programsCompiled;
    this.worker ??= new Worker('convert-worker.js');
    const { worker, elements } = this;
    elements.progress.value = 0;
    elements.step.textContent = '';
    elements.converting.hidden = false;
    elements.cancel.focus();
    try {
      return await new Promise((resolve, reject) => {
        this.cancelled = () => reject(new Cancelled(name));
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
        worker.postMessage({ picture, name, method, fit, code });
      });
    } finally {
      this.cancelled = null;
      elements.converting.hidden = true;
    }
  }

  cancel() {
    if (!this.cancelled) return;
    this.worker.terminate();
    this.worker = null;
    this.cancelled();
  }
}

export class Cancelled extends Error {
  constructor(name) {
    super(`The conversion of ${name} was cancelled.`);
  }
}
