// The host's side of the page: the object the web host calls through
// src/host/web/web_browser.js, handing its questions to the event queue and its frames to the
// drawing, and keeping the state block the host reads in the module's memory up to date.
import { EventWord, PageEvent, PageStateWord } from './page_tables.js';

export function hostSide({ queue, drawing, elements }) {
  const { canvas } = drawing;
  let writeState = null;
  const writeCanvasSize = () => {
    writeState?.(PageStateWord.canvas_width, canvas.width);
    writeState?.(PageStateWord.canvas_height, canvas.height);
  };
  return {
    // `write(word, value)` sets a word of the block.
    shareState(write) {
      writeState = write;
      queue.onCounted = (keys, others) => {
        write(PageStateWord.keys_queued, keys);
        write(PageStateWord.others_queued, others);
      };
      queue.counted();
      writeCanvasSize();
    },
    canvasResized() {
      writeCanvasSize();
      queue.push([PageEvent.canvas_resized, 0, 0]);
    },
    openCanvas(title) {
      elements.title.textContent = title;
      elements.start.hidden = true;
      elements.stage.hidden = false;
      drawing.layOut();
      canvas.focus();
    },
    closeCanvas() {
      elements.stage.hidden = true;
      canvas.classList.remove('no-cursor');
      queue.clear();
      drawing.forgetFrame();
    },
    canvasSize() {
      return { width: canvas.width, height: canvas.height };
    },
    // The events go into `heap` (the module's memory as 32-bit words) from word `at` on.
    takeEvents(keyRoom, capacity, heap, at) {
      const taken = queue.take(keyRoom, capacity);
      taken.forEach(([kind, a, b], i) => {
        const first = at + i * EventWord.count;
        heap[first + EventWord.kind] = kind;
        heap[first + EventWord.a] = a;
        heap[first + EventWord.b] = b;
      });
      return taken.length;
    },
    putBack(heap, at, count) {
      const events = Array.from({ length: count }, (_, i) => {
        const first = at + i * EventWord.count;
        return [heap[first + EventWord.kind], heap[first + EventWord.a], heap[first + EventWord.b]];
      });
      queue.putBack(events);
    },
    waitForEvent(timeoutMs, wakeOnFrame, keyRoom, wake) {
      queue.waitForEvent(timeoutMs, wakeOnFrame, keyRoom, drawing.framePending(), wake);
    },
    sleep(timeoutMs, wakeOnFrame, wake) {
      queue.sleep(timeoutMs, wakeOnFrame, drawing.framePending(), wake);
    },
    framePending() {
      return drawing.framePending();
    },
    present(pixels, width, height, areas, whole, picture) {
      drawing.present(pixels, width, height, areas, whole, picture);
    },
    setCursorHidden(hidden) {
      drawing.setCursorHidden(hidden);
    },
  };
}
